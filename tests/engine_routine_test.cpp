// Timed routines, repeating invocations and the order of the steps inside one frame.
//
// Every probe writes "what@frame" to one event list, so each case states the frame in which
// something must happen and, where it matters, what it must happen after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"

namespace {

// Drives an engine in fixed steps and checks in which frame, and often in which order, things run.
// Probe components and small coroutines append to gEvents through note(), and the tests compare
// that list with strings built by at() or written out in full. One fixture opens a scene of
// RoutineHost components for waits, stops, handles and invocations; the other leaves opening to
// its tests, so creation steps can be recorded too. The list and the probe hook are globals that
// outlive a test, so the fixtures reset them.
constexpr float kDt = 1.0f / 60.0f;

// Shared by all tests in this file and appended to in the order things happen, so a position in it
// is evidence of order. Clear it before the part a test wants to compare.
std::vector<std::string> gEvents;

// Stamps the entry with the current engine's frame count. The count has already moved on when a
// frame's steps run: after opening a scene at 0, the first step writes entries ending in "@1".
void note(const std::string& what) { gEvents.push_back(what + "@" + std::to_string(qb::engine().frameCount())); }

// Must build the same format as note(), or no expectation can match.
std::string at(const std::string& what, std::uint64_t frame) { return what + "@" + std::to_string(frame); }

// Matches by prefix, so the caller decides how strict it is: "a@" counts the events named exactly
// "a", while "Host tick" counts that event in whatever frame it fell.
int countOf(const std::string& prefix) {
    return static_cast<int>(std::count_if(gEvents.begin(), gEvents.end(), [&](const std::string& s) {
        return s.compare(0, prefix.size(), prefix) == 0;
    }));
}

bool seen(const std::string& what) {
    // Searching backwards from position 0 tests the start of the string alone, and the added "@"
    // demands the whole name: "w end" does not match "w ending@5".
    return std::any_of(gEvents.begin(), gEvents.end(), [&](const std::string& s) { return s.rfind(what + "@", 0) == 0; });
}

// --- components --------------------------------------------------------------------------

class RoutineHost : public qb::Component {
public:
    qb::ObjectRef target;  // left empty by the scene on purpose
    std::function<void(RoutineHost&)> onUpdate;
    // ticks counts up from 0, so the default of -1 is not reached and the invocation goes on until
    // something else cancels it.
    int cancelAfterTicks = -1;
    int ticks = 0;
    void Update() override {
        if (onUpdate) onUpdate(*this);
    }
    void Tick() {
        ++ticks;
        // Uses the object's own name, not its path, so the host at "Parent/Child" writes "Child
        // tick".
        note(gameObject().name() + " tick");
        // Runs inside the invoked operation itself, after the note, so the cancelling tick is
        // still counted.
        if (ticks == cancelAfterTicks) CancelInvoke();
    }
    void Spawn();
};

// Writes every lifecycle step under its label, so a scene with several probes yields one readable
// sequence. Several probes can sit on the same object, which is why the label and not the object
// name identifies them.
class FrameProbe : public qb::Component {
public:
    std::string label;
    // One hook for all probes: it is called from the per-frame step of each, so a hook meant for
    // one must check the label.
    static std::function<void(FrameProbe&)> updateHook;
    void Awake() override { note(label + " Awake"); }
    void OnEnable() override { note(label + " OnEnable"); }
    void Start() override { note(label + " Start"); }
    void Update() override {
        note(label + " Update");
        // Called after the probe's own note, so whatever the hook causes at once appears behind
        // "Update" in the list.
        if (updateHook) updateHook(*this);
    }
    void OnDisable() override { note(label + " OnDisable"); }
    void OnDestroy() override { note(label + " OnDestroy"); }
    void Ping() { note(label + " Ping"); }
};
std::function<void(FrameProbe&)> FrameProbe::updateHook;

// Its per-frame step comes from its base.
class InheritedStepProbe : public FrameProbe {};

// No per-frame step; its scene-start step wakes an object.
class StartOnlyProbe : public qb::Component {
public:
    std::string wakes;
    void Start() override {
        note("StartOnly Start");
        // The path is looked up when the step runs, and a path that finds nothing is ignored.
        // setActive() runs the woken object's creation steps within this call, so their notes
        // follow directly.
        if (auto* o = qb::engine().findPath(wakes)) o->setActive(true);
    }
};

// --- routines (free functions: their parameters live in the coroutine frame) ---------------

qb::Routine waitThenNote(float seconds, std::string what) {
    // Written inside the StartCoroutine() call, since a routine runs up to its first wait before
    // that call returns.
    note(what + " begin");
    co_await qb::WaitForSeconds(seconds);
    note(what + " end");
}

// The first note falls in the starting call and one more follows per frame: steps = 2 gives "r 0"
// at once, then "r 1" and "r 2" in the next two frames.
qb::Routine frameByFrame(std::string what, int steps) {
    note(what + " 0");
    for (int i = 1; i <= steps; ++i) {
        co_await qb::nextFrame();
        note(what + " " + std::to_string(i));
    }
}

// Waits before it notes, so the number of notes equals the number of frames it has lived through;
// the tests count on that. It has no end of its own and runs until it is stopped or its owner
// goes.
qb::Routine ticker(std::string what) {
    for (;;) {
        co_await qb::nextFrame();
        note(what);
    }
}

// The wait is taken by reference, and a reference parameter does not copy its object into the
// coroutine frame. The object must therefore outlive the routine; the callers pass statics.
qb::Routine sharedWaits(const qb::WaitForSeconds& wait, std::string what, int times) {
    for (int i = 0; i < times; ++i) {
        co_await wait;
        note(what);
    }
}

qb::Routine awaitRoutine(qb::RoutineHandle other, std::string what) {
    note(what + " waits");
    co_await other;
    note(what + " done");
}

// Takes a pointer to the handle because the handle does not exist yet when the routine is created.
// The first step runs before StartCoroutine() returns and the caller's variable is assigned, so
// *self may be read only after the first wait.
qb::Routine stopsItselfByHandle(RoutineHost* host, const qb::RoutineHandle* self) {
    note("self one");
    co_await qb::nextFrame();
    note("self two");
    host->StopCoroutine(*self);
    note("self rest of step");
    co_await qb::nextFrame();
    note("self never");
}

// Stops everything while its own StartCoroutine() call is still under way, so the handle that call
// returns is already dead.
qb::Routine stopsAllInFirstStep(RoutineHost* host) {
    note("all one");
    host->StopAllCoroutines();
    co_await qb::nextFrame();
    note("all never");
}

// zeroWait chooses between two waits that have to behave alike: a wait of 0 seconds also lasts
// until the next frame and does not resume in the same one.
qb::Routine child(std::string what, bool zeroWait) {
    note(what + " 1");
    if (zeroWait) co_await qb::WaitForSeconds(0.0f);
    else co_await qb::nextFrame();
    note(what + " 2");
    co_await qb::nextFrame();
    note(what + " 3");
}

qb::Routine spawner(RoutineHost* host, bool zeroWait) {
    // This wait moves the start of the child into a frame's routine pass, so the new routine is
    // added while others are being stepped.
    co_await qb::nextFrame();
    note("spawner");
    // The child's first step runs inside this call, which puts "child 1" between "spawner" and
    // "spawner after".
    host->StartCoroutine(child("child", zeroWait));
    note("spawner after");
}

// Defined down here because it needs child(), which is declared after the class.
void RoutineHost::Spawn() { StartCoroutine(child("spawned", false)); }

qb::Routine touchesEmpty(RoutineHost* host, bool inFirstStep) {
    if (!inFirstStep) co_await qb::nextFrame();
    // The scene leaves target empty, so the routine ends on this line: neither this note nor the
    // one below is written. inFirstStep decides whether that happens inside StartCoroutine() or
    // later during a frame.
    note("touch " + host->target->name());
    co_await qb::nextFrame();
    note("empty never");
}

// Throws after a wait, so the exception arises while the engine steps a frame and not in the call
// that started the routine.
qb::Routine failsPlainly() {
    co_await qb::nextFrame();
    throw std::runtime_error("boom");
}

}  // namespace

