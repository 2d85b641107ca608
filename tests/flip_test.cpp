// The flip boards: the five controllers on the six toy scenes (a held drag over each face,
// the wind-up, the reset and the flip), their creation steps, the behaviour they share on a
// bench of one board per controller, their content contracts and the check command.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProgram.h"
#include <nlohmann/json.hpp>

#include "platform/app/Headless.h"
#include "quibbet/MathUtil.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "toys/FlipBoard.h"

namespace fs = std::filesystem;

namespace {

// The bench tests load this small content folder; the scene and contract tests load
// QUIBBET_CONTENT_DIR.
const std::string kBench = std::string(QUIBBET_TEST_DIR) + "/fixtures/flip";
const std::string kLabel = "Canvas/CoinPanel/CoinLabel";

// What the creation step does with a stored balance. With -5, Floor stores 0 and leaves the label
// alone, None keeps -5, and ShowThenFloor writes "-5" to the label and then stores 0.
enum class Creation { Floor, None, ShowThenFloor };

// What each scene's controller does, as the flip toys are meant to differ.
struct SceneCase {
    const char* scene;
    const char* board;     // the object that turns; its children layer1/layer2 are the faces
    const char* hitSound;  // the shared pop source, or nullptr: each dimple plays its own
    // The text that describe() gives for the haptic request of one press.
    const char* tick;
    Creation creation;
    bool logsCounter;      // the new count and "blend run" on each press
    bool logsTotal;        // the presses per cycle at scene start
};

// The two scenes with a shared pop floor the balance and log each press. Flame, Foot and Turtle
// behave alike and log nothing here, and Quibbet3 alone logs its total.
const SceneCase kScenes[] = {
    {"Quibbet2", "Defalt", "Sounds/Pop", "preset medium", Creation::Floor, true, false},
    {"Quibbet3", "Defalt", nullptr, "preset medium", Creation::None, false, true},
    {"Quibbet4", "Board", "Sounds/Pop", "preset medium", Creation::Floor, true, false},
    {"Flame", "Flame", nullptr, "preset soft", Creation::ShowThenFloor, false, false},
    {"Foot", "Foot", nullptr, "preset soft", Creation::ShowThenFloor, false, false},
    {"Turtle", "Turtle", nullptr, "preset soft", Creation::ShowThenFloor, false, false},
};

// Becomes part of the test name, where gtest accepts only letters, digits and underscores.
std::string sceneName(const ::testing::TestParamInfo<SceneCase>& i) { return i.param.scene; }
// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of SceneCase.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.scene; }

class FlipHarness {
public:
    // The harness is not a gtest fixture itself, so it can be combined with a plain Test as well
    // as with TestWithParam.
    explicit FlipHarness(const std::string& content) : e{qb::EngineOptions{content, "", true}} {}

    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    // Throws on an unknown path, so callers can chain on the result; gtest reports the exception
    // as a failure of the test.
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    // Paths come in child order, which is also the order in which a drag visits the dimples.
    std::vector<std::string> children(const std::string& p) {
        std::vector<std::string> out;
        for (auto& c : obj(p).children()) out.push_back(qb::pathOf(*c));
        return out;
    }
    // The press depth: 0 for a dimple that is up, 100 for one fully down.
    float weight(const std::string& p) { return qb::firstBlendWeight(obj(p)); }
    bool collider(const std::string& p) { return obj(p).getComponent<qb::BoxCollider>()->enabled(); }
    int starts(const std::string& p) { return obj(p).getComponent<qb::AudioSource>()->startCount(); }
    int coins() { return e.settings().getInt("counter"); }
    float boardY(const std::string& board) { return obj(board).transform().eulerAngles().y; }
    std::vector<std::string> haptics() {
        std::vector<std::string> out;
        for (auto& r : e.recordingHaptics()->requests()) out.push_back(r.describe());
        return out;
    }
    // Gives the object's place on screen as the two numbers a pointer line takes. It has to be
    // asked for at the time of the press, because the dimples move with the turning board.
    std::string at(const std::string& path) {
        glm::vec2 p;
        std::string err;
        if (!run.screenPointOf(path, p, err)) throw std::runtime_error(err);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }
    // Counts lines equal to the whole text, not lines that merely contain it.
    int count(const std::string& logLine) {
        int n = 0;
        for (auto& l : e.log().lines()) n += l == logLine;
        return n;
    }

