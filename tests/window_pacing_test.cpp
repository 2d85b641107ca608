// The window's pacing: game frames by the clock with a bounded catch-up, and input handed to
// the game frame whose 1/60 s it arrived in. Then the real window under a flood of input
// (needs a display: tests/window_smoke.sh runs it under Xvfb, elsewhere it is skipped).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app/Program.h"
#include "platform/app/WindowPacing.h"
#include "platform/input/InputSystem.h"

namespace {

using qb::FrameClock;
constexpr double kStep = FrameClock::kStep;

// Drawn frames that each take `drawSeconds`: how many game frames each one is followed by.
// (The passes start 3 ms into a frame, as a woken loop does, not on a frame's boundary.)
std::vector<int> burstsWhileDrawing(double drawSeconds, double forSeconds, FrameClock& clock, double& lastPass) {
    std::vector<int> bursts;
    for (double now = 0.003; now < forSeconds; now += drawSeconds) {
        const int due = clock.framesDue(now);
        for (int i = 0; i < due; ++i) clock.advance();
        bursts.push_back(due);
        lastPass = now;
    }
    return bursts;
}

TEST(FrameClock, GameTimeKeepsToTheClockWhateverDrawingCosts) {
    const struct { double draw; int minBurst, maxBurst; } cases[] = {
        {1.0 / 240, 0, 1},   // a fast display: most passes step nothing
        {1.0 / 60, 1, 1},
        {0.019, 0, 2},       // the shape board on the software renderer
        {0.045, 2, 3},       // the rainbow board
        {0.095, 5, 6},       // the rainbow board on a loaded machine
        {0.240, 14, 15},     // near the bound: still on time
    };
    for (const auto& c : cases) {
        FrameClock clock(0.0);
        double last = 0;
        const auto bursts = burstsWhileDrawing(c.draw, 3.0, clock, last);
        int total = 0;
        for (std::size_t i = 1; i < bursts.size(); ++i) {
            EXPECT_GE(bursts[i], c.minBurst) << c.draw;
            EXPECT_LE(bursts[i], c.maxBurst) << c.draw;
        }
        for (int b : bursts) total += b;
        EXPECT_NEAR(total, std::floor(last * 60), 1) << "3 s of drawing at " << c.draw << " s a frame";
        EXPECT_EQ(clock.dropped(), 0u) << c.draw;
    }
}

TEST(FrameClock, ALongStallRunsABoundedBurstAndDropsTheRest) {
    FrameClock clock(0.0);
    auto run = [&](double now) {
        const int due = clock.framesDue(now);
        for (int i = 0; i < due; ++i) clock.advance();
        return due;
    };
    EXPECT_EQ(run(kStep), 1);
    EXPECT_EQ(run(2.0), FrameClock::kMaxCatchUp);  // two seconds of nothing
    EXPECT_EQ(clock.dropped(), 120u - 1 - FrameClock::kMaxCatchUp);
    // The pace after it is the normal one, not a spiral of catching up.
    EXPECT_EQ(run(2.0 + 0.5 * kStep), 0);
    EXPECT_EQ(run(2.0 + kStep), 1);
    EXPECT_EQ(run(2.0 + 2 * kStep), 1);
    EXPECT_NEAR(clock.frameEnd(), 2.0 + 3 * kStep, 1e-9);
}

// What one game frame saw.
struct Seen {
    bool down, up;
    glm::vec2 pointer;
    std::vector<glm::vec2> fingers;
};

// Runs the loop's pacing over input events given with their times, polled by drawn frames of
// `draw` seconds; returns each game frame's snapshot.
std::vector<Seen> play(const std::vector<std::pair<double, std::function<void(qb::InputSystem&)>>>& events, double draw,
                       double until) {
    qb::InputSystem in;
    FrameClock clock(0.0);
    qb::TimedEvents<std::function<void(qb::InputSystem&)>> queue;
    std::vector<Seen> seen;
    std::size_t next = 0;
    for (double now = draw; now <= until + 1e-9; now += draw) {
        for (; next < events.size() && events[next].first <= now; ++next) queue.push(events[next].first, events[next].second);
        qb::runDueFrames(clock, queue, now, [&](const auto& e) { e(in); }, [&] {
            in.beginFrame();
            const auto& s = in.snapshot();
            Seen f{s.pointerDown, s.pointerUp, s.pointerPosition, {}};
            for (auto& t : s.touches) f.fingers.push_back(t.position);
            seen.push_back(f);
            return true;
        });
    }
    return seen;
}

TEST(FrameClock, EachGameFrameSeesTheInputOfItsOwnSixtiethOfASecond) {
    auto move = [](float x) { return [x](qb::InputSystem& in) { in.mouseMove({x, 10}); }; };
    auto button = [](bool down) { return [down](qb::InputSystem& in) { in.mouseButton(down); }; };
    // A press, a slide and a release, all inside one drawn frame of 40 ms.
    const auto seen = play({{0.002, move(10)}, {0.004, button(true)}, {0.010, move(20)}, {0.021, move(30)},
                            {0.025, button(false)}, {0.030, move(40)}},
                           0.040, 0.040);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].down);
    EXPECT_EQ(seen[0].pointer.x, 20) << "the first frame ends at 16.7 ms: the slide was at 20 then";
    EXPECT_TRUE(seen[1].up);
    EXPECT_EQ(seen[1].pointer.x, 40);

    // A finger sliding at 1 px a millisecond while each drawn frame takes 50 ms: every game
    // frame sees where the finger was at the end of its own 1/60 s.
    std::vector<std::pair<double, std::function<void(qb::InputSystem&)>>> slide;
    slide.push_back({0.0001, [](qb::InputSystem& in) { in.touchBegin(0, {0, 0}); }});
    for (int ms = 1; ms <= 200; ++ms)
        slide.push_back({ms / 1000.0, [ms](qb::InputSystem& in) { in.touchMove(0, {float(ms), 0}); }});
    const auto path = play(slide, 0.050, 0.200);
    ASSERT_GE(path.size(), 11u);
    for (std::size_t k = 1; k < 11; ++k) {
        ASSERT_EQ(path[k].fingers.size(), 1u) << k;
        const double slotEnd = (k + 1) * kStep * 1000.0;
        EXPECT_NEAR(path[k].fingers[0].x, std::floor(slotEnd - 1e-6), 1.0) << "game frame " << k;
    }
}