QB_REGISTER(RoutineHost) {
    t.field("target", &RoutineHost::target);
    // InvokeRepeating() finds its operation by these strings, so they must agree with the names
    // the tests pass. The field name "target" likewise turns up in the expected log line.
    t.op("Tick", &RoutineHost::Tick).op("Spawn", &RoutineHost::Spawn);
}
QB_REGISTER(FrameProbe) {
    t.field("label", &FrameProbe::label);
    t.op("Ping", &FrameProbe::Ping);
}
// Nothing of its own to list, but the entry is needed: a test looks the type up in the registry
// and asks whether it has a per-frame step.
QB_REGISTER(InheritedStepProbe) {}
QB_REGISTER(StartOnlyProbe) {}

namespace {

// The members are public because the lambdas in a case table reach them through an EngineRoutine&,
// and C++ refuses a derived test class protected access through a reference to its base.
class EngineRoutine : public ::testing::Test {
public:
    void SetUp() override {
        gEvents.clear();
        open();
    }
    // Opening a scene replaces its objects, so the three raw pointers must be fetched again each
    // time. Tests that need a fresh scene per case call this inside their loop; a pointer kept
    // from before would dangle.
    void open() {
        ASSERT_TRUE(e.openScene("Routines").empty());
        host = comp("Host");
        other = comp("Other");
        kid = comp("Parent/Child");
        ASSERT_TRUE(host && other && kid);
    }
    // Null if the path finds no object or the object has no RoutineHost; open() relies on this to
    // notice a scene that does not fit.
    RoutineHost* comp(const std::string& path) {
        qb::GameObject* o = e.findPath(path);
        return o ? o->getComponent<RoutineHost>() : nullptr;
    }
    void frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) e.step(dt);
    }
    std::uint64_t frame() const { return e.frameCount(); }

    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_routine", "", true}};
    RoutineHost* host = nullptr;
    RoutineHost* other = nullptr;
    RoutineHost* kid = nullptr;
};

