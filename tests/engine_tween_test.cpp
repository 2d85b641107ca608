// Tweens: landing, eases, the shortest way per Euler axis, world and local space, completion
// actions, several tweens on one property, and tweens whose object goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "quibbet/MathUtil.h"
#include "quibbet/GameObject.h"
#include "quibbet/Tween.h"
#include "quibbet/Ui.h"

namespace {

// Steps an engine at a fixed 1/60 s and checks where tweened objects stand after a counted number
// of frames, so a tween of 0.2 s is expected to land in its 12th frame. Most objects are built in
// code and placed in an empty scene, then handed to the engine's tween manager, which moves them
// as frames are stepped. Values that are written as given are compared exactly, while rotations
// come back through a quaternion and are compared with a tolerance or as directions. Completion
// actions count into locals of the test, which shows both that they ran and how often.
constexpr float kDt = 1.0f / 60.0f;

class EngineTween : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(e.openScene("Empty").empty()); }
    // The scene or the parent shares ownership of the new object, so the returned reference
    // outlives the local pointer. It is good until the object is destroyed, which takes effect at
    // the end of a stepped frame.
    qb::GameObject& make(const std::string& name, qb::GameObject* parent = nullptr) {
        qb::ObjectPtr o = qb::GameObject::create(name);
        if (parent) parent->addChild(o);
        else e.activeScene()->addRoot(o);
        return *o;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(kDt);
    }
    qb::TweenManager& tweens() { return e.tweens(); }

    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_empty", "", true}};
};

// One tweened property: how to start a tween of it and how to read it back.
struct Property {
    const char* name;
    // One signature for four kinds of tween: the target is a vector throughout, and the opacity
    // tween uses just its x.
    std::function<void(qb::TweenManager&, qb::GameObject&, glm::vec3, float, qb::Ease, std::function<void()>)> start;
    std::function<glm::vec3(qb::GameObject&)> read;
};

// The table is built at the first call and kept, so references to its entries stay valid. Its
// order matters: the landing test pairs entries with targets by index and treats entries 1 and 2
// as rotations.
const std::vector<Property>& properties() {
    static const std::vector<Property> props = {
        {"local position",
         [](qb::TweenManager& t, qb::GameObject& o, glm::vec3 v, float d, qb::Ease ease, std::function<void()> done) {
             t.localMove(o, v, d, ease, std::move(done));
         },
         [](qb::GameObject& o) { return o.transform().localPosition(); }},
        {"world rotation",
         [](qb::TweenManager& t, qb::GameObject& o, glm::vec3 v, float d, qb::Ease ease, std::function<void()> done) {
             t.rotate(o, v, d, ease, std::move(done));
         },
         [](qb::GameObject& o) { return o.transform().eulerAngles(); }},
        {"local rotation",
         [](qb::TweenManager& t, qb::GameObject& o, glm::vec3 v, float d, qb::Ease ease, std::function<void()> done) {
             t.localRotate(o, v, d, ease, std::move(done));
         },
         [](qb::GameObject& o) { return o.transform().localEulerAngles(); }},
        {"image opacity",
         [](qb::TweenManager& t, qb::GameObject& o, glm::vec3 v, float d, qb::Ease ease, std::function<void()> done) {
             // The object must already have an Image, since the component is dereferenced without
             // a check.
             t.fade(*o.getComponent<qb::Image>(), v.x, d, ease, std::move(done));
         },
         [](qb::GameObject& o) { return glm::vec3(o.getComponent<qb::Image>()->opacity(), 0, 0); }},
    };
    return props;
}

void expectNear(glm::vec3 got, glm::vec3 want, float tol) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], tol) << "axis " << k;
    }
}

// Angles compared as directions, so 359.9999 and 0 are neighbours.
float angleGap(float a, float b) { return std::abs(qb::wrap180(a - b)); }

