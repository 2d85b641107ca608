// Input of one frame: the pointer button, the press input, touches with their phases, and
// whether the pointer is over the UI (plus the button clicks it leads to).
//
// Each case is a script of raw events per frame and what the snapshot of that frame must show.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "quibbet/Registry.h"
#include "quibbet/Input.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace {

// "D" / "U" press and release the mouse button, "M@x,y" moves the mouse, "b1@x,y" / "m1@x,y"
// begin and move finger 1, "e1" / "c1" end and cancel it.
void feed(qb::InputSystem& in, const std::string& events) {
    // Tokens are split on whitespace and queued in the order written, so "M@10,20 D" moves the
    // mouse before it presses. Nothing shows in a snapshot until the caller runs beginFrame().
    std::istringstream ss(events);
    std::string tok;
    while (ss >> tok) {
        glm::vec2 p{0.0f};
        const auto atPos = tok.find('@');
        // A token without '@', such as "U" or "e1", keeps p at 0,0, and the calls made for those
        // tokens take no position. For "b1@100,200" the text after '@' is cut at the comma into
        // 100 and 200.
        if (atPos != std::string::npos) {
            const std::string xy = tok.substr(atPos + 1);
            p = {std::stof(xy.substr(0, xy.find(','))), std::stof(xy.substr(xy.find(',') + 1))};
        }
        // std::stoi stops at the first character that is no digit, so "b1@5,5" gives id 1. In
        // "M@1,1" the second character is '@' and the id stays 0, which the mouse calls don't use.
        // The cast matters because std::isdigit is undefined for negative char values.
        const int id = tok.size() > 1 && std::isdigit(static_cast<unsigned char>(tok[1])) ? std::stoi(tok.substr(1)) : 0;
        switch (tok[0]) {
            case 'D': in.mouseButton(true); break;
            case 'U': in.mouseButton(false); break;
            case 'M': in.mouseMove(p); break;
            case 'b': in.touchBegin(id, p); break;
            case 'm': in.touchMove(id, p); break;
            case 'e': in.touchEnd(id); break;
            case 'c': in.touchCancel(id); break;
            // FAIL() returns from feed() only: the rest of this script is dropped, while run()
            // still steps and checks the frame.
            default: FAIL() << "bad token " << tok;
        }
    }
}

// The stream prints 10.0f as "10", which is what the scripts spell out; std::to_string would give
// "10.000000".
std::string xy(glm::vec2 p) {
    std::ostringstream ss;
    ss << p.x << "," << p.y;
    return ss.str();
}

// "dh-" style: went down, held, went up.
std::string pointer(const qb::InputSnapshot& s) {
    // Each flag has its own column, so a frame can show several at once: "dh-" for the frame of
    // the press, already held, and "--u" for the release, no longer held.
    return std::string(s.pointerDown ? "d" : "-") + (s.pointerHeld ? "h" : "-") + (s.pointerUp ? "u" : "-");
}

// "1 began 10,10; 2 moved 5,5"
std::string touches(const qb::InputSnapshot& s) {
    // Touches are joined in snapshot order, so the comparison in run() also fixes that order, not
    // just which fingers are present.
    std::string out;
    for (const qb::Touch& t : s.touches)
        out += (out.empty() ? "" : "; ") + std::to_string(t.fingerId) + " " + qb::touchPhaseName(t.phase) + " " + xy(t.position);
    return out;
}

// One row of a script. Only position may be left unchecked with ""; an empty touches string is a
// real expectation, that the frame has no touches at all.
struct Frame {
    const char* events;   // queued before the frame
    const char* pointer;  // "dh-"
    const char* touches;  // as touches() prints them
    const char* position; // "" when it does not matter
};

// One InputSystem lives through all the frames of a script, so a held button, a finger that is
// down and events still waiting carry over from row to row. Calling run() again starts from a
// fresh state.
void run(const std::vector<Frame>& frames) {
    qb::InputSystem in;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1) + " after \"" + frames[i].events + "\"");
        feed(in, frames[i].events);
        // Must follow feed(): this call turns queued events into the frame's snapshot. It need not
        // use them all. After "D U" the first call shows the press, and the second shows the
        // release although nothing new was fed.
        in.beginFrame();
        const qb::InputSnapshot& s = in.snapshot();
        EXPECT_EQ(pointer(s), frames[i].pointer);
        EXPECT_EQ(touches(s), frames[i].touches);
        // The press input follows a click or a tap exactly like the pointer button.
        EXPECT_EQ(s.pressDown, s.pointerDown);
        EXPECT_EQ(s.pressUp, s.pointerUp);
        // Tests for an empty string, not for null: every row has to supply a position, even if
        // only "".
        if (*frames[i].position) {
            EXPECT_EQ(xy(s.pointerPosition), frames[i].position);
        }
    }
}