// The expected count is the number of whole frames that cover the wait, and at least one: 0.1 s at
// 60 fps is 6 frames, at 30 fps 3, and both 0.01 s and 0 s take 1. It is the same whether the
// routine starts between frames or in a per-frame step, because the starting frame does not count.
TEST_F(EngineRoutine, WaitForSecondsResumesInTheFrameItsTimeIsUp) {
    struct Case {
        float seconds;
        float dt;
        int frames;
        bool fromUpdate;
    };
    const Case cases[] = {
        {0.1f, kDt, 6, false},       {0.1f, kDt, 6, true},        {0.6f, kDt, 36, false},
        {0.6f, kDt, 36, true},       {1.0f, kDt, 60, false},      {0.05f, kDt, 3, true},
        {0.01f, kDt, 1, false},      {0.0f, kDt, 1, false},       {0.1f, 1.0f / 30.0f, 3, true},
        {1.0f, 1.0f / 30.0f, 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(1.0f / c.dt) + " fps" +
                     (c.fromUpdate ? ", started in a per-frame step" : ", started between frames"));
        gEvents.clear();
        frames(7, c.dt);  // well away from time zero
        std::uint64_t start = 0;
        if (c.fromUpdate) {
            bool started = false;
            host->onUpdate = [&](RoutineHost& h) {
                if (started) return;
                started = true;
                // Read inside the step, where the count already shows the running frame.
                start = frame();
                h.StartCoroutine(waitThenNote(c.seconds, "w"));
            };
            frames(1, c.dt);
            // The hook refers to locals of this block, so it has to go before they do.
            host->onUpdate = nullptr;
        } else {
            start = frame();
            host->StartCoroutine(waitThenNote(c.seconds, "w"));
        }
        // The first step ran inside the start call.
        ASSERT_EQ(gEvents, std::vector<std::string>{at("w begin", start)});
        // All frames but the last, which is none at all when the case expects 1; the frame after
        // these must be the one that resumes.
        frames(c.frames - 1, c.dt);
        EXPECT_FALSE(seen("w end")) << "resumed a frame early";
        frames(1, c.dt);
        // For the first case the routine starts at frame 7 and waits 6 frames, so the last event
        // is "w end@13".
        EXPECT_EQ(gEvents.back(), at("w end", start + static_cast<std::uint64_t>(c.frames)));
    }
}

TEST_F(EngineRoutine, NextFrameResumesAfterTheNextFramesPerFrameSteps) {
    host->onUpdate = [](RoutineHost& h) {
        note("Host update");
        // The list itself serves as the flag: once "r 0" is noted, later frames start no second
        // routine.
        if (!seen("r 0")) h.StartCoroutine(frameByFrame("r", 2));
    };
    other->onUpdate = [](RoutineHost&) { note("Other update"); };
    // The frame about to run, as the count moves on before the per-frame steps. In it "r 0" sits
    // between the two updates, because the start call runs the first step on the spot; from then
    // on the routine comes after both.
    const std::uint64_t f = frame() + 1;
    frames(3);
    EXPECT_EQ(gEvents, (std::vector<std::string>{
                           at("Host update", f), at("r 0", f), at("Other update", f),                      //
                           at("Host update", f + 1), at("Other update", f + 1), at("r 1", f + 1),          //
                           at("Host update", f + 2), at("Other update", f + 2), at("r 2", f + 2)}));
}

TEST_F(EngineRoutine, OneWaitObjectCanBeAwaitedOverAndOver) {
    // Static because the routines hold only a reference to the wait.
    static const qb::WaitForSeconds everyThird(0.05f);
    static const qb::WaitForSeconds everyFrame(0.01f);
    const std::uint64_t s = frame();
    host->StartCoroutine(sharedWaits(everyThird, "a", 3));
    other->StartCoroutine(sharedWaits(everyFrame, "c", 4));
    // The offset of one frame makes the two routines overlap on the same wait object. "a" resumes
    // at s+3, s+6 and s+9, "b" at s+4, s+7 and s+10, so neither may disturb the other's remaining
    // time.
    frames(1);
    other->StartCoroutine(sharedWaits(everyThird, "b", 3));  // the same object, awaited by two routines
    frames(12);
    std::vector<std::string> a, b, c;
    // Splits the mixed list by its first letter, as the order between routines is not what this
    // case tests.
    for (auto& ev : gEvents) (ev[0] == 'a' ? a : ev[0] == 'b' ? b : c).push_back(ev);
    EXPECT_EQ(a, (std::vector<std::string>{at("a", s + 3), at("a", s + 6), at("a", s + 9)}));
    EXPECT_EQ(b, (std::vector<std::string>{at("b", s + 4), at("b", s + 7), at("b", s + 10)}));
    EXPECT_EQ(c, (std::vector<std::string>{at("c", s + 1), at("c", s + 2), at("c", s + 3), at("c", s + 4)}));
    EXPECT_EQ(e.scheduler().count(), 0u);
}