TEST_F(EngineTween, EveryPropertyLandsOnItsTargetInItsLastFrameAndCompletesOnce) {
    struct Case {
        float duration;
        // The duration times 60, except that a duration of 0 still takes one frame to land.
        int frames;
    };
    const Case cases[] = {{0.2f, 12}, {0.6f, 36}, {1.0f, 60}, {2.0f, 120}, {3.0f, 180}, {0.0f, 1}};
    // In the same order as the property table: position, world rotation, local rotation, opacity.
    const glm::vec3 targets[] = {glm::vec3(1.5f, -2.25f, 7.0f), glm::vec3(0, 50, 0), glm::vec3(0, 0, 130),
                                 glm::vec3(0.25f, 0, 0)};
    for (std::size_t p = 0; p < properties().size(); ++p) {
        const Property& prop = properties()[p];
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(prop.name) + " over " + std::to_string(c.duration) + " s");
            qb::GameObject& o = make("T");
            o.addComponent<qb::Image>();
            int done = 0;
            prop.start(tweens(), o, targets[p], c.duration, qb::Ease::OutQuad, [&] { ++done; });
            // Stops one frame short. For a duration of 0 this steps nothing, so the check after it
            // says that such a tween does not complete inside the call that starts it.
            frames(c.frames - 1);
            EXPECT_EQ(done, 0);
            if (c.frames > 1) {
                // Near the end OutQuad moves very little: one frame before the end of 3 s, (1/180)
                // squared, about 0.00003 of the way, is still left, so the exact comparison tells
                // the two apart.
                EXPECT_NE(prop.read(o), targets[p]);
            }
            frames(1);
            EXPECT_EQ(done, 1);
            if (p == 1 || p == 2) {
                expectNear(prop.read(o), targets[p], 1e-3f);  // read back through a quaternion
            } else {
                EXPECT_EQ(prop.read(o), targets[p]);  // written as given
            }
            // Steps past the end, to catch a completion that fires twice or a finished tween that
            // stays in the manager.
            frames(10);
            EXPECT_EQ(done, 1);
            EXPECT_EQ(tweens().count(), 0u);
            e.destroy(o);
            frames(1);
        }
    }
}

TEST_F(EngineTween, OutQuadIsTheDefaultEaseAndLinearIsLinear) {
    struct Case {
        bool linear;
        int frame;  // of 12
        // The eased share of the way. OutQuad is 1 - (1 - t)^2, so frame 3 of 12 gives t = 0.25
        // and 1 - 0.5625 = 0.4375, which puts x at 2 + 4 * 0.4375 = 3.75.
        float fraction;
    };
    const Case cases[] = {{true, 3, 0.25f},    {true, 6, 0.5f},      {true, 9, 0.75f},
                          {false, 3, 0.4375f}, {false, 6, 0.75f},    {false, 9, 0.9375f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.linear ? "linear" : "default") + " at frame " + std::to_string(c.frame));
        qb::GameObject& o = make("Eased");
        // Starts away from zero, so a tween that ignored its starting value would miss the
        // expected positions.
        o.transform().setLocalPosition(glm::vec3(2, 0, 0));
        if (c.linear) tweens().localMove(o, glm::vec3(6, 0, 0), 0.2f, qb::Ease::Linear);
        else tweens().localMove(o, glm::vec3(6, 0, 0), 0.2f);
        frames(c.frame);
        EXPECT_NEAR(o.transform().localPosition().x, 2.0f + 4.0f * c.fraction, 1e-4f);
        frames(12);
        e.destroy(o);
    }
}

