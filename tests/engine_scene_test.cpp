// The scene graph (paths, transforms) and scene management (loads, persistent objects,
// resources, destruction at the end of the frame).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/app/Engine.h"
#include "quibbet/Registry.h"
#include "quibbet/MathUtil.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"

namespace {

// Steps an engine frame by frame through scenes loaded from a test directory and checks paths,
// world transforms, scene loads, resource instances and delayed destruction. Probes placed in
// those scenes append a line to one shared list at each callback, stamped with the engine's frame
// number, and the tests then ask whether a given callback happened in a given frame. A shared hook
// lets a test act from inside a probe's update, which is how loads are requested in the middle of
// a frame. The list and the hook outlive a single test, so the fixture resets them before each
// test it runs. The transform checks keep no record of their own: they recompute world values from
// local ones and compare.
std::vector<std::string> gSceneEvents;

class SceneProbe : public qb::Component {
public:
    std::string label;
    qb::ObjectRef buddy;
    int updates = 0;
    // One hook serves all probes, so a hook that means to act for one object has to check the
    // label itself. It runs after the update has been counted and noted, so an event list read
    // inside it already holds that update.
    static std::function<void(SceneProbe&)> updateHook;
    void Awake() override { note("Awake"); }
    void Start() override { note("Start"); }
    void Update() override {
        ++updates;
        note("Update");
        if (updateHook) updateHook(*this);
    }
    void OnDestroy() override { note("OnDestroy"); }

private:
    // The text has to match what the tests build by hand: label "local" in frame 2 gives "local
    // Update@2". The frame number is read when the callback runs, so the same callback in another
    // frame is a different string.
    void note(const std::string& what) {
        gSceneEvents.push_back(label + " " + what + "@" + std::to_string(qb::engine().frameCount()));
    }
};
std::function<void(SceneProbe&)> SceneProbe::updateHook;

// Loops without end, so it stops only when its owner or the engine drops it. The count goes up
// after each wait, so starting it adds nothing by itself. It writes through a plain pointer, and
// the caller's int must stay alive as long as the coroutine can still be resumed.
qb::Routine countFrames(int* n) {
    for (;;) {
        co_await qb::nextFrame();
        ++*n;
    }
}

}  // namespace

// No test assigns a label, so names such as "keeper" and "local" reach the probes through this
// registration when a scene is loaded. Renaming a field string here would cut the scene data off
// from the member.
QB_REGISTER(SceneProbe) { t.field("label", &SceneProbe::label).field("buddy", &SceneProbe::buddy); }

namespace {

constexpr float kDt = 1.0f / 60.0f;

// Matches the whole string, frame number included. A false answer therefore says that the callback
// did not happen in that frame, not that it did not happen at all.
bool seen(const std::string& ev) { return std::find(gSceneEvents.begin(), gSceneEvents.end(), ev) != gSceneEvents.end(); }

class EngineScene : public ::testing::Test {
public:
    void SetUp() override {
        // Cleared before the scene is opened, so whatever the opening itself triggers stays in the
        // list. Tests that care about later events clear it again after their first frame.
        gSceneEvents.clear();
        SceneProbe::updateHook = nullptr;
        ASSERT_TRUE(e.openScene("ScenePaths").empty());
    }
    void TearDown() override {
        // Hooks capture locals of the test by reference. Dropping the hook here also covers a test
        // that left early through a failed ASSERT, and it happens before the engine member is
        // destroyed.
        SceneProbe::updateHook = nullptr;
        // Several tests turn diagnostics off for an expected failure and leave it to this line to
        // turn them on again.
        qb::setDiagQuiet(false);
    }
    qb::GameObject* at(const std::string& path) { return e.findPath(path); }
    SceneProbe* probe(const std::string& path) {
        qb::GameObject* o = at(path);
        return o ? o->getComponent<SceneProbe>() : nullptr;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.step(kDt);
    }
    std::string f(std::uint64_t frame) { return "@" + std::to_string(frame); }

