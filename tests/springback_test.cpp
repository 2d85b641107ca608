// The spring-back toys on their scenes: the rubber board (a tap sinks over twelve frames, any
// release resets the six) and the animated board (slow sinking, random recolouring, the
// spring-back in steps of 20 every 0.1 s, the camera switch), and their content contracts.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quibbet/Scene.h"
#include "support/ToyScene.h"
#include "toys/animationdimplemanager.h"

namespace {

using qbtest::ToyScene;

// --- rubber ------------------------------------------------------------------------------

const char* const kRubberLabel = "Canvas/CoinPanel/CoinLabel";
std::string rubberDimple(int i) { return "Board/dimple" + std::to_string(i); }

class Rubber : public ::testing::Test, public ToyScene {
protected:
    Rubber() : ToyScene("Rubber") {}
    void SetUp() override { frames(1); }
    const std::vector<float> kRest = std::vector<float>(6, 0.0f);
    // Board has seven children, the Frame among them, so the list is cut to the first six, which
    // must be the dimples. With fewer children resize would pad with 0, and a missing dimple would
    // pass for one at rest.
    std::vector<float> six() {
        std::vector<float> w = weights("Board");
        w.resize(6);
        return w;
    }
};

TEST_F(Rubber, TapSinksOverTwelveFramesPaysAndPopsThenTheReleaseCutsItShort) {
    down(rubberDimple(2));
    std::vector<float> seen;
    // One sample a frame: the tap's own frame gives 1 and each later one adds 9, so five frames
    // end at 1 + 4 * 9 = 37, well short of 100.
    for (int f = 0; f < 5; ++f) {
        frames(1);
        seen.push_back(weight(rubberDimple(2)));
    }
    EXPECT_EQ(seen, (std::vector<float>{1, 10, 19, 28, 37}));
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(text(kRubberLabel), "1");
    EXPECT_EQ(starts("Sounds/Thump"), 1);
    EXPECT_EQ(starts("Sounds/Snap"), 1);
    EXPECT_EQ(logged("blend run"), 1);
    EXPECT_TRUE(haptics().empty()) << "the rubber board gives no haptic tick";

    up();
    frames(1);
    EXPECT_EQ(six(), kRest) << "released within 12 frames: all six back at once";
    // Twelve frames are as long as a whole press. An animation still running behind the reset
    // would write its weights again in this span, and the six would no longer read 0.
    frames(12);
    EXPECT_EQ(six(), kRest) << "the press animation was stopped, not just overwritten";
}

TEST_F(Rubber, AHeldTapReachesFullDepthAndStaysUntilTheRelease) {
    down(rubberDimple(0));
    std::vector<float> seen;
    for (int f = 0; f < 16; ++f) {
        frames(1);
        seen.push_back(weight(rubberDimple(0)));
    }
    const std::vector<float> press = {1, 10, 19, 28, 37, 46, 55, 64, 73, 82, 91, 100, 100, 100, 100, 100};
    EXPECT_EQ(seen, press);
    up();
    frames(1);
    EXPECT_EQ(six(), kRest);
}

TEST_F(Rubber, AReleaseAnywhereResetsTheSixAndARetapPaysAgain) {
    // Writes 40 to 45 straight into the renderers, so there is something to reset without a tap. A
    // reset limited to a tapped dimple would leave these standing.
    for (int i = 0; i < 6; ++i) get<qb::SkinnedMeshRenderer>(rubberDimple(i)).setBlendShapeWeight(0, 40.0f + i);
    downOnNothing();
    frames(1);
    EXPECT_EQ(starts("Sounds/Thump"), 0) << "nothing hit, nothing pops";
    up();
    frames(1);
    EXPECT_EQ(six(), kRest) << "no dimple was tapped, the release still resets";

    for (int n = 1; n <= 3; ++n) {
        line("tap " + rubberDimple(4));
        EXPECT_EQ(coins(), n) << "the collider stays on: the same dimple pays each time";
        EXPECT_EQ(text(kRubberLabel), std::to_string(n));
    }
}

TEST_F(Rubber, TheFramePopsButPaysNothingAndHasNothingToSink) {
    line("tap Board/Frame");
    EXPECT_EQ(starts("Sounds/Thump"), 1);
    EXPECT_EQ(starts("Sounds/Snap"), 0);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(logged("blend run"), 1) << "the press animation starts whatever was hit";
}

TEST(RubberCreation, FloorsWhenCreatedAndShowsTheBalanceAtSceneStart) {
    for (const int stored : {-5, 0, 7}) {
        qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
        // The balance has to be stored before the scene opens, hence an engine built here:
        // ToyScene opens the scene in its constructor and leaves no moment to write it first.
        e.settings().setInt("counter", stored);
        ASSERT_TRUE(e.openScene("Rubber").empty());
        // Read before any frame has run, so the flooring has to happen while the scene opens. The
        // label is read only after the first frame.
        EXPECT_EQ(e.settings().getInt("counter"), stored < 0 ? 0 : stored);
        qb::ScriptRunner(e).frames(1);
        EXPECT_EQ(e.findPath(kRubberLabel)->getComponent<qb::Text>()->text, std::to_string(stored < 0 ? 0 : stored));
    }
}

// --- animated ----------------------------------------------------------------------------

const char* const kAnimLabel = "Canvas/CoinPanel/CoinLabel";
std::string animDimple(int i) { return "root/dimple" + std::to_string(i); }

class Animated : public ::testing::Test, public ToyScene {
protected:
    explicit Animated(std::uint64_t seed = 1) : ToyScene("Animated", seed) {}
    void SetUp() override { frames(1); }
    animationdimplemanager& controller() { return get<animationdimplemanager>("Controller"); }