TEST_F(EngineTween, RotationsGoTheShortestWayPerEulerAxis) {
    // The flip toys' sequence: 0 -> 50 -> 180, then -50 (reached going up through 310) and 1 (up
    // through 361); last, a target that is shorter to reach going down.
    struct Step {
        // The target given, the angle halfway there, and the angle read at the end. From 180 to
        // -50 the difference of -230 wraps to +130, so it passes 245 and ends at 310. From 1 to
        // 300 the difference of 299 wraps to -61, so it passes 330.5 on the way down.
        float target, midway, reads;
    };
    const Step steps[] = {{50, 25, 50}, {180, 115, 180}, {-50, 245, 310}, {1, 335.5f, 1}, {300, 330.5f, 300}};
    // Y and Z can take this sequence through 180; the angle about X reads back within 90 degrees
    // of zero, so these expected values would not fit it.
    for (int axis : {1, 2}) {
        for (bool world : {true, false}) {
            SCOPED_TRACE(std::string(world ? "world" : "local") + " rotation about " + (axis == 1 ? "Y" : "Z"));
            qb::GameObject& o = make("Board");
            // The same object goes through the whole sequence, so each step starts from the angle
            // where the last one landed.
            for (const Step& s : steps) {
                SCOPED_TRACE("to " + std::to_string(s.target));
                glm::vec3 target(0);
                target[axis] = s.target;
                if (world) tweens().rotate(o, target, 0.2f, qb::Ease::Linear);
                else tweens().localRotate(o, target, 0.2f, qb::Ease::Linear);
                // Half of the 12 frames; with a linear ease that is half of the angle as well.
                frames(6);
                const glm::vec3 mid = world ? o.transform().eulerAngles() : o.transform().localEulerAngles();
                EXPECT_LT(angleGap(mid[axis], s.midway), 1e-2f) << mid[axis];
                frames(6);
                const glm::vec3 end = world ? o.transform().eulerAngles() : o.transform().localEulerAngles();
                EXPECT_LT(angleGap(end[axis], s.reads), 1e-3f) << end[axis];
                // With the axis being 1 or 2, 3 - axis is the other of the two, so this covers
                // both remaining axes.
                EXPECT_LT(angleGap(end[0], 0) + angleGap(end[3 - axis], 0), 1e-3f) << "the other axes moved";
            }
            e.destroy(o);
            frames(1);
        }
    }
}