TEST_F(EngineRoutine, StopCoroutineEndsOnlyThatRoutine) {
    const qb::RoutineHandle ha = host->StartCoroutine(ticker("a"));
    const qb::RoutineHandle hb = host->StartCoroutine(ticker("b"));
    ASSERT_TRUE(ha && hb);
    EXPECT_FALSE(ha == hb);
    frames(2);
    host->StopCoroutine(ha);
    // The handle reads as stopped right after the call, without a frame in between.
    EXPECT_FALSE(e.scheduler().running(ha));
    EXPECT_TRUE(e.scheduler().running(hb));
    frames(3);
    host->StopCoroutine(ha);               // again: nothing happens
    host->StopCoroutine(qb::RoutineHandle{});  // an empty handle: nothing happens
    frames(1);
    EXPECT_EQ(countOf("a@"), 2);
    // "b" lived through 2 + 3 + 1 frames, "a" through the first 2.
    EXPECT_EQ(countOf("b@"), 6);
}

TEST_F(EngineRoutine, StopAllCoroutinesEndsOnlyTheCallersRoutines) {
    host->StartCoroutine(ticker("a"));
    host->StartCoroutine(ticker("b"));
    other->StartCoroutine(ticker("c"));
    frames(2);
    host->StopAllCoroutines();
    frames(3);
    EXPECT_EQ(countOf("a@"), 2);
    EXPECT_EQ(countOf("b@"), 2);
    // "c" belongs to the other host and keeps its 2 + 3 notes; it is also the one routine the
    // scheduler still holds.
    EXPECT_EQ(countOf("c@"), 5);
    EXPECT_EQ(e.scheduler().count(), 1u);
}

TEST_F(EngineRoutine, RoutinesDieWithTheirOwnersObjectOrScene) {
    struct Case {
        const char* what;
        const char* owner;
        std::function<void(EngineRoutine&)> act;
        // Notes still written after the act. 0 means the routine is gone at once; 1 means it takes
        // part in the next frame and goes when that frame ends.
        int notesAfter;  // -1: keeps running
    };
    const Case cases[] = {
        {"owner's object deactivated", "Host", [](EngineRoutine& t) { t.e.findPath("Host")->setActive(false); }, 0},
        {"owner's object deactivated and at once reactivated", "Host",
         [](EngineRoutine& t) {
             t.e.findPath("Host")->setActive(false);
             // Waking the object again does not bring back the routines that ended with its
             // deactivation.
             t.e.findPath("Host")->setActive(true);
         },
         0},
        {"a parent deactivated", "Parent/Child", [](EngineRoutine& t) { t.e.findPath("Parent")->setActive(false); }, 0},
        // Destruction happens at the end of the frame, after that frame's routines ran.
        {"owner's object destroyed", "Host", [](EngineRoutine& t) { t.e.destroy(*t.e.findPath("Host")); }, 1},
        {"a parent destroyed", "Parent/Child", [](EngineRoutine& t) { t.e.destroy(*t.e.findPath("Parent")); }, 1},
        {"scene replaced at once", "Host", [](EngineRoutine& t) { ASSERT_TRUE(t.e.openScene("Routines").empty()); }, 0},
        {"scene loaded by name (end of frame)", "Host", [](EngineRoutine& t) { t.e.loadScene("Routines"); }, 1},
        {"only the component disabled", "Host", [](EngineRoutine& t) { t.host->setEnabled(false); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have destroyed or deactivated the objects, so every case starts
        // from a fresh scene.
        open();
        gEvents.clear();
        RoutineHost* owner = comp(c.owner);
        ASSERT_TRUE(owner);
        owner->StartCoroutine(ticker("t"));
        // A delay and period of 0 fire once in every frame, so ticks can be counted just like the
        // routine's notes.
        owner->InvokeRepeating("Tick", 0.0f, 0.0f);  // invocations of destroyed owners go too
        frames(2);
        ASSERT_EQ(countOf("t@"), 2);
        c.act(*this);
        // From here on owner may point to a destroyed component; the checks below use only the
        // names in the case and the event list.
        frames(4);
        // Two notes came before the act. A survivor adds one for each of the 4 frames and reaches
        // 6; a destroyed owner adds 1 and stops at 3.
        EXPECT_EQ(countOf("t@"), c.notesAfter < 0 ? 6 : 2 + c.notesAfter);
        if (c.notesAfter >= 0) {
            EXPECT_EQ(e.scheduler().count(), 0u);
        }
        const std::string what = c.what;
        // Invocations are checked only for the cases that destroy the owner, picked out by words
        // in their descriptions, so rewording a case can drop it from this check.
        if (what.find("destroyed") != std::string::npos || what.find("scene") != std::string::npos) {
            EXPECT_EQ(countOf(std::string(c.owner == std::string("Host") ? "Host" : "Child") + " tick"), 2 + c.notesAfter);
        }
    }
}

TEST_F(EngineRoutine, ARoutineCanStopItself) {
    qb::RoutineHandle self;
    // Passes the address of a variable that is assigned only when this call returns; the routine
    // does not read it before its first wait.
    self = host->StartCoroutine(stopsItselfByHandle(host, &self));
    frames(3);
    // Stopping ends the routine at its next wait; the rest of that step still runs.
    EXPECT_TRUE(seen("self rest of step"));
    EXPECT_FALSE(seen("self never"));
    EXPECT_FALSE(e.scheduler().running(self));

    const qb::RoutineHandle all = host->StartCoroutine(stopsAllInFirstStep(host));
    // The routine stopped itself during its first step, so it is already over when the handle
    // arrives.
    EXPECT_FALSE(e.scheduler().running(all));
    frames(2);
    EXPECT_TRUE(seen("all one"));
    EXPECT_FALSE(seen("all never"));
    EXPECT_EQ(e.scheduler().count(), 0u);
}

TEST_F(EngineRoutine, AwaitingARoutineHandleResumesWhenThatRoutineEnds) {
    const std::uint64_t s = frame();
    const qb::RoutineHandle timed = host->StartCoroutine(waitThenNote(0.1f, "timed"));
    host->StartCoroutine(awaitRoutine(timed, "after timed"));
    const qb::RoutineHandle endless = other->StartCoroutine(ticker("endless"));
    other->StartCoroutine(awaitRoutine(endless, "after stopped"));
    host->StartCoroutine(awaitRoutine(qb::RoutineHandle{}, "after nothing"));
    frames(2);
    // Stopped between frames s+2 and s+3, so the routine awaiting it goes on in s+3: being stopped
    // counts as an end, not just finishing. An empty handle holds its waiter up for one frame.
    other->StopCoroutine(endless);
    frames(6);
    auto pos = [&](const std::string& ev) { return std::find(gEvents.begin(), gEvents.end(), ev) - gEvents.begin(); };
    EXPECT_LT(pos(at("timed end", s + 6)), pos(at("after timed done", s + 6)));
    // pos() gives the list's size for a missing event, so the order check above would pass if the
    // second event were absent. This line makes sure it is there.
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), at("after timed done", s + 6)), gEvents.end());
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), at("after stopped done", s + 3)), gEvents.end());
    EXPECT_NE(std::find(gEvents.begin(), gEvents.end(), at("after nothing done", s + 1)), gEvents.end());
    EXPECT_EQ(e.scheduler().count(), 0u);
}

