// The shape board end to end: presses, coins, sounds, haptic ticks, the flip, the camera
// switch and the UI toggle, driven through scripted input on the real scene.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "shell/quibbetgamemanager.h"
#include "platform/app/Headless.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "toys/Quibbet.h"

namespace {

// Order matters here. The fifth-press test taps indices 0 to 3 and leaves "star" for the press
// that triggers the flip. The same five names exist under both sides of the board.
const std::vector<std::string> kShapes = {"circle", "cube", "oval", "triangle", "star"};

// Each test gets its own engine with the scene already open and stepped once. Tests drive input
// through run or e.inputSystem() and read the results back from scene objects, the settings and
// the recorded haptic requests.
class ShapeBoard : public ::testing::Test {
protected:
    void SetUp() override {
        auto errs = e.openScene("ShapeBoard");
        // A fatal failure here ends SetUp, and googletest then skips the test body, so no test
        // runs against a scene that failed to load. The first error is read only when the list is
        // not empty.
        ASSERT_TRUE(errs.empty()) << errs.front();
        q = e.findPath("Controller")->getComponent<Quibbet>();
        ASSERT_NE(q, nullptr);
        run.frames(1);  // scene-start steps
    }
    // Runs one script command, where an empty result means success. The assertion returns only
    // from this helper, so a failed command marks the test as failed but the lines after it still
    // run.
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    // Throws instead of returning null, so callers can dereference at once; googletest reports the
    // exception as a failure of the running test.
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    // Blend weight is how the tests tell a dimple's state: 0 is raised, 100 is fully sunk.
    float weight(const std::string& p) { return qb::firstBlendWeight(obj(p)); }
    bool collider(const std::string& p) { return obj(p).getComponent<qb::BoxCollider>()->enabled(); }
    // Counts how often the source was started, not whether it is sounding now, so two plays in a
    // row read as 2.
    int starts(const std::string& p) { return obj(p).getComponent<qb::AudioSource>()->startCount(); }
    std::string label() { return obj("Canvas/UIGroup/CoinPanel/CoinLabel").getComponent<qb::Text>()->text; }
    // Reads the stored balance, not the label, so a test can catch the two drifting apart.
    int coins() { return e.settings().getInt("counter"); }
    // Returns every request recorded since the fixture was built, in order. Nothing clears the
    // list between taps, so tests compare the whole sequence.
    std::vector<std::string> haptics() {
        std::vector<std::string> out;
        for (auto& r : e.recordingHaptics()->requests()) out.push_back(r.describe());
        return out;
    }
    static std::string sideA(const std::string& s) { return "GameObject/Board/SideA/" + s; }
    static std::string sideB(const std::string& s) { return "GameObject/Board/SideB/" + s; }
    float boardY() { return obj("GameObject/Board").transform().localEulerAngles().y; }

    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    // Must stay declared after e: members are initialised in declaration order and the runner is
    // built from the engine.
    qb::ScriptRunner run{e};
    Quibbet* q = nullptr;
};

TEST_F(ShapeBoard, SceneStartLeavesSideALive) {
    for (auto& s : kShapes) {
        EXPECT_TRUE(collider(sideA(s))) << s;
        EXPECT_FALSE(collider(sideB(s))) << s;
    }
    EXPECT_EQ(label(), "0");  // quibbetgamemanager showed the (absent) balance
}

TEST_F(ShapeBoard, FreshPressSinksPaysPlaysItsShapeAndTicks) {
    // The sound names do not follow the shape names: "cube" plays SquarePop and "oval" plays
    // BigPop.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"circle", "Sounds/CirclePop"}, {"cube", "Sounds/SquarePop"}, {"oval", "Sounds/BigPop"},
        {"triangle", "Sounds/TrianglePop"}, {"star", "Sounds/StarPop"}};
    int n = 0;
    for (auto& [shape, sound] : cases) {
        if (n == 4) break;  // the fifth press flips; covered below
        line("tap " + sideA(shape));
        ++n;
        EXPECT_EQ(weight(sideA(shape)), 100.0f) << shape;
        EXPECT_EQ(starts(sound), 1) << shape;
        EXPECT_EQ(coins(), n);
        EXPECT_EQ(label(), std::to_string(n));
        EXPECT_EQ(q->count, n);
    }
    // Award, then soft tick, then the medium tick that every hit gives.
    const std::vector<std::string> tick = {"preset soft", "preset medium"};
    std::vector<std::string> expected;
    // Four paying presses give eight entries, soft then medium for each. Comparing the full list
    // also proves that no extra tick slips in between.
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), tick.begin(), tick.end());
    EXPECT_EQ(haptics(), expected);
    EXPECT_EQ(starts("Sounds/StarPop"), 0);
}