    // Holds a press on a dimple for `n` frames (the tap's frame included), then lifts.
    void pressFor(int dimple, int n) {
        // The tap's frame leaves the weight at 0 and each later one adds 2, so n frames reach 2 *
        // (n - 1), up to 100: 51 give 100, 26 give 50, 16 give 30. The last frame lets the scene
        // act on the release without moving the weight yet, so frames counted by a caller start
        // right after it.
        down(animDimple(dimple));
        frames(n);
        up();
        frames(1);
    }
    // The distinct weights a dimple takes over `n` frames, in order.
    std::vector<float> steps(const std::string& d, int n) {
        // The list opens with the weight before any frame runs and then grows only on a change, so
        // callers can run more frames than they need and still compare exact steps.
        std::vector<float> out{weight(d)};
        for (int f = 0; f < n; ++f) {
            frames(1);
            if (weight(d) != out.back()) out.push_back(weight(d));
        }
        return out;
    }
    // The material every recoloured renderer shows, after checking they agree.
    qb::MaterialPtr boardColour() {
        // A mismatch is recorded without stopping the walk, so each odd dimple gets named, and the
        // first dimple's material is returned either way. With no children under root the result
        // is null.
        qb::MaterialPtr m;
        for (auto& d : obj("root").children()) {
            const qb::MaterialPtr a = d->getComponent<qb::SkinnedMeshRenderer>()->material();
            const qb::MaterialPtr b = d->transform().child(0)->gameObject().getComponent<qb::MeshRenderer>()->material();
            EXPECT_EQ(a, b) << d->name() << ": its collar takes the same colour";
            if (!m) m = a;
            EXPECT_EQ(a, m) << d->name() << ": the whole board takes one colour";
        }
        return m;
    }
};

TEST_F(Animated, ATapSinksByTwoAFrameWithSoundCoinAndTick) {
    down(animDimple(5));
    frames(1);
    EXPECT_EQ(weight(animDimple(5)), 0.0f);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(text(kAnimLabel), "1");
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset soft"});
    EXPECT_TRUE(get<qb::AudioSource>("Sounds/Stretch").isPlaying());
    EXPECT_EQ(logged("root"), 1);
    // Eleven frames since the tap make 2 * 10 = 20. After 45 more the weight has stood at 100 for
    // five frames, so the upper limit is checked too.
    frames(10);
    EXPECT_EQ(weight(animDimple(5)), 20.0f);
    frames(45);
    EXPECT_EQ(weight(animDimple(5)), 100.0f) << "51 frames from the tap to full depth";
    EXPECT_EQ(controller().depth(), 100);
    up();
    frames(1);
    EXPECT_FALSE(get<qb::AudioSource>("Sounds/Stretch").isPlaying());
    EXPECT_EQ(starts("Sounds/Stretch"), 1);
}

TEST_F(Animated, SpringBackFromFullDepthAndFromHalfway) {
    pressFor(0, 51);
    EXPECT_EQ(weight(animDimple(0)), 100.0f);
    EXPECT_EQ(steps(animDimple(0), 60), (std::vector<float>{100, 80, 60, 40, 20, 0}));

    pressFor(1, 26);  // 0, 2, ..., 50
    EXPECT_EQ(weight(animDimple(1)), 50.0f);
    // Steps count from the depth reached, not from 100, and a step is taken in full as long as the
    // weight is above 0: 10 - 20 = -10. From there the dimple no longer qualifies, so later steps
    // pass it by.
    EXPECT_EQ(steps(animDimple(1), 60), (std::vector<float>{50, 30, 10, -10})) << "overshoots to -10 and stays";
    EXPECT_LT(controller().depth(), -10) << "val goes on falling while nothing is above 0";
    EXPECT_EQ(weight(animDimple(0)), 0.0f) << "the first dimple, at 0, is left alone";
}

TEST_F(Animated, SpringBackStepsEveryTenthOfASecond) {
    pressFor(2, 51);
    std::vector<int> changedAt;
    float last = weight(animDimple(2));
    for (int f = 1; f <= 40; ++f) {
        frames(1);
        if (weight(animDimple(2)) != last) changedAt.push_back(f);
        last = weight(animDimple(2));
    }
    // Counted from the release frame: six frames of 1/60 s make 0.1 s.
    EXPECT_EQ(changedAt, (std::vector<int>{6, 12, 18, 24, 30}));
}

TEST_F(Animated, ATapOnNothingCancelsTheSpringBack) {
    pressFor(3, 51);
    frames(12);  // two steps: 60
    ASSERT_EQ(weight(animDimple(3)), 60.0f);
    const qb::MaterialPtr colour = boardColour();
    downOnNothing();
    frames(60);
    EXPECT_EQ(weight(animDimple(3)), 60.0f) << "held over nothing: the spring-back stays cancelled";
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(boardColour(), colour) << "nothing hit, nothing recoloured";
    up();
    EXPECT_EQ(steps(animDimple(3), 40), (std::vector<float>{60, 40, 20, 0})) << "its release resumes from val";
}

TEST_F(Animated, AnInterruptedDimpleFollowsValAtTheNextSpringBack) {
    pressFor(4, 51);
    frames(12);  // 100 -> 80 -> 60
    ASSERT_EQ(weight(animDimple(4)), 60.0f);
    pressFor(7, 16);  // the new press cancels the spring-back and sinks dimple 7 to 30
    EXPECT_EQ(weight(animDimple(7)), 30.0f);
    EXPECT_EQ(weight(animDimple(4)), 60.0f);
    // val is shared by the whole board and now holds the new press's depth; one step takes it from
    // 30 to 10. Dimple 4 is given that value instead of stepping on its own from 60 to 40.
    frames(6);
    EXPECT_EQ(weight(animDimple(7)), 10.0f);
    EXPECT_EQ(weight(animDimple(4)), 10.0f) << "every child of root above 0 takes val";
    // Time for five steps, yet one is enough to put both at 10 - 20 = -10, and neither is moved
    // again below 0.
    frames(30);
    EXPECT_EQ(weight(animDimple(7)), -10.0f);
    EXPECT_EQ(weight(animDimple(4)), -10.0f);
}

TEST_F(Animated, TheFrameRecoloursButPaysNothingAndAReleaseAtZeroStartsNoSpringBack) {
    const qb::MaterialPtr before = boardColour();
    line("tap Frame");
    const qb::MaterialPtr after = boardColour();
    EXPECT_NE(after, before) << "the scene's start colour is none of the six";
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(haptics().empty());
    EXPECT_EQ(starts("Sounds/Stretch"), 0);
    EXPECT_EQ(controller().depth(), 0);
    EXPECT_EQ(weights("root"), std::vector<float>(20, 0.0f));
}

// Recolours from `taps` taps on the frame: the index in randmats of each.
std::vector<int> colours(std::uint64_t seed, int taps) {
    // A scene of its own per call, so the random sequence starts afresh from the seed and two
    // calls can be compared pick by pick.
    ToyScene s("Animated", seed);
    s.frames(1);
    const auto& mats = s.get<animationdimplemanager>("Controller").randmats;
    std::vector<int> out;
    for (int i = 0; i < taps; ++i) {
        s.line("tap Frame");
        const qb::MaterialPtr m = s.get<qb::SkinnedMeshRenderer>(animDimple(0)).material();
        int k = -1;
        for (std::size_t j = 0; j < mats.size(); ++j)
            if (mats[j] == m) k = static_cast<int>(j);
        out.push_back(k);
    }
    return out;
}

TEST(AnimatedColours, SeededUniformPicksOfTheSixThatMayRepeat) {
    const std::vector<int> a = colours(42, 60);
    EXPECT_EQ(colours(42, 60), a) << "the same seed recolours the same way";
    EXPECT_NE(colours(43, 60), a);
    // The exact set works both ways: it fails on an index never picked and on the -1 of a material
    // outside randmats. Sixty uniform picks make a missing index very unlikely.
    std::set<int> seen(a.begin(), a.end());
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5})) << "entries 0 to 5, each of them";
    bool repeat = false;
    for (std::size_t i = 1; i < a.size(); ++i) repeat = repeat || a[i] == a[i - 1];
    EXPECT_TRUE(repeat) << "the same colour may come again";
}