// The outer routine resumes in s+1 and starts the child there. Although the routine pass of that
// frame is still going, the child's second step must wait until s+2, with either kind of wait.
TEST_F(EngineRoutine, ARoutineStartedInsideAnotherStepWaitsForTheNextFrame) {
    for (bool zeroWait : {false, true}) {
        SCOPED_TRACE(zeroWait ? "WaitForSeconds(0)" : "nextFrame");
        gEvents.clear();
        const std::uint64_t s = frame();
        host->StartCoroutine(spawner(host, zeroWait));
        frames(4);
        EXPECT_EQ(gEvents, (std::vector<std::string>{at("spawner", s + 1), at("child 1", s + 1), at("spawner after", s + 1),
                                                     at("child 2", s + 2), at("child 3", s + 3)}));
    }
    // Started by an invocation (after the frame's routines ran), it still waits a whole frame.
    gEvents.clear();
    const std::uint64_t s = frame();
    // 0.05 s is 3 frames, so it fires in s+3; the long period keeps a second firing out of the
    // test.
    host->InvokeRepeating("Spawn", 0.05f, 100.0f);
    frames(6);
    EXPECT_EQ(gEvents, (std::vector<std::string>{at("spawned 1", s + 3), at("spawned 2", s + 4), at("spawned 3", s + 5)}));
}