    // googletest builds a new fixture object per test, so each test gets its own engine and its
    // first step is frame 1. The directory macro has to expand to a string literal, because it is
    // joined to the rest of the path by literal concatenation.
    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_scene", "", true}};
};

TEST_F(EngineScene, PathsWithIndexedSiblingsRoundTrip) {
    qb::Scene& s = *e.activeScene();
    qb::GameObject& board0 = *s.roots()[0];
    qb::GameObject& board1 = *s.roots()[1];
    // The expected objects are reached by child position, not by path, so a mistake in path lookup
    // cannot hide by appearing on both sides of the comparison.
    qb::GameObject& row1 = board0.transform().child(1)->gameObject();
    qb::GameObject& pin = row1.transform().child(1)->child(0)->gameObject();
    struct Case {
        const char* path;
        qb::GameObject* expected;
    };
    const Case cases[] = {
        {"Board[0]/Row[1]/Cell[1]/Pin", &pin},
        {"Board/Row/Cell", &board0.transform().child(0)->child(0)->gameObject()},  // no index: the first
        {"Board[1]", &board1},
        {"Board[0]/Lid", &board0.transform().child(2)->gameObject()},
        {"Hidden/Inner", &s.roots()[4]->transform().child(0)->gameObject()},  // inactive objects have paths too
        {"Board[2]", nullptr},
        {"Board[0]/Row[2]", nullptr},
        {"Board[0]/Row[1]/Cell[1]/Pin/Nothing", nullptr},
        {"Nope", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(s.find(c.path), c.expected);
    }
    // An index is written where siblings share a name, even for the first of them, hence Board[0].
    // Pin, Keeper and KeeperChild have no such sibling and get none.
    EXPECT_EQ(qb::pathOf(pin), "Board[0]/Row[1]/Cell[1]/Pin");
    EXPECT_EQ(qb::pathOf(board1), "Board[1]");
    EXPECT_EQ(qb::pathOf(*at("Keeper/KeeperChild")), "Keeper/KeeperChild");

    // Holds only if no two live objects share a path, since the lookup must return the very object
    // the path was made from. The objects are listed afresh at each call, so the second call
    // covers the scene after the removal.
    auto everyPathRoundTrips = [&] {
        for (qb::GameObject* o : e.liveObjects()) EXPECT_EQ(s.find(qb::pathOf(*o)), o) << qb::pathOf(*o);
    };
    everyPathRoundTrips();
    // Once a sibling goes, the survivor's name is unique and its path loses the index.
    e.destroy(*at("Board[0]/Row[0]"));
    // The row leaves at the end of this frame. Without the step there would still be two rows and
    // the pin's path would still say Row[1]. Cell[1] keeps its index because its own sibling is
    // still there.
    frames(1);
    EXPECT_EQ(qb::pathOf(pin), "Board[0]/Row/Cell[1]/Pin");
    everyPathRoundTrips();
}

TEST_F(EngineScene, TransformFindChildrenAndRoot) {
    qb::Transform& board = at("Board[0]")->transform();
    qb::Transform& pin = at("Board[0]/Row[1]/Cell[1]/Pin")->transform();
    // The path starts below the transform it is asked on, so the board's own name is not part of
    // it.
    EXPECT_EQ(board.find("Row[1]/Cell[1]/Pin"), &pin);
    EXPECT_EQ(board.find("Row/Cell[1]"), &at("Board[0]/Row[0]/Cell[1]")->transform());
    EXPECT_EQ(board.find("Lid"), &at("Board[0]/Lid")->transform());
    EXPECT_EQ(board.find("Pin"), nullptr);  // descendants by path, not by name anywhere
    EXPECT_EQ(board.childCount(), 3);
    EXPECT_EQ(board.child(2), &at("Board[0]/Lid")->transform());
    // The valid range is 0 to 2 here; one past the end and a negative index both give null instead
    // of failing.
    EXPECT_EQ(board.child(3), nullptr);
    EXPECT_EQ(board.child(-1), nullptr);
    EXPECT_EQ(&pin.root(), &board);
    EXPECT_EQ(&board.root(), &board);
    EXPECT_EQ(pin.parent(), &at("Board[0]/Row[1]/Cell[1]")->transform());
}

// World values recomputed from the local ones up the parent chain, without any cache.
glm::mat4 worldFromScratch(const qb::Transform& t) {
    // The product applies from right to left: scale, then rotation, then translation. Another
    // order would let the scale stretch the object's own offset.
    glm::mat4 m = glm::translate(glm::mat4(1), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                  glm::scale(glm::mat4(1), t.localScale());
    // The parent's matrix goes on the left, so the local result is carried through each ancestor
    // in turn; the recursion ends at a root, which has no parent.
    return t.parent() ? worldFromScratch(*t.parent()) * m : m;
}
// Multiplies rotations alone and leaves scale out. Reading the rotation back from the full matrix
// would not do, since uneven scale above a turned child shears its axes.
glm::quat rotationFromScratch(const qb::Transform& t) {
    return t.parent() ? rotationFromScratch(*t.parent()) * t.localRotation() : t.localRotation();
}

void expectConsistent(qb::Engine& e) {
    for (qb::GameObject* o : e.liveObjects()) {
        const qb::Transform& t = o->transform();
        // glm stores matrices by column, and the fourth column of a transform holds its
        // translation.
        const glm::vec3 p = glm::vec3(worldFromScratch(t)[3]);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(t.position()[k], p[k], 1e-4f) << qb::pathOf(*o);
        // A quaternion and its negative describe the same rotation, so the dot product may come
        // out as 1 or -1; the absolute value accepts both.
        EXPECT_NEAR(std::abs(glm::dot(t.rotation(), rotationFromScratch(t))), 1.0f, 1e-5f) << qb::pathOf(*o);
        // Angles are compared by turning them back into a quaternion, because different triples
        // can stand for one orientation.
        const glm::quat fromEuler = qb::quatFromEuler(t.eulerAngles());
        EXPECT_NEAR(std::abs(glm::dot(fromEuler, t.rotation())), 1.0f, 1e-4f) << qb::pathOf(*o);
    }
}

TEST_F(EngineScene, WorldAndLocalTransformsStayConsistent) {
    // The expected start position, worked out: one along X and one up is (1, 1, 0), scaled by 2 it
    // is (2, 2, 0), turned 90 about Y it is (0, 2, -2), and added to (1, 2, 3) it gives (1, 4, 1).
    qb::Transform& pin = at("Board[0]/Row[1]/Cell[1]/Pin")->transform();
    // Board at (1,2,3), turned 90 about Y, scale 2; Row[1] one up; Pin one along local X.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pin.position()[k], glm::vec3(1, 4, 1)[k], 1e-5f);
    // The steps run in order on one scene and build on each other, so moving or dropping one
    // changes the starting point of those after it.
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"move the board", [&] { at("Board[0]")->transform().setLocalPosition({-3, 0, 1}); }},
        {"turn a row", [&] { at("Board[0]/Row[1]")->transform().setLocalEulerAngles({30, 0, 10}); }},
        {"scale a cell", [&] { at("Board[0]/Row[1]/Cell[1]")->transform().setLocalScale({1, 3, 1}); }},
        {"turn the board again", [&] { at("Board[0]")->transform().setLocalRotation(qb::quatFromEuler({0, -45, 0})); }},
        {"place the pin in world space",
         [&] {
             // By now the pin's ancestors are turned and unevenly scaled, so its local position
             // has to be solved through the whole parent chain for the world value to come out as
             // given.
             pin.setPosition({5, 5, 5});
             for (int k = 0; k < 3; ++k) EXPECT_NEAR(pin.position()[k], 5.0f, 1e-4f);
         }},
        {"turn the pin in world space",
         [&] {
             // Clears the scale and the row's turn left by earlier steps, so that the board's turn
             // of -45 is the only rotation between the pin and the world. The local angles
             // expected below depend on that.
             at("Board[0]/Row[1]/Cell[1]")->transform().setLocalScale({1, 1, 1});
             at("Board[0]/Row[1]")->transform().setLocalEulerAngles({0, 0, 0});
             pin.setEulerAngles({0, 0, 30});
             const glm::vec3 w = pin.eulerAngles(), l = pin.localEulerAngles();
             EXPECT_NEAR(w.z, 30.0f, 1e-3f);
             EXPECT_NEAR(l.y, 45.0f, 1e-3f);  // the board's -45 undone
             EXPECT_NEAR(l.z, 30.0f, 1e-3f);
         }},
        {"move the pin under the other board (keeps its local values)",
         [&] {
             const glm::vec3 local = pin.localPosition();
             // The local values stay and the world position jumps with the new parent. The exact
             // comparison after it holds because the local position is kept as it is, not
             // recomputed.
             at("Board[1]")->addChild(pin.gameObject().shared_from_this());
             EXPECT_EQ(pin.localPosition(), local);
             EXPECT_EQ(qb::pathOf(pin.gameObject()), "Board[1]/Pin");
         }},
        {"move the other board", [&] { at("Board[1]")->transform().setLocalPosition({0, 0, -8}); }},
        {"make a row a root", [&] { e.activeScene()->addRoot(at("Board[0]/Row[1]")->shared_from_this()); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        expectConsistent(e);  // reads every world value, so the next step starts from warm caches
    }
}

TEST(EngineSceneEuler, EulerAnglesReadBackTheOrientationThatWasSet) {
    // Z, then X, then Y; X reads in [0, 90] or [270, 360). Near X = +-90 the angles trade
    // places, but the orientation they describe must stay the same.
    const glm::vec3 cases[] = {{0, 0, 0},     {10, 20, 30},    {-30, 200, 75},  {89, 30, 40},   {89.2f, 30, 40},
                               {89.5f, 30, 40}, {89.9f, 30, 40}, {90, 30, 40},    {-89.5f, 10, 20}, {-90, 0, 45},
                               {180, 0, 0},   {0, 180, 0},     {0, 0, 180},     {135, -45, 10}};
    for (const glm::vec3& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z));
        const glm::quat q = qb::quatFromEuler(c);
        const glm::vec3 back = qb::eulerFromQuat(q);
        // Compares rotation matrices, not angles, because the triple read back may differ from the
        // one set. For example (135, -45, 10) describes the same orientation as (45, 135, 190),
        // and -30 about X reads as 330.
        const glm::mat3 a = glm::mat3_cast(q), b = glm::mat3_cast(qb::quatFromEuler(back));
        float worst = 0.0f;  // about the angle between the two, in radians
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
        EXPECT_LT(worst, 1e-4f) << back.x << ", " << back.y << ", " << back.z;
        EXPECT_TRUE(back.x <= 90.0f || back.x >= 270.0f) << back.x;
    }
}

TEST_F(EngineScene, APersistentObjectSurvivesASceneLoad) {
    qb::GameObject& keeper = *at("Keeper");
    e.dontDestroyOnLoad(keeper);
    qb::setDiagQuiet(true);
    // The lid is a child, so the request must be refused and the lid must go with its scene; the
    // empty reference after the load shows that it did.
    e.dontDestroyOnLoad(*at("Board[0]/Lid"));  // only roots can be kept
    qb::setDiagQuiet(false);
    int keeperFrames = 0;
    keeper.getComponent<SceneProbe>()->StartCoroutine(countFrames(&keeperFrames));
    // A reference turns false once its object is gone, which a raw pointer kept across the load
    // could not show.
    const qb::ObjectRef lid = at("Board[0]/Lid")->ref();
    frames(1);
    // Requested after frame 1 and carried out at the end of frame 2, which is why the old scene's
    // OnDestroy is expected with the number 2.
    e.loadScene("SceneNext");
    frames(1);
    EXPECT_EQ(e.activeSceneName(), "SceneNext");
    EXPECT_EQ(at("Keeper"), &keeper);
    EXPECT_EQ(keeper.scene(), &e.persistentScene());
    EXPECT_NE(at("Keeper/KeeperChild"), nullptr);
    EXPECT_EQ(e.findActive("Keeper"), &keeper);
    EXPECT_EQ(at("Local"), nullptr);
    EXPECT_FALSE(lid);
    EXPECT_TRUE(seen("local OnDestroy" + f(2)));
    EXPECT_FALSE(seen("keeper OnDestroy" + f(2)));
    const int before = keeper.getComponent<SceneProbe>()->updates;
    frames(3);
    EXPECT_EQ(keeper.getComponent<SceneProbe>()->updates, before + 3);
    // One frame before the request, the frame of the load and three after it make 5: the coroutine
    // went on through the load without losing a frame or starting over.
    EXPECT_EQ(keeperFrames, 5);
    EXPECT_NE(at("Next"), nullptr);
}

TEST_F(EngineScene, LoadsByNameOrIndexHappenAtTheEndOfTheFrameOrNotAtAll) {
    struct Case {
        const char* what;
        std::function<void(qb::Engine&)> request;
        const char* how;
        // The index expected in the load record. A load by name is recorded with the index found
        // for it, or -1 for an unknown name; an index out of range is recorded as it was asked
        // for.
        int buildIndex;
        bool loads;
        const char* errorPart;
    };
    const Case cases[] = {
        {"by name", [](qb::Engine& e) { e.loadScene("SceneNext"); }, "name", 1, true, ""},
        {"by build index", [](qb::Engine& e) { e.loadScene(1); }, "index", 1, true, ""},
        {"an unknown name", [](qb::Engine& e) { e.loadScene("Nowhere"); }, "name", -1, false, "Nowhere.json: cannot be read"},
        {"a build index out of range", [](qb::Engine& e) { e.loadScene(7); }, "index", 7, false, "no scene at build index"},
        {"a broken scene", [](qb::Engine& e) { e.loadScene("SceneBroken"); }, "name", 2, false, "NoSuchComponent"},
    };
    qb::setDiagQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case that succeeds leaves SceneNext active, so each case opens the starting scene
        // again.
        ASSERT_TRUE(e.openScene("ScenePaths").empty());
        frames(1);
        gSceneEvents.clear();
        // Records pile up over the cases, so the check below is for one more than before and not
        // for a fixed total.
        const std::size_t records = e.loadRecords().size();
        // The number the next step will carry; the request, the old scene's last update and the
        // switch are all checked against it.
        const std::uint64_t n = e.frameCount() + 1;
        bool asked = false;
        // Asked for in the middle of the frame, by the keeper (which comes before Local).
        SceneProbe::updateHook = [&](SceneProbe& p) {
            if (p.label != "keeper" || asked) return;
            asked = true;
            c.request(e);
            EXPECT_EQ(e.activeSceneName(), "ScenePaths");
        };
        frames(1);
        // The hook refers to variables of this loop pass, so it has to go before the pass ends and
        // before the further steps below.
        SceneProbe::updateHook = nullptr;
        EXPECT_TRUE(seen("local Update" + f(n))) << "the rest of the frame runs in the old scene";
        ASSERT_EQ(e.loadRecords().size(), records + 1);
        const qb::LoadRecord& r = e.loadRecords().back();
        EXPECT_EQ(r.how, c.how);
        EXPECT_EQ(r.buildIndex, c.buildIndex);
        EXPECT_EQ(r.requestedFrame, n);
        if (c.loads) {
            EXPECT_EQ(e.activeSceneName(), "SceneNext");
            EXPECT_EQ(r.scene, "SceneNext");
            // The field is signed so that -1 can mean the scene did not become active; the cast
            // keeps the comparison between signed values.
            EXPECT_EQ(r.activeFrame, static_cast<std::int64_t>(n));
            EXPECT_TRUE(r.error.empty());
            EXPECT_TRUE(seen("local OnDestroy" + f(n)));
            EXPECT_TRUE(seen("next Awake" + f(n)));
            frames(1);
            // The new scene's objects awake in the frame of the load but start one frame later,
            // because that frame's updates had already run in the old scene.
            EXPECT_TRUE(seen("next Start" + f(n + 1)));
        } else {
            EXPECT_EQ(r.activeFrame, -1);
            EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
            // One more frame shows that the failed load is not just late: the old scene is still
            // active and still updating.
            frames(1);
            EXPECT_EQ(e.activeSceneName(), "ScenePaths");
            EXPECT_TRUE(seen("local Update" + f(n + 1)));
            EXPECT_FALSE(seen("local OnDestroy" + f(n)));
        }
    }
}