TEST_F(ShapeBoard, PressingASunkDimpleOnlyTicks) {
    line("tap " + sideA("oval"));
    // The dimple is already at 100 from the first tap, so this one adds just the medium tick. That
    // makes three requests in all, with one coin and one sound.
    line("tap " + sideA("oval"));
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(q->count, 1);
    EXPECT_EQ(starts("Sounds/BigPop"), 1);
    EXPECT_EQ(haptics(), (std::vector<std::string>{"preset soft", "preset medium", "preset medium"}));
}

TEST_F(ShapeBoard, HitOutsideTheBoardAncestorOnlyTicks) {
    // A pressable-looking object that is not under "GameObject", in front of the circle.
    auto stray = qb::GameObject::create("circle");
    stray->setLayer(8);
    stray->addComponent<qb::SkinnedMeshRenderer>();
    auto& box = stray->addComponent<qb::BoxCollider>();
    box.size = {3, 3, 0.2f};
    e.activeScene()->addRoot(stray);
    // Shifting the box 1.5 along z from the circle's collider puts it between camera and dimple.
    // The tap still aims at the circle's screen point, but the ray meets the stray box first.
    stray->transform().setPosition(obj(sideA("circle")).getComponent<qb::BoxCollider>()->worldCenter() + glm::vec3(0, 0, 1.5f));
    line("tap " + sideA("circle"));
    EXPECT_EQ(weight(sideA("circle")), 0.0f);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(starts("Sounds/CirclePop"), 0);
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset medium"});
}

TEST_F(ShapeBoard, MissesAndFarDimplesDoNothing) {
    line("pointer down 5 640");  // the empty left edge
    // A frame has to pass while the button is down so that the press is seen before the release.
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_TRUE(haptics().empty());
    q->rayLength = 1.0f;  // too short to reach the board from the camera
    line("tap " + sideA("circle"));
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(haptics().empty());
}

TEST_F(ShapeBoard, FifthPressFlipsAfterATenthOfASecond) {
    for (int i = 0; i < 4; ++i) line("tap " + sideA(kShapes[static_cast<std::size_t>(i)]));
    // The fifth press lands in the frame after "pointer down".
    glm::vec2 p;
    std::string err;
    ASSERT_TRUE(run.screenPointOf(sideA("star"), p, err)) << err;
    // The fifth press is fed in by hand because a scripted tap runs more than one frame, and the
    // checks below count frames exactly.
    e.inputSystem().mouseMove(p);
    e.inputSystem().mouseButton(true);
    run.frames(1);
    EXPECT_EQ(q->count, 5);
    run.frames(5);  // 5/60 s later: still waiting
    EXPECT_EQ(starts("Sounds/Whoosh"), 0);
    EXPECT_EQ(weight(sideA("star")), 100.0f);
    // Sixth frame after the press frame: 6/60 s = 0.1 s, where the previous check stood at 5/60 s,
    // about 0.083 s. The sound, the counter reset, the raised dimples and the collider swap must
    // all land in this one frame.
    run.frames(1);  // 0.1 s after the press
    EXPECT_EQ(starts("Sounds/Whoosh"), 1);
    EXPECT_EQ(q->count, 0);
    for (auto& s : kShapes) {
        EXPECT_EQ(weight(sideA(s)), 0.0f) << s;
        EXPECT_FALSE(collider(sideA(s))) << s;
        EXPECT_TRUE(collider(sideB(s))) << s;
    }
    EXPECT_GT(boardY(), 0.0f);  // already turning
    EXPECT_LT(boardY(), 180.0f);
    // The button has been held since the fifth press; it is released here so that the taps on side
    // B start as new presses.
    e.inputSystem().mouseButton(false);
    line("seconds 1");
    EXPECT_NEAR(boardY(), 180.0f, 1e-3);
    EXPECT_EQ(coins(), 5);
    EXPECT_EQ(starts("Sounds/Whoosh"), 1);  // the routines that waited behind it did nothing

    // Side B now faces the camera; five presses flip back to 0.
    for (auto& s : kShapes) line("tap " + sideB(s));
    // Covers the tenth of a second before the flip as well as the whole turn back.
    line("seconds 1.2");
    EXPECT_EQ(coins(), 10);
    EXPECT_NEAR(boardY(), 0.0f, 1e-3);
    EXPECT_EQ(starts("Sounds/Whoosh"), 2);
    for (auto& s : kShapes) {
        EXPECT_EQ(weight(sideB(s)), 0.0f) << s;
        EXPECT_TRUE(collider(sideA(s))) << s;
        EXPECT_FALSE(collider(sideB(s))) << s;
    }
}

