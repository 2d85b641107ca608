// The draw rule both loops share and the page's sleep while nothing drawn changes: a quiet
// screen wakes a few times a second, never drops or adds a game frame, and still wakes in the
// frame a timed routine is due.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/app/WindowPacing.h"

namespace {

constexpr double kStep = qb::FrameClock::kStep;

TEST(RedrawGate, DrawsOnlyWhenTheRevisionMovedOrADrawWasAskedFor) {
    qb::RedrawGate gate;
    EXPECT_TRUE(gate.due(0));  // the first frame is always drawn
    gate.drawn(7);
    EXPECT_FALSE(gate.due(7));
    EXPECT_TRUE(gate.due(8));
    gate.force();
    EXPECT_TRUE(gate.due(7));
    gate.drawn(7);
    EXPECT_FALSE(gate.forced());
    EXPECT_FALSE(gate.due(7));
}

// A loop that sleeps by the pacing: wakes at wakeAt, runs the frames due; a change shows in
// `changesAt` (game frame indices). Returns the wakes.
struct Loop {
    qb::FrameClock clock{0.0};
    qb::IdlePacing idle;
    std::uint64_t frames = 0;
    int wakes = 0;
    int mostPerWake = 0;
    double now = 0.0;
    void runUntil(double end, double selfDue = INFINITY, std::uint64_t changeAt = UINT64_MAX) {
        while (now < end) {
            now = idle.wakeAt(clock, selfDue);
            ++wakes;
            const int due = clock.framesDue(now);
            bool changed = false;
            for (int i = 0; i < due; ++i) {
                changed = changed || frames == changeAt;
                clock.advance();
                ++frames;
            }
            mostPerWake = std::max(mostPerWake, due);
            idle.ran(due, changed);
        }
    }
};

TEST(IdlePacing, AQuietScreenWakesAFewTimesASecondAndKeepsEveryFrame) {
    Loop loop;
    loop.runUntil(10.0);
    EXPECT_EQ(loop.clock.dropped(), 0u);
    EXPECT_EQ(loop.frames, static_cast<std::uint64_t>(std::floor(loop.now / kStep + 1e-6)));  // game time runs as before
    EXPECT_EQ(loop.mostPerWake, qb::IdlePacing::kIdleFrames);
    // Half a second of a wake per frame, then one per kIdleFrames frames.
    EXPECT_LE(loop.wakes, qb::IdlePacing::kQuietFrames + 1 + (600 - qb::IdlePacing::kQuietFrames) / qb::IdlePacing::kIdleFrames + 1);
}

TEST(IdlePacing, AChangeOrAWakeMakesItBusyForHalfASecond) {
    qb::IdlePacing idle;
    qb::FrameClock clock(0.0);
    idle.ran(29, false);
    EXPECT_FALSE(idle.quiet());
    EXPECT_DOUBLE_EQ(idle.wakeAt(clock, INFINITY), clock.frameEnd());
    idle.ran(1, false);
    ASSERT_TRUE(idle.quiet());
    EXPECT_DOUBLE_EQ(idle.wakeAt(clock, INFINITY), clock.frameEnd() + (qb::IdlePacing::kIdleFrames - 1) * kStep);
    idle.ran(12, true);
    EXPECT_FALSE(idle.quiet());
    idle.ran(40, false);
    idle.wake();
    EXPECT_FALSE(idle.quiet());
}

TEST(IdlePacing, ATimedRoutineWakesTheLoopInItsOwnFrame) {
    qb::FrameClock clock(0.0);
    for (int i = 0; i < 100; ++i) clock.advance();
    const double engineTime = 100 * kStep;
    struct Case {
        double due;  // engine time
        double perFrame;
        double expect;  // real time, INFINITY for never
    };
    const double next = clock.frameEnd();
    const Case cases[] = {
        {engineTime + 3 * kStep, kStep, next + 2 * kStep},  // the third frame from now
        {engineTime + 0.05, kStep, next + 2 * kStep},       // 0.05 s is three frames
        {engineTime - 1.0, kStep, next},                    // overdue: the next frame
        {engineTime + 1.0, kStep * 0.5, next + 119 * kStep}, // slowed down to half speed
        {engineTime + 1.0, 0.0, INFINITY},                  // time stands still
        {INFINITY, kStep, INFINITY},                        // nothing waits
    };
    for (const Case& c : cases) {
        const double at = qb::frameEndReaching(clock, engineTime, c.perFrame, c.due);
        if (std::isinf(c.expect)) EXPECT_TRUE(std::isinf(at)) << c.due;
        else EXPECT_NEAR(at, c.expect, 1e-9) << c.due;
    }

    // In a quiet loop the wake comes no later than that frame, and never before the next one.
    qb::IdlePacing idle;
    idle.ran(qb::IdlePacing::kQuietFrames, false);
    EXPECT_NEAR(idle.wakeAt(clock, next + 2 * kStep), next + 2 * kStep, 1e-9);
    EXPECT_DOUBLE_EQ(idle.wakeAt(clock, 0.0), next);
}

}  // namespace