TEST_F(EngineScene, ABackgroundLoadLetsTheOldSceneRunUntilItIsReady) {
    frames(1);
    gSceneEvents.clear();
    std::shared_ptr<qb::AsyncLoad> op;
    SceneProbe::updateHook = [&](SceneProbe& p) {
        // The check for an empty handle keeps the request to one, even if the hook runs again.
        if (p.label == "keeper" && !op) op = e.loadSceneAsync(1);
    };
    frames(1);  // frame 2: asked for during the keeper's step
    SceneProbe::updateHook = nullptr;
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(op->sceneName, "SceneNext");
    EXPECT_EQ(e.activeSceneName(), "ScenePaths");
    EXPECT_TRUE(seen("local Update" + f(2)));
    frames(1);  // frame 3: ready, the new scene runs this frame already
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(op->progress, 1.0f);
    EXPECT_EQ(e.activeSceneName(), "SceneNext");
    EXPECT_FALSE(seen("local Update" + f(3)));
    EXPECT_TRUE(seen("next Start" + f(3)));
    EXPECT_TRUE(seen("next Update" + f(3)));
    const qb::LoadRecord& r = e.loadRecords().back();
    EXPECT_EQ(r.how, "async");
    EXPECT_EQ(r.scene, "SceneNext");
    // Requested in frame 2 and active in frame 3, whereas a plain load has the same number in
    // both.
    EXPECT_EQ(r.requestedFrame, 2u);
    EXPECT_EQ(r.activeFrame, 3);

    // A broken scene: done, recorded, and the running scene stays.
    qb::setDiagQuiet(true);
    auto bad = e.loadSceneAsync(2);
    frames(2);
    EXPECT_TRUE(bad->isDone);
    EXPECT_EQ(e.activeSceneName(), "SceneNext");
    EXPECT_NE(e.loadRecords().back().error.find("NoSuchComponent"), std::string::npos);

    // An index outside the build list: done at once, nothing loads.
    auto nowhere = e.loadSceneAsync(99);
    // Checked before any step: a caller waiting on this handle must not wait for a load that
    // cannot begin.
    EXPECT_TRUE(nowhere->isDone);
    frames(1);
    EXPECT_EQ(e.activeSceneName(), "SceneNext");
    EXPECT_EQ(e.loadRecords().back().error, "no scene at build index");
}