    qb::Engine e;
    qb::ScriptRunner run{e};
};

// --- the six scenes ----------------------------------------------------------------------

class FlipScene : public ::testing::TestWithParam<SceneCase>, public FlipHarness {
protected:
    FlipScene() : FlipHarness(QUIBBET_CONTENT_DIR) {}
    // Runs no frame: the creation step has happened, but the scene has not started until a test
    // runs one.
    void open() {
        auto errs = e.openScene(GetParam().scene);
        ASSERT_TRUE(errs.empty()) << errs.front();
    }
    std::string board() { return GetParam().board; }
    std::string face1() { return board() + "/layer1"; }
    std::string face2() { return board() + "/layer2"; }
    std::string hitSoundOf(const std::string& dimple) {
        return GetParam().hitSound ? std::string(GetParam().hitSound) : dimple;
    }

    // One frame, noting the board's angle and the first pressed dimple's weight.
    void frame() {
        run.frames(1);
        // One angle for each frame, the raw material for turned().
        angles.push_back(boardY(board()));
        // Twelve samples cover a whole press: the weight begins at 1 and grows by 9 a frame, and 1
        // + 11 x 9 = 100.
        if (!firstDimple.empty() && firstWeights.size() < 12) firstWeights.push_back(weight(firstDimple));
        ++sinceLastPress;
    }

    // Presses every dimple of a face with one held drag: down on the first, then over each in
    // turn, a frame apart. Checks each press in the frame it lands.
    void dragOver(const std::vector<std::string>& dimples) {
        const int before = coins();
        // Restarts the recording, so that firstWeights begins with the frame in which this face's
        // first press lands.
        firstDimple = dimples.front();
        firstWeights.clear();
        for (std::size_t i = 0; i < dimples.size(); ++i) {
            // Only the first line puts the pointer down. The later ones move it while held, so the
            // face is pressed in a single stroke.
            line(std::string(i == 0 ? "pointer down " : "pointer move ") + at(dimples[i]));
            frame();
            // Set after frame(), which has just counted the landing frame itself: the value then
            // means frames since the press landed.
            sinceLastPress = 0;
            // The collider goes off with the press, so the held pointer cannot press the same
            // dimple again on the next frame.
            EXPECT_FALSE(collider(dimples[i])) << dimples[i];
            EXPECT_EQ(weight(dimples[i]), 1.0f) << dimples[i];
            // One coin for each press, paid in the same frame: for i = 0 the balance is already
            // before + 1.
            EXPECT_EQ(coins(), before + static_cast<int>(i) + 1);
            EXPECT_EQ(obj(kLabel).getComponent<qb::Text>()->text, std::to_string(coins()));
        }
        line("pointer up");
    }

    // The board turns one way only: every frame's step is forwards; returns the whole turn.
    float turned() const {
        // Adds up the steps from frame to frame, so turns beyond 360 degrees are counted where a
        // single angle could not show them. wrap180 handles the jump at the full circle: from 359
        // to 2 the difference is -357, which becomes 3. This needs steps shorter than half a turn.
        float sum = 0;
        for (std::size_t i = 1; i < angles.size(); ++i) {
            const float d = qb::wrap180(angles[i] - angles[i - 1]);
            EXPECT_GE(d, -1e-3f) << "frame " << i << " turns back";
            sum += d;
        }
        return sum;
    }