// Due times are counted from the call, not from the previous firing. With delay 0 and period 0.1 s
// the first falls in frame 1, yet the next comes in frame 6, not 7. That gives one firing in frame
// 1 and 16 on the multiples of 6 up to 96, 17 in all.
TEST_F(EngineRoutine, InvokeRepeatingKeepsItsFirstDelayAndPeriod) {
    struct Case {
        float delay, period;
        std::vector<int> firstFrames;  // after the call
        int total;                     // within 100 frames
    };
    const Case cases[] = {
        {0.1f, 0.05f, {6, 9, 12, 15}, 32},
        {0.0f, 0.1f, {1, 6, 12, 18}, 17},
        {0.5f, 1.0f, {30, 90}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("delay " + std::to_string(c.delay) + ", period " + std::to_string(c.period));
        gEvents.clear();
        const std::uint64_t s = frame();
        host->InvokeRepeating("Tick", c.delay, c.period);
        frames(100);
        host->CancelInvoke();
        // Asserted, because the loop below indexes gEvents and needs at least as many entries as
        // firstFrames.
        ASSERT_EQ(countOf("Host tick"), c.total);
        for (std::size_t i = 0; i < c.firstFrames.size(); ++i)
            EXPECT_EQ(gEvents[i], at("Host tick", s + static_cast<std::uint64_t>(c.firstFrames[i])));
        // Long enough for the 1 s period as well, whose next firing would be due 150 frames after
        // the call.
        frames(60);
        EXPECT_EQ(countOf("Host tick"), c.total) << "CancelInvoke left it running";
    }
}

TEST_F(EngineRoutine, CancelInvokeFromInsideTheInvokedOperation) {
    host->cancelAfterTicks = 2;
    host->InvokeRepeating("Tick", 0.0f, 0.05f);
    other->InvokeRepeating("Tick", 0.0f, 0.05f);
    frames(30);
    EXPECT_EQ(countOf("Host tick"), 2);
    // The neighbour is not affected by the cancel: it fires in frame 1 and then every third frame
    // up to 30, which is 1 + 10.
    EXPECT_EQ(countOf("Other tick"), 11);
}

TEST_F(EngineRoutine, NextDueIsTheEarliestTimeARoutineOrInvocationWaitsFor) {
    // An idle window sleeps until then, so a wrong answer freezes timed routines.
    const qb::Scheduler& s = e.scheduler();
    const double inf = std::numeric_limits<double>::infinity();
    const double t0 = e.time();
    // Nothing is waiting, and infinity says so.
    EXPECT_EQ(s.nextDue(e.time()), inf);
    host->InvokeRepeating("Tick", 0.5f, 1.0f);
    EXPECT_NEAR(s.nextDue(e.time()), t0 + 0.5, 1e-9);
    host->StartCoroutine(waitThenNote(0.2f, "w"));
    // A wider tolerance than for the invocation: 0.2 has no exact float form and is about 3e-9 off
    // as a double, while 0.5 is exact.
    EXPECT_NEAR(s.nextDue(e.time()), t0 + 0.2, 1e-7);
    frames(1);
    other->StartCoroutine(frameByFrame("f", 1));  // a one-frame wait is due at once
    EXPECT_EQ(s.nextDue(e.time()), e.time());
    frames(1);
    EXPECT_NEAR(s.nextDue(e.time()), t0 + 0.2, 1e-7);
    // 14 frames have run by the end of this, past the 12 that 0.2 s needs and short of the 30 at
    // which the invocation first fires.
    frames(12);  // the timed wait is over: the invocation is next
    ASSERT_TRUE(seen("w end"));
    EXPECT_NEAR(s.nextDue(e.time()), t0 + 0.5, 1e-9);
    host->CancelInvoke();
    EXPECT_EQ(s.nextDue(e.time()), inf);
}

TEST_F(EngineRoutine, AnEmptyReferenceInARoutineIsLoggedAndEndsOnlyThatRoutine) {
    for (bool inFirstStep : {true, false}) {
        SCOPED_TRACE(inFirstStep ? "in the first step" : "in a later step");
        // The new scene also ends the "alive" routine of the previous round, which would otherwise
        // add to the counts.
        open();
        gEvents.clear();
        e.log().clear();
        other->StartCoroutine(ticker("alive"));
        other->onUpdate = [](RoutineHost&) { note("Other update"); };
        qb::RoutineHandle h;
        // In the first round the failure happens inside this very call, and it must not reach the
        // caller.
        EXPECT_NO_THROW(h = host->StartCoroutine(touchesEmpty(host, inFirstStep)));
        frames(4);
        EXPECT_FALSE(e.scheduler().running(h));
        EXPECT_FALSE(seen("empty never"));
        // Compares the whole log: one line, naming the component type and the field, and no repeat
        // in later frames.
        EXPECT_EQ(e.log().lines(), std::vector<std::string>{"RoutineHost: reference 'target' is empty; routine abandoned"});
        // The game goes on: other steps and routines keep running.
        EXPECT_EQ(countOf("Other update"), 4);
        EXPECT_EQ(countOf("alive@"), 4);
    }
    e.log().clear();
    const qb::RoutineHandle h = host->StartCoroutine(failsPlainly());
    frames(2);
    EXPECT_FALSE(e.scheduler().running(h));
    // An ordinary exception ends the routine the same way, with its own text in the log line.
    EXPECT_EQ(e.log().lines(), std::vector<std::string>{"RoutineHost: boom; routine abandoned"});
}

// --- the order of one frame ------------------------------------------------------------

class EngineFrame : public ::testing::Test {
protected:
    // Opens no scene, unlike the other fixture: the creation steps are part of what these tests
    // record.
    void SetUp() override {
        gEvents.clear();
        FrameProbe::updateHook = nullptr;
    }
    // The hook is static and may capture the test object, so it must not outlive the test.
    void TearDown() override { FrameProbe::updateHook = nullptr; }
    // Searches by label because an object can carry more than one probe, as C does with "C" and
    // "C2". The cast also accepts types derived from FrameProbe. Null if nothing matches.
    FrameProbe* probe(const std::string& path, const std::string& label) {
        qb::GameObject* o = e.findPath(path);
        if (!o) return nullptr;
        for (auto& c : o->components())
            if (auto* p = dynamic_cast<FrameProbe*>(c.get()); p && p->label == label) return p;
        return nullptr;
    }
    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/engine_routine", "", true}};
};

TEST_F(EngineFrame, LifecycleStepsComeInOrderAndOnlyToActiveComponents) {
    auto frame = [this] { e.step(kDt); };
    struct Row {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expected;  // every event of the row, in order
    };
    // The rows form one story: each acts on the state the previous one left, so they cannot be
    // reordered or run alone. The frame number in the expected events moves on only in rows that
    // step the engine.
    const std::vector<Row> rows = {
        {"build the scene: creation steps, inactive objects wait, a disabled component is created but not enabled",
         [this] { ASSERT_TRUE(e.openScene("Frame").empty()); },
         {"A Awake@0", "A OnEnable@0", "C Awake@0", "C2 Awake@0", "C2 OnEnable@0", "D Awake@0", "D OnEnable@0"}},
        {"first frame: every scene-start step before any per-frame step",
         frame,
         {"A Start@1", "C2 Start@1", "D Start@1", "A Update@1", "C2 Update@1", "D Update@1"}},
        {"activate B: its creation steps run now, its child's too",
         [this] { e.findPath("B")->setActive(true); },
         {"B Awake@1", "B OnEnable@1", "B1 Awake@1", "B1 OnEnable@1"}},
        {"next frame: B starts, then per-frame steps in scene order",
         frame,
         {"B Start@2", "B1 Start@2", "A Update@2", "B Update@2", "B1 Update@2", "C2 Update@2", "D Update@2"}},
        {"enable C's first probe", [this] { probe("C", "C")->setEnabled(true); }, {"C OnEnable@2"}},
        {"it starts in the next frame",
         frame,
         {"C Start@3", "A Update@3", "B Update@3", "B1 Update@3", "C Update@3", "C2 Update@3", "D Update@3"}},
        {"deactivate B", [this] { e.findPath("B")->setActive(false); }, {"B OnDisable@3", "B1 OnDisable@3"}},
        {"B's subtree gets no steps", frame, {"A Update@4", "C Update@4", "C2 Update@4", "D Update@4"}},
        {"reactivate B: enable steps only, no second creation step",
         [this] { e.findPath("B")->setActive(true); },
         {"B OnEnable@4", "B1 OnEnable@4"}},
        {"and no second scene-start step",
         frame,
         {"A Update@5", "B Update@5", "B1 Update@5", "C Update@5", "C2 Update@5", "D Update@5"}},
        {"G active for a moment between frames",
         [this] {
             e.findPath("G")->setActive(true);
             // The object was live only between two frames, so it gets its creation, enable and
             // disable steps but no scene-start step. It does count as created, which matters when
             // the scene is replaced below.
             e.findPath("G")->setActive(false);
         },
         {"G Awake@5", "G OnEnable@5", "G OnDisable@5"}},
        {"G never starts; disabling C's probe keeps it out of the frame",
         [this] {
             probe("C", "C")->setEnabled(false);
             e.step(kDt);
         },
         {"C OnDisable@5", "A Update@6", "B Update@6", "B1 Update@6", "C2 Update@6", "D Update@6"}},
        {"a probe added to a live object: created and enabled at once",
         [this] {
             auto p = std::make_shared<FrameProbe>();
             // Set before the component is added, since adding it to a live object runs Awake at
             // once and that note uses the label.
             p->label = "E";
             e.findPath("A")->addComponent(p);
         },
         {"E Awake@6", "E OnEnable@6"}},
        {"it starts next frame and runs after A's own probe",
         frame,
         {"E Start@7", "A Update@7", "E Update@7", "B Update@7", "B1 Update@7", "C2 Update@7", "D Update@7"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        gEvents.clear();
        r.act();
        EXPECT_EQ(gEvents, r.expected);
    }

    // Replacing the scene: every enabled component is disabled, every created one destroyed (G too,
    // H never), and only then does the new scene's creation start.
    gEvents.clear();
    ASSERT_TRUE(e.openScene("FrameNext").empty());
    // Guards the end() - 2 below. The new scene's two events must be the last in the list.
    ASSERT_GE(gEvents.size(), 2u);
    const std::vector<std::string> newScene(gEvents.end() - 2, gEvents.end());
    EXPECT_EQ(newScene, (std::vector<std::string>{"N Awake@7", "N OnEnable@7"}));
    std::vector<std::string> old(gEvents.begin(), gEvents.end() - 2);
    // Both lists are sorted, so the test fixes which steps the old scene gets but not their order
    // among components. C and G were already disabled or inactive and get only OnDestroy.
    std::sort(old.begin(), old.end());
    std::vector<std::string> expectedOld = {
        "A OnDisable@7", "A OnDestroy@7", "E OnDisable@7", "E OnDestroy@7", "B OnDisable@7", "B OnDestroy@7",
        "B1 OnDisable@7", "B1 OnDestroy@7", "C OnDestroy@7", "C2 OnDisable@7", "C2 OnDestroy@7", "D OnDisable@7",
        "D OnDestroy@7", "G OnDestroy@7"};
    std::sort(expectedOld.begin(), expectedOld.end());
    EXPECT_EQ(old, expectedOld);
}

// The frame keeps its lists of what to step between frames: only types with a per-frame step of
// their own (or a base's) are in it, and a component woken by a scene-start step that ran after
// its place in the list still starts in the next frame.
TEST_F(EngineFrame, StepListsHoldTypesWithAPerFrameStepAndWaitForLateWakers) {
    const qb::Registry& reg = qb::Registry::instance();
    EXPECT_TRUE(reg.find("FrameProbe")->hasUpdate);
    EXPECT_TRUE(reg.find("InheritedStepProbe")->hasUpdate);
    EXPECT_FALSE(reg.find("StartOnlyProbe")->hasUpdate);
    EXPECT_FALSE(reg.find("BoxCollider")->hasUpdate);

    ASSERT_TRUE(e.openScene("Frame").empty());
    auto waker = std::make_shared<StartOnlyProbe>();
    waker->wakes = "B";  // before D in the scene's order
    e.findPath("C/D")->addComponent(waker);
    auto inherited = std::make_shared<InheritedStepProbe>();
    inherited->label = "I";
    e.findPath("A")->addComponent(inherited);
    // Drops the creation steps, so the comparison below covers exactly one frame.
    gEvents.clear();
    e.step(kDt);
    // B is woken by the last scene-start step, when its own place has gone by. It gets its
    // creation steps in this frame but neither Start nor Update, although it is already enabled
    // when the per-frame steps run. Both follow in frame 2, with B back in scene order.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"A Start@1", "I Start@1", "C2 Start@1", "D Start@1", "StartOnly Start@1",
                                                 "B Awake@1", "B OnEnable@1", "B1 Awake@1", "B1 OnEnable@1",
                                                 "A Update@1", "I Update@1", "C2 Update@1", "D Update@1"}));
    gEvents.clear();
    e.step(kDt);
    EXPECT_EQ(gEvents, (std::vector<std::string>{"B Start@2", "B1 Start@2", "A Update@2", "I Update@2", "B Update@2",
                                                 "B1 Update@2", "C2 Update@2", "D Update@2"}));
}