TEST_F(ShapeBoard, SecondFingerSinksWithoutCoinSoundOrTick) {
    line("touch begin 0 5 640");  // first finger on empty space drives the pointer
    line("frames 1");
    glm::vec2 p;
    std::string err;
    ASSERT_TRUE(run.screenPointOf(sideA("cube"), p, err)) << err;
    // The first finger already holds the pointer, so this touch reaches the board through the
    // touch pass alone. That pass sinks and counts the dimple but pays, plays and ticks nothing.
    e.inputSystem().touchBegin(1, p);
    run.frames(1);
    EXPECT_EQ(weight(sideA("cube")), 100.0f);
    EXPECT_EQ(q->count, 1);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(starts("Sounds/SquarePop"), 0);
    EXPECT_TRUE(haptics().empty());
}

TEST_F(ShapeBoard, TapDrivingPointerAndTouchSinksOnce) {
    line("touchtap 3 " + sideA("triangle"));
    EXPECT_EQ(weight(sideA("triangle")), 100.0f);
    EXPECT_EQ(q->count, 1);
    // One coin also pins the order of the two passes. If the touch pass ran first, the dimple
    // would already be sunk when the pointer pass reached it, and no coin would be paid.
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(starts("Sounds/TrianglePop"), 1);
}

TEST_F(ShapeBoard, TapOnAButtonOverADimpleSinksThroughTheTouchPassOnly) {
    glm::vec2 p;
    std::string err;
    ASSERT_TRUE(run.screenPointOf(sideA("oval"), p, err)) << err;
    // Move the hide button over the oval dimple.
    auto* rect = obj("Eye/HideUIButton").getComponent<qb::UiRect>();
    auto* canvas = obj("Eye").getComponent<qb::Canvas>();
    const float s = canvas->scaleFor(e.screenSize());
    rect->anchorMin = rect->anchorMax = rect->pivot = {0, 0};
    // With anchors and pivot at zero, position is the button's corner in canvas units, so the
    // screen point is divided by the scale and half the size is taken off. For p = (300, 600), s =
    // 2 and size (100, 40) the corner is (100, 280), and its centre (150, 300) maps back to p.
    rect->position = p / s - rect->size * 0.5f;
    e.inputSystem().touchBegin(0, p);
    run.frames(1);
    // Checked while the finger is still down; the release and the click follow in the next frame.
    EXPECT_TRUE(e.input().pointerOverUI);
    e.inputSystem().touchEnd(0);
    run.frames(1);
    EXPECT_EQ(weight(sideA("oval")), 100.0f);
    EXPECT_EQ(q->count, 1);
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(starts("Sounds/BigPop"), 0);
    EXPECT_TRUE(haptics().empty());
    EXPECT_FALSE(q->isshow);  // the button itself was clicked
}