TEST_F(EngineTween, WorldAndLocalTweensUnderATurnedAndMovedParent) {
    struct Case {
        const char* what;
        std::function<void(qb::TweenManager&, qb::GameObject&)> start;
        // The parent is turned 90 about Y and stands at (10, 0, 0). A world angle of 180 therefore
        // means a local 90, a local 45 means a world 135, and the local point (1, 0, 0) turns to
        // (0, 0, -1) and lands at (10, 0, -1).
        glm::vec3 local, world;  // expected rotation (Euler) or position
        bool rotation;
    };
    const Case cases[] = {
        {"world rotation", [](qb::TweenManager& t, qb::GameObject& o) { t.rotate(o, glm::vec3(0, 180, 0), 0.2f); },
         glm::vec3(0, 90, 0), glm::vec3(0, 180, 0), true},
        {"local rotation", [](qb::TweenManager& t, qb::GameObject& o) { t.localRotate(o, glm::vec3(0, 45, 0), 0.2f); },
         glm::vec3(0, 45, 0), glm::vec3(0, 135, 0), true},
        {"local position", [](qb::TweenManager& t, qb::GameObject& o) { t.localMove(o, glm::vec3(1, 0, 0), 0.2f); },
         glm::vec3(1, 0, 0), glm::vec3(10, 0, -1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qb::GameObject& parent = make("Parent");
        parent.transform().setLocalPosition(glm::vec3(10, 0, 0));
        parent.transform().setLocalEulerAngles(glm::vec3(0, 90, 0));
        qb::GameObject& o = make("Child", &parent);
        c.start(tweens(), o);
        frames(12);
        if (c.rotation) {
            expectNear(o.transform().localEulerAngles(), c.local, 1e-3f);
            expectNear(o.transform().eulerAngles(), c.world, 1e-3f);
        } else {
            // The local position is written as given and can be compared exactly; the world
            // position passes through the parent's rotation and needs a tolerance.
            EXPECT_EQ(o.transform().localPosition(), c.local);
            expectNear(o.transform().position(), c.world, 1e-4f);
        }
        e.destroy(parent);
        frames(1);
    }
}

TEST_F(EngineTween, AFadeChangesOnlyTheOpacity) {
    qb::GameObject& o = make("Shade");
    auto& img = o.addComponent<qb::Image>();
    img.color = glm::vec4(0.2f, 0.4f, 0.6f, 1.0f);
    tweens().fade(img, 0.2f, 0.5f, qb::Ease::Linear);
    // 15 of 30 frames, so half of the way from 1 to 0.2, which is 0.6.
    frames(15);
    EXPECT_NEAR(img.opacity(), 0.6f, 1e-4f);
    frames(15);
    // The opacity is the alpha of the color; the other three channels must come out exactly as
    // they were set.
    EXPECT_EQ(img.color, glm::vec4(0.2f, 0.4f, 0.6f, 0.2f));
}

TEST_F(EngineTween, ACompletionActionRunsOnceAndMayStartTheNextTween) {
    qb::GameObject& o = make("Chain");
    int first = 0, second = 0;
    tweens().localMove(o, glm::vec3(1, 0, 0), 0.1f, qb::Ease::Linear, [&] {
        ++first;
        // Starts a tween while the manager is still finishing another, so the manager has to cope
        // with its set of tweens growing during a completion action.
        tweens().localMove(o, glm::vec3(1, 2, 0), 0.1f, qb::Ease::Linear, [&] { ++second; });
    });
    frames(6);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(o.transform().localPosition(), glm::vec3(1, 0, 0));
    frames(1);  // the chained tween moves from the next frame on, starting where the first landed
    // The first of the second tween's 6 frames, so one sixth of the way from 0 to 2. A larger
    // value would mean that it had already moved in the frame that started it.
    EXPECT_NEAR(o.transform().localPosition().y, 2.0f / 6.0f, 1e-4f);
    EXPECT_EQ(o.transform().localPosition().x, 1.0f);
    frames(4);
    EXPECT_EQ(second, 0);
    frames(1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(o.transform().localPosition(), glm::vec3(1, 2, 0));
    frames(30);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST_F(EngineTween, SeveralTweensOnOnePropertyEndAtTheLastStartedTarget) {
    struct Tw {
        int startFrame;
        float duration;
        glm::vec3 target;
    };
    struct Case {
        const char* what;
        std::vector<Tw> tweens;
        // Indices into the list of tweens, in the order their actions run. In the last case the
        // ends fall at frames 30, 33 and 12, which gives 2, 0, 1.
        std::vector<int> completionOrder;
    };
    const Case cases[] = {
        {"a long one, then a short one that ends first",
         {{0, 1.0f, glm::vec3(10, 0, 0)}, {6, 0.2f, glm::vec3(0, 5, 0)}}, {1, 0}},
        {"a short and a long one started together", {{0, 0.2f, glm::vec3(10, 0, 0)}, {0, 1.0f, glm::vec3(0, 5, 0)}}, {0, 1}},
        {"two alike started together", {{0, 0.2f, glm::vec3(10, 0, 0)}, {0, 0.2f, glm::vec3(0, 5, 0)}}, {0, 1}},
        {"three, the last one shortest",
         {{0, 0.5f, glm::vec3(1, 0, 0)}, {3, 0.5f, glm::vec3(2, 0, 0)}, {6, 0.1f, glm::vec3(3, 0, 0)}}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qb::GameObject& o = make("Shared");
        std::vector<int> completed;
        int frame = 0;
        std::size_t next = 0;
        while (frame < 90) {
            // A loop and not a single check, because two tweens may start in the same frame.
            while (next < c.tweens.size() && c.tweens[next].startFrame == frame) {
                // Copied into the action by value; the counter has moved on by the time the action
                // runs.
                const int id = static_cast<int>(next);
                tweens().localMove(o, c.tweens[next].target, c.tweens[next].duration, qb::Ease::OutQuad,
                                   [&completed, id] { completed.push_back(id); });
                ++next;
            }
            frames(1);
            ++frame;
            // Once the last one has landed, nothing pulls the object elsewhere.
            const int last = static_cast<int>(c.tweens.size()) - 1;
            // In the first case the last started tween lands in frame 18, while the older one runs
            // until frame 60. From 18 on, the older one must no longer move the object.
            if (std::find(completed.begin(), completed.end(), last) != completed.end()) {
                EXPECT_EQ(o.transform().localPosition(), c.tweens.back().target) << "at frame " << frame;
            }
        }
        // A tween that has been overruled still completes: its action runs when its own time is
        // up.
        EXPECT_EQ(completed, c.completionOrder);
        e.destroy(o);
        frames(1);
    }
}

TEST_F(EngineTween, TweensOfObjectsThatGoAwayAreDropped) {
    struct Case {
        const char* what;
        std::function<void(EngineTween&, qb::GameObject&)> remove;
    };
    const Case cases[] = {
        {"the object destroyed", [](EngineTween& t, qb::GameObject& o) { t.e.destroy(o); }},
        {"its parent destroyed", [](EngineTween& t, qb::GameObject& o) { t.e.destroy(*o.parent()); }},
        {"the scene replaced", [](EngineTween& t, qb::GameObject&) { t.e.loadScene("EmptyNext"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(e.openScene("Empty").empty());
        qb::GameObject& parent = make("Parent");
        qb::GameObject& o = make("Moving", &parent);
        qb::GameObject& keeper = make("Keeper");
        // The keeper stays through the scene change in the last case, so its tween must go on to
        // the end while the other one is dropped.
        e.dontDestroyOnLoad(keeper);
        int done = 0, keeperDone = 0;
        tweens().localMove(o, glm::vec3(5, 0, 0), 0.5f, qb::Ease::Linear, [&] { ++done; });
        tweens().localMove(keeper, glm::vec3(0, 5, 0), 0.5f, qb::Ease::Linear, [&] { ++keeperDone; });
        // Three of 30 frames, so both tweens are under way when the object is removed.
        frames(3);
        c.remove(*this, o);
        frames(60);
        // A dropped tween ends without its completion action. The 60 frames stepped before this
        // are more than the 27 it had left.
        EXPECT_EQ(done, 0);
        EXPECT_EQ(keeperDone, 1);
        EXPECT_EQ(keeper.transform().localPosition(), glm::vec3(0, 5, 0));
        EXPECT_EQ(tweens().count(), 0u);
        // The keeper does not belong to the scene that the next pass opens, so it is removed by
        // hand before another one is made.
        e.destroy(keeper);
        frames(1);
    }
}

}  // namespace

namespace {
TEST(EngineTweenFailure, AnEmptyReferenceInACompletionIsLoggedAndTheOthersGoOn) {
    qb::Engine e(qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_empty", "", true});
    // Not added to any scene; the pointer held here keeps it alive, and the tweens run on it all
    // the same.
    auto o = qb::GameObject::create("Spinner");
    bool secondRan = false;
    qb::ObjectRef empty;
    empty.setLabel("target");
    // Using the empty reference fails inside the action. The failure has to end with this action
    // and be logged under the reference's label, without stopping the frame.
    e.tweens().rotate(*o, {0, 90, 0}, 0.1f, qb::Ease::Linear, [&] { empty->setActive(false); });
    // Ends in the same frame as the tween above and was started after it, so its action shows that
    // the manager went on after the failure.
    e.tweens().localMove(*o, {1, 0, 0}, 0.1f, qb::Ease::Linear, [&] { secondRan = true; });
    for (int i = 0; i < 10; ++i) e.step(1.0f / 60);
    EXPECT_TRUE(secondRan);
    ASSERT_FALSE(e.log().lines().empty());
    EXPECT_EQ(e.log().lines().back(), "tween completion: reference 'target' is empty; completion abandoned");
}
}  // namespace