TEST(EngineSceneRealTime, ABackgroundLoadKeepsTheOldSceneRunningUntilReady) {
    qb::EngineOptions o{QUIBBET_TEST_DIR "/fixtures/engine_scene", "", true};
    // With this off, the number of frames a load takes is not fixed, so the test polls for the end
    // instead of counting frames.
    o.deterministicLoads = false;
    qb::Engine e(o);
    ASSERT_TRUE(e.openScene("ScenePaths").empty());
    e.step(kDt);
    // Belongs to the old scene, so it may be read only while that scene is still there.
    SceneProbe& local = *e.findPath("Local")->getComponent<SceneProbe>();
    auto op = e.loadSceneAsync(1);
    // The limit keeps a load that does not finish from hanging the test; with the sleep of a
    // millisecond per pass it allows about two seconds or more.
    for (int i = 0; i < 2000 && !op->isDone; ++i) {
        const int before = local.updates;
        e.step(kDt);
        // Has to come before the checks below: once the load is done the old scene has been
        // replaced, and the probe read there is gone with it.
        if (op->isDone) break;
        EXPECT_EQ(e.activeSceneName(), "ScenePaths");
        EXPECT_EQ(local.updates, before + 1);
        EXPECT_LT(op->progress, 1.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_EQ(e.activeSceneName(), "SceneNext");
}

TEST_F(EngineScene, ResourcesAreInstantiatedIntoTheRunningScene) {
    frames(1);
    gSceneEvents.clear();
    qb::GameObject* a = e.instantiateResource("SceneToken");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(seen("token Awake" + f(1)));  // created at once
    EXPECT_EQ(a->scene(), e.activeScene());
    EXPECT_EQ(qb::pathOf(*a), "Token");
    // Its reference points into this very instance.
    ASSERT_NE(a->transform().find("Face"), nullptr);
    EXPECT_EQ(a->getComponent<SceneProbe>()->buddy.get(), &a->transform().find("Face")->gameObject());
    EXPECT_EQ(e.findPath("Ignored"), nullptr);  // only the first root is used

    qb::GameObject* b = e.instantiateResource("SceneToken");
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The second root of that name gets an index. The reference check that follows makes sure the
    // copy points to its own Face and not to the first instance's.
    EXPECT_EQ(qb::pathOf(*b), "Token[1]");
    EXPECT_EQ(b->getComponent<SceneProbe>()->buddy.get(), &b->transform().find("Face")->gameObject());

    qb::GameObject* c = e.instantiateResource("SceneToken", at("Board[0]/Lid"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(qb::pathOf(*c), "Board[0]/Lid/Token");

    frames(1);
    EXPECT_TRUE(seen("token Start" + f(2)));
    qb::setDiagQuiet(true);
    EXPECT_EQ(e.instantiateResource("NoSuchResource"), nullptr);
}

TEST_F(EngineScene, DestroyHappensAtTheEndOfTheFrame) {
    frames(1);
    gSceneEvents.clear();
    const qb::ObjectRef local = at("Local")->ref();
    EXPECT_EQ(e.findActive("Local"), at("Local"));  // an answer kept must not outlive the object
    // Called between frames 1 and 2, so the object still gets its update in frame 2 and is
    // destroyed at the end of it; until then references to it stay valid.
    e.destroy(*at("Local"));
    EXPECT_TRUE(local);
    frames(1);
    EXPECT_TRUE(seen("local Update" + f(2)));
    EXPECT_TRUE(seen("local OnDestroy" + f(2)));
    EXPECT_FALSE(local);
    EXPECT_EQ(at("Local"), nullptr);
    EXPECT_EQ(e.findActive("Local"), nullptr);
}

TEST_F(EngineScene, FindActiveSkipsInactiveSubtrees) {
    EXPECT_EQ(e.findActive("Lid"), at("Board[0]/Lid"));
    EXPECT_EQ(e.findActive("Board"), at("Board[0]"));
    EXPECT_EQ(e.findActive("Inner"), nullptr);
    EXPECT_EQ(e.findActive("Hidden"), nullptr);
    // No frame is stepped anywhere in this test, so each change of state, name or content has to
    // show in the very next lookup.
    at("Hidden")->setActive(true);
    EXPECT_EQ(e.findActive("Inner"), at("Hidden/Inner"));
    // The lid's own state is untouched; it drops out because an ancestor is inactive, and the name
    // Board now falls to the second one.
    at("Board[0]")->setActive(false);
    EXPECT_EQ(e.findActive("Lid"), nullptr);
    EXPECT_EQ(e.findActive("Board"), at("Board[1]"));
    // Renamed, or a new object of the name: the next lookup sees it.
    qb::GameObject* second = at("Board[1]");
    second->setName("Plank");
    EXPECT_EQ(e.findActive("Board"), nullptr);
    EXPECT_EQ(e.findActive("Plank"), second);
    qb::GameObject* token = e.instantiateResource("SceneToken");
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(e.findActive("Token"), token);
}

}  // namespace