TEST_F(Animated, TheCameraButtonSwitchesFrontAndRear) {
    EXPECT_TRUE(obj("Cameras/FrontCam").activeSelf());
    EXPECT_FALSE(obj("Cameras/RareCam").activeSelf());
    for (int i = 0; i < 3; ++i) {
        line("click Canvas/CamButton");
        // Clicks one and three give the rear view, click two the front. The odd count leaves the
        // rear camera on for the tap below.
        const bool front = i % 2 == 1;
        EXPECT_EQ(obj("Cameras/FrontCam").activeSelf(), front);
        EXPECT_EQ(obj("Cameras/RareCam").activeSelf(), !front);
        EXPECT_EQ(controller().frontCameraActive(), front);
    }
    line("tap " + animDimple(0));
    EXPECT_EQ(coins(), 1) << "the rear view still plays";
}

// --- content contracts -------------------------------------------------------------------

TEST(SpringBackContract, NamesWhatEachControllerExpects) {
    // Each case builds its scene anew, so damage done by one does not reach the next. An expected
    // text only has to occur among the problems reported, so a break that causes several still
    // passes.
    qbtest::expectContracts({
        {"Rubber", [](qb::Scene&) {}, ""},
        {"Animated", [](qb::Scene&) {}, ""},
        {"Rubber", [](qb::Scene& s) { s.find("Board/dimple5")->detach(); s.find("Board/Frame")->detach(); },
         "RUBBERDIMPLEMANAGER.parent: 'Board' has 5 children but a release resets six dimples"},
        {"Rubber", [](qb::Scene& s) { s.find("Board/dimple3")->getComponent<qb::SkinnedMeshRenderer>()->mesh = nullptr; },
         "RUBBERDIMPLEMANAGER.parent: dimple 'Board/dimple3' needs a skinned mesh"},
        {"Animated", [](qb::Scene& s) { s.find("Frame")->setName("root"); },
         "animationdimplemanager.(root): the scene needs exactly one object named \"root\", found 2"},
        {"Animated", [](qb::Scene& s) { s.find("root/dimple2/collar")->detach(); },
         "animationdimplemanager.parent: 'root/dimple2' needs a first child with a mesh to recolour"},
        {"Animated", [](qb::Scene& s) {
             // The added dimple borrows the mesh of dimple0, so that its mesh is in order and the
             // missing collider is what gets reported.
             auto bare = qb::GameObject::create("bare");
             bare->addComponent<qb::SkinnedMeshRenderer>().mesh = s.find("root/dimple0")->getComponent<qb::SkinnedMeshRenderer>()->mesh;
             s.find("root")->addChild(bare);
         },
         "animationdimplemanager.(root): dimple 'root/bare' needs a box collider"},
        {"Animated", [](qb::Scene& s) {
             s.find("Cameras/RareCam")->setActive(true);
             s.find("Cameras/FrontCam")->setActive(false);
         },
         "animationdimplemanager.frontcam: the front camera must be the active one at scene start"},
    });
}

}  // namespace