TEST_F(ShapeBoard, CameraSwitchBeforeTheFlipRestartsTheCycleOnTheSameSide) {
    for (auto& s : kShapes) line("tap " + sideA(s));
    // The fifth press was two frames ago; the flip is due 0.1 s after it.
    line("call Controller Quibbet ChangeCamPosition");
    EXPECT_TRUE(obj("Cameras/LowCam").activeSelf());
    EXPECT_FALSE(obj("Cameras/FrontCam").activeSelf());
    // Far longer than the 0.1 s delay, so a flip still pending would have sounded and turned the
    // board by now. The switch instead drops it, raises the dimples and leaves side A live, while
    // the five coins stay paid.
    line("seconds 1.5");
    EXPECT_EQ(starts("Sounds/Whoosh"), 0);
    EXPECT_NEAR(boardY(), 0.0f, 1e-3);
    EXPECT_EQ(coins(), 5);
    EXPECT_EQ(q->count, 0);
    for (auto& s : kShapes) {
        EXPECT_EQ(weight(sideA(s)), 0.0f) << s;
        EXPECT_TRUE(collider(sideA(s))) << s;
        EXPECT_FALSE(collider(sideB(s))) << s;
    }
    // The second view is the main camera now: presses go through it.
    line("tap " + sideA("star"));
    EXPECT_EQ(weight(sideA("star")), 100.0f);
    line("call Controller Quibbet ChangeCamPosition");
    EXPECT_TRUE(obj("Cameras/FrontCam").activeSelf());
    EXPECT_FALSE(obj("Cameras/LowCam").activeSelf());
}

TEST_F(ShapeBoard, HideShowUIAlternatesWhateverTheSceneShowed) {
    obj("Eye/ShowUIButton").setActive(true);  // both visible before the first toggle
    line("click Eye/HideUIButton");
    EXPECT_FALSE(obj("Canvas").activeSelf());
    EXPECT_FALSE(obj("Eye/HideUIButton").activeSelf());
    EXPECT_TRUE(obj("Eye/ShowUIButton").activeSelf());
    // This button sits under Eye, not Canvas, so it can still be clicked while Canvas is inactive.
    line("click Eye/ShowUIButton");
    EXPECT_TRUE(obj("Canvas").activeSelf());
    EXPECT_TRUE(obj("Eye/HideUIButton").activeSelf());
    EXPECT_FALSE(obj("Eye/ShowUIButton").activeSelf());
}

TEST_F(ShapeBoard, AnAwardRefreshesOnlyItsOwnLabel) {
    auto other = qb::GameObject::create("OtherLabel");
    auto& text = other->addComponent<qb::Text>();
    text.text = "old";
    e.activeScene()->addRoot(other);
    // Points the manager's own label elsewhere. The tap must still update CoinLabel and leave this
    // text alone, which shows that an award writes to the label it is handed and not to this
    // field.
    e.findPath("Controller")->getComponent<quibbetgamemanager>()->amounttext = text.ref<qb::Text>();
    line("tap " + sideA("circle"));
    EXPECT_EQ(label(), "1");
    EXPECT_EQ(text.text, "old");
}

TEST_F(ShapeBoard, PlayOperationsPlayTheirSources) {
    const std::vector<std::pair<std::string, std::string>> ops = {
        {"PlayWhoosh", "Sounds/Whoosh"}, {"PlaySquare", "Sounds/SquarePop"}, {"PlayCircle", "Sounds/CirclePop"},
        {"PlayTriangle", "Sounds/TrianglePop"}, {"PlayStar", "Sounds/StarPop"}, {"PlayBig", "Sounds/BigPop"}};
    for (auto& [op, src] : ops) {
        line("call Controller Quibbet " + op);
        line("call Controller Quibbet " + op);  // playing again restarts it
        EXPECT_EQ(starts(src), 2) << op;
        EXPECT_TRUE(obj(src).getComponent<qb::AudioSource>()->isPlaying()) << op;
    }
}