// A press and its release never share a frame, or game code that polls once per frame could miss
// the held state. "D U D" therefore spreads over three frames, down, up, down, and a fourth with
// no events shows "-h-". Events behind a waiting release keep their place, so in "M@1,1 D U M@9,9"
// the pointer stays at 1,1 for the first frame.
TEST(EngineInput, ThePointerButtonWentDownIsHeldWentUpInTheRightFrames) {
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"press, hold, release",
         {{"M@10,20 D", "dh-", "", "10,20"}, {"", "-h-", "", ""}, {"M@30,40", "-h-", "", "30,40"}, {"U", "--u", "", "30,40"},
          {"", "---", "", ""}}},
        {"down and up between two frames are seen in two frames", {{"D U", "dh-", "", ""}, {"", "--u", "", ""}, {"", "---", "", ""}}},
        {"down, up, down between two frames", {{"D U D", "dh-", "", ""}, {"", "--u", "", ""}, {"", "dh-", "", ""}, {"", "-h-", "", ""}}},
        {"a move queued after a waiting release waits with it",
         {{"M@1,1 D U M@9,9", "dh-", "", "1,1"}, {"", "--u", "", "9,9"}}},
        {"a second press while held changes nothing", {{"D", "dh-", "", ""}, {"D", "-h-", "", ""}, {"U", "--u", "", ""}}},
        {"a release without a press", {{"U", "---", "", ""}, {"", "---", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.frames);  // a mouse never creates touches: every frame expects none
    }
}

// A begin and a move merge into one "began" at the newer position, but an end waits for the next
// frame. An id reused at once waits as well: "e1 b1@30,30" shows finger 1 ended at 10,10, then
// began at 30,30 a frame later, so one frame never lists the same id twice. When the first finger
// lifts, the second does not take over the pointer: its moves show as touches while the pointer
// stays "---".
TEST(EngineInput, TouchesHaveTheirPhasesStableIdsAndTheFirstDrivesThePointer) {
    struct Case {
        const char* what;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"one finger through its phases",
         {{"b1@100,100", "dh-", "1 began 100,100", "100,100"},
          {"", "-h-", "1 stationary 100,100", ""},
          {"m1@120,100", "-h-", "1 moved 120,100", "120,100"},
          {"", "-h-", "1 stationary 120,100", ""},
          {"e1", "--u", "1 ended 120,100", "120,100"},
          {"", "---", "", ""}}},
        {"a cancelled finger", {{"b1@5,5", "dh-", "1 began 5,5", ""}, {"c1", "--u", "1 cancelled 5,5", ""}, {"", "---", "", ""}}},
        {"begin and end queued between two frames",
         {{"b1@5,5 e1", "dh-", "1 began 5,5", ""}, {"", "--u", "1 ended 5,5", ""}, {"", "---", "", ""}}},
        {"begin and move in one frame", {{"b1@5,5 m1@7,7", "dh-", "1 began 7,7", "7,7"}, {"", "-h-", "1 stationary 7,7", ""}}},
        {"two fingers: ids kept, the first drives the pointer",
         {{"b1@10,10", "dh-", "1 began 10,10", "10,10"},
          {"b2@50,50", "-h-", "1 stationary 10,10; 2 began 50,50", "10,10"},
          {"m2@60,60", "-h-", "1 stationary 10,10; 2 moved 60,60", "10,10"},
          {"e1", "--u", "1 ended 10,10; 2 stationary 60,60", "10,10"},
          {"m2@70,70", "---", "2 moved 70,70", ""},
          {"e2", "---", "2 ended 70,70", ""},
          {"", "---", "", ""}}},
        {"two fingers beginning in one frame",
         {{"b3@1,1 b4@2,2", "dh-", "3 began 1,1; 4 began 2,2", "1,1"}, {"e3 e4", "--u", "3 ended 1,1; 4 ended 2,2", ""}, {"", "---", "", ""}}},
        {"an id used again right after its end",
         {{"b1@10,10", "dh-", "1 began 10,10", ""},
          {"e1 b1@30,30", "--u", "1 ended 10,10", "10,10"},
          {"", "dh-", "1 began 30,30", "30,30"},
          {"", "-h-", "1 stationary 30,30", ""}}},
        {"a move after the end is dropped", {{"b1@1,1", "dh-", "1 began 1,1", ""}, {"e1 m1@5,5", "--u", "1 ended 1,1", ""}, {"", "---", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.frames);
    }
}

// touchKnown() answers for the events queued so far, not for the last snapshot: it turns true
// right after touchBegin() and false right after touchEnd(), both before beginFrame() has run.
TEST(EngineInput, TouchKnownFollowsTheQueue) {
    qb::InputSystem in;
    EXPECT_FALSE(in.touchKnown(1));
    in.touchBegin(1, {0, 0});
    EXPECT_TRUE(in.touchKnown(1));
    in.beginFrame();
    EXPECT_TRUE(in.touchKnown(1));
    in.touchEnd(1);
    EXPECT_FALSE(in.touchKnown(1));
    in.beginFrame();
    EXPECT_FALSE(in.touchKnown(1));
    // The begin and the end each had a frame of their own, so nothing is left waiting.
    EXPECT_FALSE(in.pending());
}

// --- through the engine: the UI under the pointer, and button clicks ------------------------

std::vector<std::string> gInputEvents;

// Logs each call with its frame number, so a test can check both the order of a click and the
// update and that they fall in the same frame.
class InputReceiver : public qb::Component {
public:
    void Update() override { gInputEvents.push_back("Update@" + std::to_string(qb::engine().frameCount())); }
    void Hit() { gInputEvents.push_back("Hit@" + std::to_string(qb::engine().frameCount())); }
};

}  // namespace