TEST_F(EngineFrame, OneFrameRunsUpdateThenRoutinesInvokesTweensThenTheLoad) {
    ASSERT_TRUE(e.openScene("Frame").empty());
    e.step(kDt);  // frame 1: start-up
    FrameProbe::updateHook = [this](FrameProbe& p) {
        if (p.label != "A") return;
        if (e.frameCount() == 2) {
            // The closure is a temporary that is gone when the routine resumes. That works because
            // it captures nothing; a capture would be read from a dead object.
            p.StartCoroutine([]() -> qb::Routine {
                co_await qb::nextFrame();
                note("routine");
            }());
        }
        if (e.frameCount() == 3) {
            // With delay 0 it is due in the frame that sets it up, as invocations come after the
            // per-frame steps. The long period prevents a second firing.
            p.InvokeRepeating("Ping", 0.0f, 100.0f);
            // 0.01 s is shorter than one step of about 0.0167 s, so the tween ends, and calls
            // back, in this same frame.
            e.tweens().localMove(p.gameObject(), glm::vec3(1, 0, 0), 0.01f, qb::Ease::Linear, [] { note("tween done"); });
            e.destroy(*e.findPath("C/D"));  // same frame as the load: destroyed once
            // Asked for during the update of A, but carried out at the end of the frame: C2 and D
            // still get their per-frame steps, and the routine, invocation and tween still run.
            e.loadScene("FrameNext");
        }
    };
    e.step(kDt);
    gEvents.clear();
    e.step(kDt);  // frame 3
    EXPECT_EQ(e.activeSceneName(), "FrameNext");
    const std::vector<std::string> head = {"A Update@3", "C2 Update@3", "D Update@3", "routine@3", "A Ping@3",
                                           "tween done@3"};
    ASSERT_GE(gEvents.size(), head.size() + 2);
    // Fixes the first six events and, below, the last two. The teardown of the old scene lies
    // between them and is checked only by counting.
    EXPECT_EQ(std::vector<std::string>(gEvents.begin(), gEvents.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    EXPECT_EQ(std::vector<std::string>(gEvents.end() - 2, gEvents.end()),
              (std::vector<std::string>{"N Awake@3", "N OnEnable@3"}));
    EXPECT_EQ(countOf("D OnDestroy"), 1);
    EXPECT_EQ(countOf("A OnDestroy"), 1);
    gEvents.clear();
    e.step(kDt);
    // The new scene was created at the end of frame 3 and gets its first Start and Update in frame
    // 4.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"N Start@4", "N Update@4"}));
}

}  // namespace