TEST_F(ShapeBoard, AnEmptyReferenceIsLoggedAndTheGameGoesOn) {
    q->CirclePop = {};
    // The log line expected below quotes this label, so the emptied reference must carry it.
    q->CirclePop.setLabel("CirclePop");
    line("tap " + sideA("circle"));
    ASSERT_FALSE(e.log().lines().empty());
    EXPECT_EQ(e.log().lines().back(), "Quibbet: reference 'CirclePop' is empty; per-frame step abandoned");
    // The coin is awarded before the sound is played, so the empty sound reference stops the step
    // too late to lose it.
    EXPECT_EQ(coins(), 1);  // what ran before the empty reference stays done
    // Only that one frame's step was abandoned; the next press is handled as usual and brings the
    // balance to 2.
    line("tap " + sideA("cube"));
    EXPECT_EQ(coins(), 2);
}

// --- coin ledger --------------------------------------------------------------------------

class Ledger : public ::testing::Test {
protected:
    void SetUp() override {
        label = qb::GameObject::create("Label");
        text = &label->addComponent<qb::Text>();
        text->text = "untouched";
    }
    // No scene is opened here. The coin functions are handed just a label, and their effect on the
    // balance is read back through this engine's settings.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    // Holds the label object for the length of the test; text points at a component inside it.
    qb::ObjectPtr label;
    qb::Text* text = nullptr;
};

TEST_F(Ledger, AwardWithoutAKeyStartsAtOne) {
    coins::AwardCoin(text->ref<qb::Text>());
    EXPECT_EQ(e.settings().getInt("counter"), 1);
    EXPECT_EQ(text->text, "1");
}

TEST_F(Ledger, AwardAtTheLargestBalanceKeepsTheCoins) {
    // One more coin would overflow int. The balance must stay at the maximum, and the label is
    // still rewritten with it.
    e.settings().setInt("counter", INT_MAX);
    coins::AwardCoin(text->ref<qb::Text>());
    EXPECT_EQ(e.settings().getInt("counter"), INT_MAX);
    EXPECT_EQ(text->text, std::to_string(INT_MAX));
}

TEST_F(Ledger, SpendAtBelowAndAbovePrice) {
    // shown is the label text expected afterwards. A refused spend writes neither balance nor
    // label, so 10 - 11 leaves 10 and "untouched", while 10 - 3 stores 7 and shows "7".
    struct Case { int balance, cost; bool ok; int after; const char* shown; };
    const Case cases[] = {
        {10, 10, true, 0, "0"},
        {10, 11, false, 10, "untouched"},
        {10, 3, true, 7, "7"},
        {0, 0, true, 0, "0"},
    };
    for (const Case& c : cases) {
        e.settings().setInt("counter", c.balance);
        text->text = "untouched";
        EXPECT_EQ(coins::SpendCoins(c.cost, text->ref<qb::Text>()), c.ok) << c.balance << " - " << c.cost;
        EXPECT_EQ(e.settings().getInt("counter"), c.after);
        EXPECT_EQ(text->text, c.shown);
    }
}

TEST_F(Ledger, FloorTurnsNothingOrDebtIntoAStoredZero) {
    EXPECT_FALSE(e.settings().hasKey("counter"));
    // The return value tells whether a zero was written. A missing key reads as 0 but still counts
    // as needing the write, so the key exists afterwards; a balance of 3 is left alone and gives
    // false.
    EXPECT_TRUE(coins::FloorBalance());
    EXPECT_TRUE(e.settings().hasKey("counter"));
    EXPECT_EQ(e.settings().getInt("counter"), 0);
    e.settings().setInt("counter", -40);
    EXPECT_TRUE(coins::FloorBalance());
    EXPECT_EQ(e.settings().getInt("counter"), 0);
    e.settings().setInt("counter", 3);
    EXPECT_FALSE(coins::FloorBalance());
    EXPECT_EQ(e.settings().getInt("counter"), 3);
}