// No test calls Hit() directly. A click in the InputUi scene has to reach it through the operation
// registered here.
QB_REGISTER(InputReceiver) { t.op("Hit", &InputReceiver::Hit); }

namespace {

qb::EngineOptions uiOptions() {
    qb::EngineOptions o{QUIBBET_TEST_DIR "/fixtures/engine_input", "", true};
    o.screen = {1080, 1920};  // the canvas reference size: canvas units are pixels
    return o;
}

class EngineInputUi : public ::testing::Test {
public:
    // The log is a global and outlives the fixture, so it is emptied here, while the engine is a
    // member and is new for each test.
    void SetUp() override {
        gInputEvents.clear();
        ASSERT_TRUE(e.openScene("InputUi").empty());
    }
    // The move is only queued, so a whole step has to run before pointerOverUI can answer for p.
    bool overUiAt(glm::vec2 p) {
        e.inputSystem().mouseMove(p);
        e.step(1.0f / 60.0f);
        return e.input().pointerOverUI;
    }
    qb::Engine e{uiOptions()};
};

// The panel's points show that the edge counts as inside: its centre is 540,960, its corner
// 640,1060 is still over it, and 641 is one pixel too far right.
TEST_F(EngineInputUi, PointerOverUiOnlyOverALiveRaycastTarget) {
    struct Case {
        const char* what;
        std::function<void(qb::Engine&)> change;
        glm::vec2 point;
        bool over;
    };
    auto none = [](qb::Engine&) {};
    const Case cases[] = {
        {"the panel's centre", none, {540, 960}, true},
        {"the panel's corner", none, {640, 1060}, true},
        {"just right of the panel", none, {641, 960}, false},
        {"an image that is no raycast target", none, {50, 50}, false},
        {"a button's image", none, {540, 1728}, true},
        {"the panel's image disabled", [](qb::Engine& e) { e.findPath("Canvas/Panel")->getComponent<qb::Image>()->setEnabled(false); },
         {540, 960}, false},
        {"the panel inactive", [](qb::Engine& e) { e.findPath("Canvas/Panel")->setActive(false); }, {540, 960}, false},
        {"the canvas inactive", [](qb::Engine& e) { e.findPath("Canvas")->setActive(false); }, {540, 960}, false},
        {"the canvas component disabled", [](qb::Engine& e) { e.findPath("Canvas")->getComponent<qb::Canvas>()->setEnabled(false); },
         {540, 960}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened for each case, since the changes disable or deactivate objects and would
        // otherwise carry into the next case.
        ASSERT_TRUE(e.openScene("InputUi").empty());
        c.change(e);
        EXPECT_EQ(overUiAt(c.point), c.over);
    }
    // A finger drives the pointer position too.
    ASSERT_TRUE(e.openScene("InputUi").empty());
    // The mouse is put elsewhere first, so only the finger can bring the pointer to the panel's
    // centre.
    e.inputSystem().mouseMove({10, 1900});
    e.inputSystem().touchBegin(7, {540, 960});
    e.step(1.0f / 60.0f);
    EXPECT_TRUE(e.input().pointerOverUI);
}

TEST_F(EngineInputUi, AButtonClicksWhenPressedAndReleasedOverItBeforeThePerFrameSteps) {
    struct Case {
        const char* what;
        glm::vec2 down, up;
        bool clicks;
    };
    const Case cases[] = {
        {"down and up over the button", {540, 1728}, {600, 1700}, true},
        {"released elsewhere", {540, 1728}, {540, 960}, false},
        {"pressed elsewhere", {540, 960}, {540, 1728}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(e.openScene("InputUi").empty());
        qb::InputSystem& in = e.inputSystem();
        in.mouseMove(c.down);
        in.mouseButton(true);
        // The press gets a step of its own, so the release below is the only button change in the
        // step being checked.
        e.step(1.0f / 60.0f);
        in.mouseMove(c.up);
        in.mouseButton(false);
        // Drops what the step of the press logged; the lists below describe the frame of the
        // release alone.
        gInputEvents.clear();
        e.step(1.0f / 60.0f);
        const std::string f = std::to_string(e.frameCount());
        if (c.clicks) {
            // Vector equality checks the order too: the click handler runs before Update, and once
            // only.
            EXPECT_EQ(gInputEvents, (std::vector<std::string>{"Hit@" + f, "Update@" + f}));
        } else {
            EXPECT_EQ(gInputEvents, std::vector<std::string>{"Update@" + f});
        }
    }
}

}  // namespace