    // Completes face `done`; `windUp` and `shown` are the board's angles when the dimples
    // spring up and after the flip.
    void flipFace(const std::string& done, const std::string& next, float windUp, float shown) {
        const std::vector<std::string> dimples = children(done);
        // Sounds and "fullrotate" lines add up over the whole test, so the checks below compare
        // with the count before this face.
        const int flipsBefore = starts("Sounds/Flip");
        const float startY = boardY(board());
        dragOver(dimples);
        while (firstWeights.size() < 12 || sinceLastPress < 11) frame();
        // The recorded press of the first dimple: 12 frames from 1 to 100, in steps of 9.
        EXPECT_EQ(firstWeights, (std::vector<float>{1, 10, 19, 28, 37, 46, 55, 64, 73, 82, 91, 100}));
        // The wait above lasts until 11 frames after the last press, when that dimple too has
        // reached 1 + 11 x 9 = 100.
        for (auto& d : dimples) EXPECT_EQ(weight(d), 100.0f) << d;
        EXPECT_NEAR(boardY(board()), startY, 1e-3) << "the board waits";
        EXPECT_EQ(starts("Sounds/Flip"), flipsBefore);

        // The reset: 0.6 s of waiting and the 0.2 s wind-up after the completing press.
        while (!collider(children(next).front()) && sinceLastPress < 120) frame();
        // 0.8 s at 60 frames a second is 48 frames, and the margin allows for where the counting
        // starts. The limit of 120 in the loop above makes a board that never flips fail here and
        // not hang.
        EXPECT_NEAR(sinceLastPress, 47, 2);
        // The board may report -50 as 310; wrapping the difference of 360 gives 0, so both
        // spellings agree.
        EXPECT_NEAR(qb::wrap180(boardY(board()) - windUp), 0.0f, 1e-3) << "the dimples spring up as the wind-up ends";
        EXPECT_EQ(starts("Sounds/Flip"), flipsBefore + 1);
        EXPECT_EQ(count("fullrotate"), flipsBefore + 1);
        // The finished face springs up but stays dead, for it now faces away; only the colliders
        // of the next face come on.
        for (auto& d : dimples) {
            EXPECT_EQ(weight(d), 0.0f) << d;
            EXPECT_FALSE(collider(d)) << d;
        }
        for (auto& d : children(next)) {
            EXPECT_EQ(weight(d), 0.0f) << d;
            EXPECT_TRUE(collider(d)) << d;
        }
        // A quarter of a second for the rest of the turn, from the wind-up angle to the resting
        // one.
        for (int f = 0; f < 15; ++f) frame();
        EXPECT_NEAR(boardY(board()), shown, 1e-3);
    }

