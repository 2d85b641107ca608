// The window's pacing, apart from SDL so it can be tested headless.
//
// Game frames are stepped by the clock: frame k is the 1/60 s of real time that ends at
// start + (k + 1) / 60, and it runs once that time has passed. When drawing falls behind,
// one drawn frame is followed by every game frame that came due meanwhile, at most
// FrameClock::kMaxCatchUp of them; the time beyond is dropped, so a long stall (a slow load,
// a suspended process) costs one short burst instead of a spiral. Input never adds a frame.
//
// Input carries the time it arrived: before each game frame the events stamped before the end
// of that frame's 1/60 s are handed to the engine, so a press and a release within one drawn
// frame land in two game frames and a fast slide is seen along its path.
#pragma once
#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>

namespace qb {

class FrameClock {
public:
    static constexpr double kStep = 1.0 / 60.0;
    /// Game frames at most per drawn frame: a quarter second of game time, so a software
    /// renderer on a loaded machine (100-200 ms a frame) still keeps game time.
    static constexpr int kMaxCatchUp = 15;

    explicit FrameClock(double start) : start_(start) {}

    /// How many game frames are due at `now` (0 to kMaxCatchUp); frames beyond the bound are
    /// dropped here, and their time and input go to the first frame that runs.
    int framesDue(double now) {
        const double late = now - frameEnd();
        if (late < 0) return 0;
        std::uint64_t due = static_cast<std::uint64_t>(std::floor(late / kStep)) + 1;
        if (due > static_cast<std::uint64_t>(kMaxCatchUp)) {
            dropped_ += due - kMaxCatchUp;
            next_ += due - kMaxCatchUp;
            due = kMaxCatchUp;
        }
        return static_cast<int>(due);
    }
    /// The real time at which the next game frame's 1/60 s ends: it is due then, and input
    /// that arrived before then is its input.
    double frameEnd() const { return start_ + static_cast<double>(next_ + 1) * kStep; }
    /// The next game frame has run.
    void advance() { ++next_; }

    /// Game frames dropped by the catch-up bound so far.
    std::uint64_t dropped() const { return dropped_; }

private:
    double start_;
    std::uint64_t next_ = 0;  // index of the next game frame
    std::uint64_t dropped_ = 0;
};

/// Events in the order they arrived, each with its time (times never go backwards, so a
/// late-stamped event cannot jump ahead of one that arrived before it).
template <class Event>
class TimedEvents {
public:
    void push(double time, Event e) {
        if (!queue_.empty() && time < queue_.back().first) time = queue_.back().first;
        queue_.emplace_back(time, std::move(e));
    }
    /// Hands `fn` every event stamped before `time`, oldest first; returns how many.
    template <class F>
    int drainBefore(double time, F&& fn) {
        int n = 0;
        while (!queue_.empty() && queue_.front().first < time) {
            Event e = std::move(queue_.front().second);
            queue_.pop_front();
            fn(e);
            ++n;
        }
        return n;
    }
    bool empty() const { return queue_.empty(); }
    std::size_t size() const { return queue_.size(); }

private:
    std::deque<std::pair<double, Event>> queue_;
};

/// Runs the game frames due at `now`: before each, `feed` gets every event of that frame's
/// 1/60 s, then `step` runs it (and returns false to stop, e.g. to quit). Returns how many ran.
template <class Event, class Feed, class Step>
int runDueFrames(FrameClock& clock, TimedEvents<Event>& input, double now, Feed&& feed, Step&& step) {
    const int due = clock.framesDue(now);
    for (int ran = 0; ran < due;) {
        input.drainBefore(clock.frameEnd(), feed);
        clock.advance();
        ++ran;
        if (!step()) return ran;
    }
    return due;
}

/// The one rule of drawing: a frame is drawn only when something drawn changed (the drawn
/// revision moved) or the surface needs it (shown again, resized, its context restored).
class RedrawGate {
public:
    /// The next check draws whatever the revision says.
    void force() { force_ = true; }
    bool forced() const { return force_; }
    bool due(std::uint64_t revision) const { return force_ || revision != shown_; }
    /// The picture of `revision` is on screen.
    void drawn(std::uint64_t revision) {
        force_ = false;
        shown_ = revision;
    }

private:
    bool force_ = true;
    std::uint64_t shown_ = 0;
};

/// How long a loop may sleep while nothing drawn changes. After kQuietFrames game frames
/// without a change it wakes once per kIdleFrames game frames, and runs them then (each with
/// the input of its own 1/60 s, as after any late wake), or sooner when the game is due to
/// change on its own (a timed routine); input and a forced draw wake it at once. A screen at
/// rest then costs a few wakes a second instead of sixty, and game time runs as before.
class IdlePacing {
public:
    static constexpr int kQuietFrames = 30;
    static constexpr int kIdleFrames = 12;
    static_assert(kIdleFrames <= FrameClock::kMaxCatchUp, "an idle wake must never drop game frames");

    /// `frames` game frames ran; `changed`: something drawn changed in them.
    void ran(int frames, bool changed) { unchanged_ = changed ? 0 : unchanged_ + frames; }
    /// Input arrived or a draw was asked for: busy again.
    void wake() { unchanged_ = 0; }
    bool quiet() const { return unchanged_ >= kQuietFrames; }
    /// The real time to wake at: the next game frame's end while busy; while quiet, the end of
    /// kIdleFrames game frames, or of the frame in which the game changes by itself (`selfDue`,
    /// real time) when that comes first.
    double wakeAt(const FrameClock& clock, double selfDue) const {
        const double next = clock.frameEnd();
        if (!quiet()) return next;
        return std::max(next, std::min(next + (kIdleFrames - 1) * FrameClock::kStep, selfDue));
    }

private:
    int unchanged_ = 0;
};

/// The real time at the end of the game frame in which engine time, now `engineTime` and
/// advancing `perFrame` a frame from the clock's next frame on, reaches `engineDue`; +infinity
/// when it never does.
inline double frameEndReaching(const FrameClock& clock, double engineTime, double perFrame, double engineDue) {
    if (!std::isfinite(engineDue) || !(perFrame > 0.0)) return INFINITY;
    const double frames = std::ceil((engineDue - engineTime) / perFrame - 1e-6);
    return clock.frameEnd() + std::max(0.0, frames - 1.0) * FrameClock::kStep;
}

}  // namespace qb