TEST_F(Ledger, ShowDisplaysTheDecimalForm) {
    e.settings().setInt("counter", -7);
    coins::ShowBalance(text->ref<qb::Text>());
    EXPECT_EQ(text->text, "-7");
}

TEST_F(Ledger, StartOfAToySceneShowsTheStoredBalance) {
    e.settings().setInt("counter", 42);
    ASSERT_TRUE(e.openScene("ShapeBoard").empty());
    // The label is filled by the scene-start steps, which run in the first step and not in
    // openScene.
    e.step(1.0f / 60);
    EXPECT_EQ(e.findPath("Canvas/UIGroup/CoinPanel/CoinLabel")->getComponent<qb::Text>()->text, "42");
}

// --- haptics service ------------------------------------------------------------------------

TEST(Vibration, EveryOperationAsksThePackageForItsRequest) {
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    VibrationManager& v = VibrationManager::Instance();
    EXPECT_EQ(&v, &VibrationManager::Instance());
    ASSERT_TRUE(v.isVibrate);
    // gated marks calls that must stay silent while isVibrate is off; a null request marks a call
    // that never asks for anything. The lambdas capture nothing, so they convert to plain function
    // pointers.
    struct Case { void (*call)(VibrationManager&); bool gated; const char* request; };
    const Case cases[] = {
        {[](VibrationManager& m) { m.SoftVibration(); }, true, "preset soft"},
        {[](VibrationManager& m) { m.LightVibration(); }, true, "preset light"},
        {[](VibrationManager& m) { m.MediumVibration(); }, true, "preset medium"},
        {[](VibrationManager& m) { m.HeavyVibration(); }, true, "preset heavy"},
        {[](VibrationManager& m) { m.FailureVibration(); }, true, "preset failure"},
        {[](VibrationManager& m) { m.SelectionVibration(); }, false, "preset selection"},
        {[](VibrationManager& m) { m.TransientHaptic(); }, true, "transient intensity=0.5 sharpness=0.5"},
        {[](VibrationManager& m) { m.ContinueVibaration(0.2f, 0.3f, 3.0f); }, true,
         "continuous intensity=0.2 sharpness=0.3 duration=3"},
        {[](VibrationManager& m) { m.StopVibration(); }, true, "stop"},
        {[](VibrationManager& m) { m.StopContinueVibration(); }, false, "stop"},
        {[](VibrationManager& m) { m.PlayAHAP(3); }, false, nullptr},
    };
    auto* rec = e.recordingHaptics();
    for (bool on : {true, false}) {
        v.isVibrate = on;
        for (const Case& c : cases) {
            rec->clear();
            c.call(v);
            // With isVibrate off, SoftVibration is gated and expects no request, while
            // SelectionVibration is not and still expects one. PlayAHAP expects none either way.
            const bool expect = c.request && (on || !c.gated);
            // Fatal on purpose: the line below indexes element 0, which exists only if the count
            // is right.
            ASSERT_EQ(rec->requests().size(), expect ? 1u : 0u) << (c.request ? c.request : "PlayAHAP") << " on=" << on;
            if (expect) {
                EXPECT_EQ(rec->requests()[0].describe(), c.request);
            }
        }
    }
    // The loop's last pass left the flag off, which would silence the gated calls below.
    v.isVibrate = true;
    rec->clear();
    v.ContinueVibaration(0.2f, 0.2f, 3.0f);
    EXPECT_TRUE(rec->requests()[0].fullIntensity);
    v.SoftVibration();
    // Index 1, because the list was not cleared after the continuous request above.
    EXPECT_FALSE(rec->requests()[1].fallbackToVibrate);
}

TEST(Vibration, TheServiceOutlivesSceneChanges) {
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    VibrationManager* first = &VibrationManager::Instance();
    ASSERT_TRUE(e.openScene("ShapeBoard").empty());
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    // Same address after two scene loads, so the service was neither destroyed nor rebuilt along
    // with a scene.
    EXPECT_EQ(first, &VibrationManager::Instance());
    EXPECT_TRUE(VibrationManager::created());
}

}  // namespace