    std::vector<float> angles;
    std::string firstDimple;
    // At most 12 weights of firstDimple, one a frame from its press on.
    std::vector<float> firstWeights;
    // Frames since the latest press landed; flipFace times the reset by it.
    int sinceLastPress = 0;
};

TEST_P(FlipScene, HeldDragOverEachFaceFlipsToThe180And1Degrees) {
    if (std::string(GetParam().scene) == "Quibbet4") GTEST_SKIP() << "a cycle there is not a face: TripleBoard below";
    open();
    line("frames 1");
    // The resting angle goes in first, so that turned() has a starting point for its first step.
    angles.push_back(boardY(board()));
    const std::size_t perFace = children(face1()).size();
    flipFace(face1(), face2(), 50.0f, 180.0f);
    EXPECT_NEAR(turned(), 180.0f, 1e-2);
    // From 180 the board winds up forwards to 310, which is -50, and goes on to 361, which is 1.
    // The steps of 130 and 51 added to the first 180 give the 361 checked next.
    flipFace(face2(), face1(), -50.0f, 1.0f);
    EXPECT_NEAR(turned(), 361.0f, 1e-2) << "on round the same way, to 1 degree";

    // Relies on both faces having as many dimples as face 1.
    const int presses = static_cast<int>(2 * perFace);
    EXPECT_EQ(coins(), presses);
    // One request for each press and none besides: the list must be that many copies of the same
    // tick.
    EXPECT_EQ(haptics(), std::vector<std::string>(static_cast<std::size_t>(presses), GetParam().tick));
    if (GetParam().hitSound) {
        EXPECT_EQ(starts(GetParam().hitSound), presses);
    } else {
        // Without a shared source each dimple sounds by itself, once for its single press.
        for (const std::string& face : {face1(), face2()})
            for (auto& d : children(face)) EXPECT_EQ(starts(d), 1) << d;
    }
    // What the press handling writes, in order, before the first reset's lines.
    std::vector<std::string> expected;
    if (GetParam().logsTotal) expected.push_back(std::to_string(perFace));
    if (GetParam().logsCounter)
        for (std::size_t i = 1; i <= perFace; ++i) {
            // For two dimples this would give "1", "blend run", "2", "blend run".
            expected.push_back(std::to_string(i));
            expected.push_back("blend run");
        }
    const auto& log = e.log().lines();
    ASSERT_GE(log.size(), expected.size());
    // Only the start of the log is compared, up to the end of the first face; the lines of the
    // reset and of the second face follow it.
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(count("blend run"), GetParam().logsCounter ? presses : 0);
}

TEST_P(FlipScene, CreationStepFloorsOrShowsTheBalance) {
    // The negative balance shows the floor at work, and the positive one shows that it leaves
    // other balances alone.
    for (const int stored : {-5, 7}) {
        // Separate from the harness engine, so the balance can be set before the scene is created
        // and the second value meets no trace of the first.
        qb::Engine fresh{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
        fresh.settings().setInt("counter", stored);
        auto errs = fresh.openScene(GetParam().scene);
        ASSERT_TRUE(errs.empty()) << errs.front();
        const int after = fresh.settings().getInt("counter");
        // No frame has run yet, so this reads what the creation step alone left in the label.
        const std::string label = fresh.findPath(kLabel)->getComponent<qb::Text>()->text;
        const int floored = stored < 0 ? 0 : stored;
        switch (GetParam().creation) {
            case Creation::Floor:
                EXPECT_EQ(after, floored);
                EXPECT_EQ(label, "0") << "the label keeps its text until the scene starts";
                break;
            case Creation::None:
                EXPECT_EQ(after, stored);
                EXPECT_EQ(label, "0");
                break;
            case Creation::ShowThenFloor:
                EXPECT_EQ(after, floored);
                EXPECT_EQ(label, std::to_string(stored)) << "shown before the floor";
                break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FlipScene, ::testing::ValuesIn(kScenes), sceneName);

// The shipped triple board: its front carries more dimples than its three-press cycle, so
// the cycle ends before the face is done, and the small ring beyond dimples 0 to 2 keeps
// every press it took across both flips, as its reset range says.
class TripleBoard : public ::testing::Test, public FlipHarness {
protected:
    // Throws because gtest's ASSERT macros cannot be used in a constructor.
    TripleBoard() : FlipHarness(QUIBBET_CONTENT_DIR) {
        auto errs = e.openScene("Quibbet4");
        if (!errs.empty()) throw std::runtime_error(errs.front());
        run.frames(1);
    }
    void tap(const std::string& d) {
        // The 12 frames let the press reach 100, the value face() asks for before it calls a
        // dimple down.
        line("tap " + d);
        run.frames(12);
    }
    // One character for each dimple in child order: v is fully down, o is up and can be pressed, -
    // is up with its collider off. Use it between animations, since a dimple still on its way down
    // would also read as -.
    std::string face(int layer) {
        std::string out;
        for (const auto& d : children("Board/layer" + std::to_string(layer)))
            out += weight(d) == 100.0f ? 'v' : (collider(d) ? 'o' : '-');
        return out;
    }
};

TEST_F(TripleBoard, ThreePressesTurnTheBoardAndOnlyTheFirstThreeDimplesSpringBack) {
    EXPECT_EQ(face(1), "oooooo") << "six to press in front";
    EXPECT_EQ(face(2), "---");
    // Two presses outside dimples 0 to 2: they count towards the cycle, though the reset will not
    // cover them.
    tap("Board/layer1/dimple3");
    tap("Board/layer1/dimple4");
    EXPECT_NEAR(boardY("Board"), 0.0f, 1e-3);
    tap("Board/layer1/dimple0");
    // Long enough for the 0.6 s wait, the 0.2 s wind-up and the quarter second of turning, 1.05 s
    // together.
    line("seconds 1.2");
    EXPECT_NEAR(boardY("Board"), 180.0f, 1e-3) << "three presses, half the face, and the board turns";
    EXPECT_EQ(face(1), "---vvo") << "0 sprang back (and waits for the other side), 3 and 4 stay down, 5 stays live";
    EXPECT_EQ(face(2), "ooo");
    for (int i : {0, 1, 2}) tap("Board/layer2/dimple" + std::to_string(i));
    line("seconds 1.2");
    EXPECT_NEAR(boardY("Board"), 1.0f, 1e-3);
    EXPECT_EQ(face(1), "ooovvo") << "back in front: the ring keeps its two presses";
    EXPECT_EQ(face(2), "---");
    // Three presses on each side; the resets give nothing back and cost nothing.
    EXPECT_EQ(coins(), 6);
    // The next cycle: the ring's last dimple and two of the middle.
    for (const char* d : {"dimple5", "dimple1", "dimple2"}) tap(std::string("Board/layer1/") + d);
    line("seconds 1.2");
    EXPECT_NEAR(boardY("Board"), 180.0f, 1e-3);
    // Dimple 0 was not pressed in this cycle and still goes dark, since the reset takes 0 to 2 as
    // a block. Dimple 5 joins 3 and 4 outside that block.
    EXPECT_EQ(face(1), "---vvv") << "the whole ring is down for good";
}

// --- the bench: one board per controller, in a scene named "Quibbet4" --------------------

struct BenchCase {
    // Serves as the name of the board object in the bench scene too, as board() uses it.
    const char* type;
    bool sharedPop;        // plays popsound; else the hit object's own source
    bool tickFirst;        // the haptic tick comes before the press animation
    bool shortCycle;       // 3 presses a cycle and dimples 0 to 2 reset, in "Quibbet4"
};

void PrintTo(const BenchCase& c, std::ostream* os) { *os << c.type; }

// Only the first two boards shorten their cycle in a scene of this name, and only
// FootShapeController ticks before it animates.
const BenchCase kBoards[] = {
    {"VantollQuibbet", true, false, true},
    {"VantollDimpleManager", false, false, true},
    {"FlameController", false, false, false},
    {"FootShapeController", false, true, false},
    {"TurtleShapeController", false, false, false},
};

// Notes the pressed dimple's weight at each haptic request.
class WeightAtTick : public qb::RecordingHaptics {
public:
    // Must be set before the first haptic request: calling an empty std::function throws.
    std::function<float()> probe;
    std::vector<float> weights;

protected:
    void record(const qb::HapticRequest& r) override {
        // Reads the weight while the request is being made, which shows whether the animation had
        // begun by then; the base class still records the request afterwards.
        weights.push_back(probe());
        qb::RecordingHaptics::record(r);
    }
};

class FlipBench : public ::testing::TestWithParam<BenchCase>, public FlipHarness {
protected:
    FlipBench() : FlipHarness(kBench) {}
    // Only the board under test is switched on. Its creation step runs on activation and its start
    // in the frame after, the order a scene gives it.
    void SetUp() override {
        auto errs = e.openScene("Quibbet4");
        ASSERT_TRUE(errs.empty()) << errs.front();
        obj(board()).setActive(true);  // creation step now
        line("frames 1");              // scene start
    }
    std::string board() { return GetParam().type; }
    std::string dimple(int face, int i) { return board() + "/layer" + std::to_string(face) + "/dimple" + std::to_string(i); }
    std::string hitSound(const std::string& own) { return GetParam().sharedPop ? "Sounds/Pop" : own; }
    // Presses the given dimples of face 1 in one stroke, a frame for each. The last frame lets the
    // release be handled before the test goes on.
    void drag(const std::vector<int>& dimples) {
        for (std::size_t i = 0; i < dimples.size(); ++i) {
            line(std::string(i == 0 ? "pointer down " : "pointer move ") + at(dimple(1, dimples[i])));
            line("frames 1");
        }
        line("pointer up");
        line("frames 1");
    }
};

TEST_P(FlipBench, HoldingOnADimplePressesItOnceAndSoundsWhatLiesBehind) {
    // Ten frames on one spot, yet one coin and one tick: the disabled collider ends the pressing,
    // while the ray goes on hitting what is behind.
    line("hold " + dimple(1, 0) + " 10");
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(haptics().size(), 1u);
    EXPECT_FALSE(collider(dimple(1, 0)));
    // Frame 1 hits the dimple; the other nine reach the backdrop through its disabled collider.
    if (GetParam().sharedPop) {
        // The shared source is started for the dimple once and for the backdrop nine times.
        EXPECT_EQ(starts("Sounds/Pop"), 10);
    } else {
        EXPECT_EQ(starts(dimple(1, 0)), 1);
        EXPECT_EQ(starts("Backdrop"), 9);
    }
    line("frames 12");
    EXPECT_EQ(weight(dimple(1, 0)), 100.0f);
}

TEST_P(FlipBench, AHitOnAnythingElseOnlySounds) {
    line("pointer down 10 10");  // the corner: the backdrop only
    line("frames 3");
    line("pointer up");
    line("frames 1");
    // One start for each of the three held frames, from the shared pop or the backdrop's own
    // source.
    EXPECT_EQ(starts(hitSound("Backdrop")), 3);
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(haptics().empty());
    EXPECT_EQ(count("blend run"), 0);
}

TEST_P(FlipBench, ADimpleWithoutASoundOfItsOwnIsPressedAllTheSame) {
    // A bare dimple in front of dimple 3, on face 1: tagged, skinned, a collider, no sound.
    auto bare = qb::GameObject::create("bare");
    // The tag is what makes the object count as a dimple; the missing AudioSource is the point of
    // the test.
    bare->setTag("hit");
    bare->addComponent<qb::SkinnedMeshRenderer>();
    bare->addComponent<qb::BoxCollider>().size = {1.2f, 1.2f, 0.5f};
    obj(board() + "/layer1").addChild(bare);
    // One unit in front of dimple 3, so the ray meets the bare one first and dimple 3 stays
    // silent.
    bare->transform().setLocalPosition(obj(dimple(1, 3)).transform().localPosition() + glm::vec3(0, 0, 1));
    line("hold " + board() + "/layer1/bare 1");
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(haptics().size(), 1u);
    // The weight is 1 in the frame of the press and 1 + 9 = 10 in the next.
    EXPECT_EQ(weight(board() + "/layer1/bare"), 10.0f) << "two frames: the press and the release";
    EXPECT_EQ(starts(dimple(1, 3)), 0);
    EXPECT_EQ(starts("Sounds/Pop"), GetParam().sharedPop ? 1 : 0);
}

TEST_P(FlipBench, HapticTickComesBeforeOrAfterThePressAnimationStarts) {
    auto probe = std::make_unique<WeightAtTick>();
    // The engine takes over the object below, so this plain pointer is kept for reading the
    // weights and is valid only while the engine holds it.
    WeightAtTick* p = probe.get();
    p->probe = [this] { return weight(dimple(1, 2)); };
    e.setHaptics(std::move(probe));
    line("hold " + dimple(1, 2) + " 1");
    ASSERT_EQ(p->weights.size(), 1u);
    // A press sets the weight to 1 in its first frame, so 0 means the tick came before the
    // animation and 1 that it came after.
    EXPECT_EQ(p->weights[0], GetParam().tickFirst ? 0.0f : 1.0f);
}

TEST_P(FlipBench, ShortCycleInQuibbet4CountsThreeAndResetsDimplesZeroToTwo) {
    // Starts with dimple 3, outside the short reset range, and leaves out dimple 0, inside it, so
    // the range and the presses can be told apart.
    drag({3, 2, 1});
    line("seconds 1.2");
    EXPECT_EQ(coins(), 3);
    if (GetParam().shortCycle) {
        EXPECT_NEAR(boardY(board()), 180.0f, 1e-3) << "three presses make the cycle";
        // The reset covers dimples 0 to 2, whichever were pressed: dimple 0 goes dark unpressed
        // and dimple 3 stays down.
        EXPECT_FALSE(collider(dimple(1, 0)));
        EXPECT_EQ(weight(dimple(1, 3)), 100.0f);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(collider(dimple(2, i))) << i;
        EXPECT_FALSE(collider(dimple(2, 3)));
    } else {
        EXPECT_NEAR(boardY(board()), 0.0f, 1e-3) << "the cycle is totalcounter's four";
        EXPECT_TRUE(collider(dimple(1, 0)));
        // The fourth press completes the cycle of these controllers, and the reset then covers all
        // four dimples.
        drag({0});
        line("seconds 1.2");
        EXPECT_NEAR(boardY(board()), 180.0f, 1e-3);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(weight(dimple(1, i)), 0.0f) << i;
            EXPECT_TRUE(collider(dimple(2, i))) << i;
        }
    }
}

TEST_P(FlipBench, ACycleEndingOutsideBothFacesLeavesTheBoardStill) {
    // Without its tag the face in front is no longer known as one, so the end of the cycle finds
    // nothing to flip.
    obj(board() + "/layer1").setTag("Untagged");
    // A full cycle for either kind of controller: a shorter drag would leave the board still for
    // the wrong reason.
    drag(GetParam().shortCycle ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 1, 2, 3});
    // Longer than a whole flip of about 1.05 s, so a turn that did start would show.
    line("seconds 1.5");
    EXPECT_NEAR(boardY(board()), 0.0f, 1e-3);
    EXPECT_EQ(count("fullrotate"), 0);
    EXPECT_EQ(starts("Sounds/Flip"), 0);
    EXPECT_FALSE(collider(dimple(2, 0)));
    // No flip means no reset: the pressed dimple stays down and the other face stays dark.
    EXPECT_EQ(weight(dimple(1, 0)), 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Controllers, FlipBench, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<BenchCase>& i) { return std::string(i.param.type); });

// --- content contracts ---------------------------------------------------------------------

std::vector<std::string> contractProblems(const std::string& scene, const std::function<void(qb::Scene&)>& breakIt) {
    // Builds the scene without opening it, changes it through breakIt and returns what the
    // contracts report. Errors from the build come back the same way, so a scene that fails to
    // build cannot pass for one without problems.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::Content& c = e.content();
    qb::BuildResult r = c.build(c.read(scene, c.scenePath(scene)), c.buildIndexOf(scene));
    if (!r.ok()) return r.errors;
    breakIt(*r.scene);
    return c.checkContracts(*r.scene);
}

// Throws on a wrong path, so a mistyped case fails loudly and is not taken for a contract that
// found nothing.
qb::GameObject& at(qb::Scene& s, const std::string& path) {
    qb::GameObject* o = s.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

TEST(FlipContract, NamesEveryBreachWithItsControllerFieldAndObject) {
    struct Case {
        const char* scene;
        std::function<void(qb::Scene&)> breakIt;
        const char* expected;  // "" for a scene that must pass
    };
    // Each case makes one change to a freshly built scene. In Turtle, detaching dimple5 leaves 5
    // of 6 dimples on the face, while detaching press0 leaves 5 counted presses for 6 dimples: two
    // different messages for two similar losses.
    const Case cases[] = {
        {"Flame", [](qb::Scene&) {}, ""},
        {"Flame", [](qb::Scene& s) { at(s, "Flame/layer1").setTag("Untagged"); },
         "FlameController.Layer: 'Flame/layer1' must be tagged \"vantolldimple1\""},
        {"Foot", [](qb::Scene& s) { at(s, "Foot/layer2/dimple4").setTag("Untagged"); },
         "FootShapeController.Layer2: dimple 'Foot/layer2/dimple4' must be tagged \"hit\""},
        {"Turtle", [](qb::Scene& s) { at(s, "Turtle/layer2/dimple5").detach(); },
         "TurtleShapeController.Layer2: 'Turtle/layer2' holds 5 dimples but the reset covers 6"},
        {"Turtle", [](qb::Scene& s) { at(s, "Turtle/totalcounter/press0").detach(); },
         "TurtleShapeController.totalcounter: 'Turtle/totalcounter' has 5 children but face 1 has 6 dimples"},
        {"Flame", [](qb::Scene& s) { at(s, "Flame/base").addComponent<qb::BoxCollider>(); },
         "the ray can hit 'Flame/base' but 'Flame/base' has no sound source"},
        {"Quibbet3", [](qb::Scene& s) { at(s, "Defalt/layer1/c2").getComponent<qb::SkinnedMeshRenderer>()->mesh = nullptr; },
         "VantollDimpleManager.Layer: dimple 'Defalt/layer1/c2' needs a skinned mesh"},
        // In "Quibbet4" the cycle is 3 presses whatever totalcounter holds, but one child is still needed.
        {"Quibbet4", [](qb::Scene& s) { at(s, "Board/totalcounter/press0").detach(); }, ""},
        {"Quibbet4", [](qb::Scene& s) {
             // totalcounter holds three children here. The case above takes one and passes; only
             // with the last one gone does the contract object.
             for (int i = 0; i < 3; ++i) at(s, "Board/totalcounter/press" + std::to_string(i)).detach();
         },
         "VantollQuibbet.totalcounter: 'Board/totalcounter' has no child"},
        {"Quibbet4", [](qb::Scene& s) { at(s, "Board/layer2/dimple2").detach(); },
         "VantollQuibbet.Layer2: 'Board/layer2' holds 2 dimples but the reset covers 3"},
        // Quibbet2's hidden shape is checked too.
        {"Quibbet2", [](qb::Scene& s) { at(s, "shape02/layer1/d1").getComponent<qb::BoxCollider>()->setEnabled(false); }, ""},
        {"Quibbet2", [](qb::Scene& s) { at(s, "shape02/layer1").detach(); },
         "Quibbet2: shape02: VantollQuibbet.Layer: must name the face object"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = contractProblems(c.scene, c.breakIt);
        std::string all;
        for (auto& p : problems) all += p + "\n";
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(problems.empty()) << c.scene << ":\n" << all;
        } else {
            // One change may cause several problems, so the expected text need only be among them;
            // a scene that should pass must have none.
            EXPECT_NE(all.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << all;
        }
    }
}

using qbtest::ProgramRun;
ProgramRun quibbet(const std::string& args) { return qbtest::runQuibbet(args); }

TEST(FlipCheck, CheckCommandPassesTheContentAndRejectsABoardWithoutACycle) {
    // The unchanged content has to pass first, so that the failure further down can be put down to
    // the edit.
    const ProgramRun good = quibbet(std::string("--check --content ") + QUIBBET_CONTENT_DIR);
    EXPECT_EQ(good.code, 0) << good.output;

    // The process id keeps test programs that run side by side out of each other's folders.
    const fs::path dir = fs::temp_directory_path() / ("quibbet-flip-check-" + std::to_string(::getpid()));
    // Clears a leftover folder of the same name, because copying onto existing files would fail.
    fs::remove_all(dir);
    fs::copy(QUIBBET_CONTENT_DIR, dir, fs::copy_options::recursive);
    const fs::path scene = dir / "scenes" / "Flame.json";
    nlohmann::json j;
    {
        // The inner block closes the file before it is written again below.
        std::ifstream in(scene);
        j = nlohmann::json::parse(in);
    }
    bool emptied = false;
    for (auto& child : j["objects"])
        if (child.value("name", "") == "Flame")
            for (auto& part : child["children"])
                if (part.value("name", "") == "totalcounter") {
                    // part is a reference into j, so the change is in the document that gets
                    // written back.
                    part["children"] = nlohmann::json::array();
                    emptied = true;
                }
    // If the object was not found the copy would be unchanged, and the check below would be
    // testing nothing.
    ASSERT_TRUE(emptied);
    // The temporary stream is flushed and closed at the end of this statement, before the program
    // reads the file.
    std::ofstream(scene) << j.dump(2);

    const ProgramRun bad = quibbet("--check --content " + dir.string());
    // Removed before the expectations, so a failing one leaves no folder behind.
    fs::remove_all(dir);
    EXPECT_NE(bad.code, 0);
    // The message leads from the file through the scene and the board object to the controller's
    // field.
    EXPECT_NE(bad.output.find("Flame.json: Flame: Flame: FlameController.totalcounter: 'Flame/totalcounter' has no child"),
              std::string::npos)
        << bad.output;
}

}  // namespace