TEST(TimedEvents, TimesNeverGoBackSoArrivalOrderHolds) {
    qb::TimedEvents<int> q;
    q.push(0.010, 1);
    q.push(0.005, 2);  // stamped earlier, arrived later
    q.push(0.020, 3);
    std::vector<int> got;
    EXPECT_EQ(q.drainBefore(0.008, [&](int v) { got.push_back(v); }), 0);
    EXPECT_EQ(q.drainBefore(0.015, [&](int v) { got.push_back(v); }), 2);
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    EXPECT_EQ(q.size(), 1u);
}

// --- the real window under a flood of input -------------------------------------------------

TEST(WindowFlood, InputFloodNeitherAddsFramesNorStopsThemAndTheWindowQuitsOnTime) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("quibbet-flood-" + std::to_string(getpid()));
    qb::CommandLine cl;
    cl.scene = "ShapeBoard";
    cl.dataDir = data.string();
    cl.ads = "none";
    cl.quitAfterSeconds = 3.0;  // the last second is measured, well after the first frame
    std::atomic<bool> stop{false};
    std::atomic<int> pushed{0};
    std::thread flood;
    qb::WindowHooks hooks;
    qb::WindowStats stats;
    hooks.stats = &stats;
    std::vector<std::chrono::steady_clock::time_point> steps;
    hooks.stepped = [&](qb::Engine&) { steps.push_back(std::chrono::steady_clock::now()); };
    // Mouse moves at about 1000 a second with no button held, from before the first frame to
    // the end.
    hooks.started = [&](qb::Engine&) {
        flood = std::thread([&] {
            for (int i = 0; !stop; ++i) {
                SDL_Event ev{};
                ev.type = SDL_MOUSEMOTION;
                ev.motion.x = 100 + i % 500;
                ev.motion.y = 300 + (i * 7) % 600;
                if (SDL_PushEvent(&ev) == 1) ++pushed;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    };
    // SDL's queue goes with the window: the flood stops while it is still there.
    hooks.finished = [&](qb::Engine&) {
        stop = true;
        if (flood.joinable()) flood.join();
    };
    bool noDisplay = false;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = qb::runWindow(cl, noDisplay, hooks);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::filesystem::remove_all(data);
    if (noDisplay) GTEST_SKIP() << "no window could be opened";
    ASSERT_EQ(rc, 0);
    EXPECT_GT(pushed.load(), 1000);
    // The first frame's draw (shaders, meshes) may drop game frames; all the same 3 s are 180
    // game frames, and after the start they come one per 1/60 s.
    EXPECT_NEAR(static_cast<double>(stats.stepped + stats.dropped), 180.0, 4.0) << stats.stepped << " stepped";
    ASSERT_FALSE(steps.empty());
    const auto lastSecond = std::count_if(steps.begin(), steps.end(), [&](auto t) {
        return steps.back() - t < std::chrono::milliseconds(1000);
    });
    EXPECT_NEAR(static_cast<double>(lastSecond), 60.0, 3.0) << "game frames in the last second";
    EXPECT_NEAR(stats.seconds, 3.0, 0.1);
    EXPECT_LT(wall, 5.0) << "the window quits on time";
}

}  // namespace
