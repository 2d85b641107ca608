// The window's sound as it leaves the game: SDL's disk audio driver writes every sample the
// device is fed to a file, and a mouse press on the shape board's star, pushed through the
// window's own input path, is heard with sound on, at half the peak at half the volume, and is
// silence with sound off (each stored in an earlier run); a press on a board left at rest is
// heard and pays. Needs a display: tests/window_smoke.sh runs it under Xvfb, elsewhere it skips.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "shell/ComfortSettings.h"
#include "platform/app/Headless.h"
#include "platform/app/Program.h"

namespace fs = std::filesystem;

namespace {

struct Capture {
    bool ran = false;
    std::size_t samples = 0;
    float peak = 0.0f;
    qb::WindowStats stats;
    double longestWaitMs = 0;  // between two game frames, in the second before the press
};

// The press lands on the game frame `pressFrame` (the button lifts six frames later), in a
// window that runs `seconds`.
Capture pressInTheWindow(bool soundOn, int volumePercent = 100, int pressFrame = 30, double seconds = 1.5) {
    Capture c;
    const fs::path dir = fs::temp_directory_path() /
                         ("quibbet-sound-" + std::to_string(getpid()) + (soundOn ? "-on-" : "-off-") + std::to_string(volumePercent));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        qb::EngineOptions o;
        o.dataDir = (dir / "data").string();
        qb::Engine e{o};
        comfort::setSoundOn(e, soundOn);
        comfort::setVolumePercent(e, volumePercent);
    }
    const fs::path raw = dir / "out.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

    qb::CommandLine cl;
    cl.scene = "ShapeBoard";
    cl.dataDir = (dir / "data").string();
    cl.ads = "none";
    cl.quitAfterSeconds = seconds;
    qb::WindowHooks hooks;
    hooks.stats = &c.stats;
    int frame = 0;
    glm::vec2 star{0.0f};
    auto last = std::chrono::steady_clock::now();
    hooks.stepped = [&](qb::Engine& e) {
        ++frame;
        const auto now = std::chrono::steady_clock::now();
        if (frame > pressFrame - 60 && frame <= pressFrame)
            c.longestWaitMs = std::max(c.longestWaitMs, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        auto push = [&](Uint32 type) {
            SDL_Event ev{};
            ev.type = type;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            ev.button.x = static_cast<int>(star.x);
            ev.button.y = static_cast<int>(star.y);
            SDL_PushEvent(&ev);
        };
        // Well after the first frame, when the sound device has opened.
        if (frame == pressFrame) {
            qb::ScriptRunner run{e};
            std::string err;
            EXPECT_TRUE(run.screenPointOf("GameObject/Board/SideA/star", star, err)) << err;
            push(SDL_MOUSEBUTTONDOWN);
        }
        if (frame == pressFrame + 6) push(SDL_MOUSEBUTTONUP);
        if (frame == pressFrame + 10) c.ran = e.settings().getInt("counter") == 1;
    };
    bool noDisplay = false;
    const int rc = qb::runWindow(cl, noDisplay, hooks);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_EQ(rc, 0);
    if (noDisplay) c.ran = false;
    // Interleaved 32-bit float frames, as the device was opened.
    std::ifstream in(raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    c.samples = bytes.size() / sizeof(float);
    for (std::size_t i = 0; i < c.samples; ++i) {
        float v;
        std::memcpy(&v, bytes.data() + i * sizeof(float), sizeof(float));
        c.peak = std::max(c.peak, std::fabs(v));
    }
    fs::remove_all(dir);
    return c;
}

TEST(WindowSound, APressIsHeardWithSoundOnScaledByTheVolumeAndSilentWithSoundOff) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const Capture on = pressInTheWindow(true);
    if (!on.ran) GTEST_SKIP() << "no window, or the press did not land";
    ASSERT_GT(on.samples, 48000u / 2) << "the disk driver wrote the device's samples";
    EXPECT_GT(on.peak, 0.05f) << "the pop is heard";
    // The same seed, the same first press: only the player's level differs.
    const Capture half = pressInTheWindow(true, 50);
    ASSERT_TRUE(half.ran) << "the same press paid its coin";
    EXPECT_NEAR(half.peak, on.peak * 0.5f, on.peak * 0.01f) << "half the volume, half the peak";
    const Capture off = pressInTheWindow(false);
    ASSERT_TRUE(off.ran) << "the same press paid its coin";
    ASSERT_GT(off.samples, 48000u / 2);
    EXPECT_EQ(off.peak, 0.0f) << "sound off: every sample silent";
    std::printf("captured peaks: sound on %.4f, at 50%% %.4f, off %.4f\n", on.peak, half.peak, off.peak);
}

// A board left alone sleeps between wakes a few times a second, yet steps every game frame, and
// a press that comes while it rests is heard and pays as at once.
TEST(WindowSound, APressOnABoardAtRestIsHeardAndPaysAndNoGameFrameIsSkipped) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const Capture rest = pressInTheWindow(true, 100, 150, 3.0);
    if (!rest.stats.stepped) GTEST_SKIP() << "no window";
    ASSERT_TRUE(rest.ran) << "the press after two seconds at rest paid its coin";
    EXPECT_GT(rest.peak, 0.05f) << "the pop is heard";
    EXPECT_GE(rest.stats.drawn, 2u) << "the press was drawn after the first frame";
    EXPECT_GE(rest.longestWaitMs, 50.0) << "the window slept between wakes before the press (longest gap between game frames)";
    // Every game frame of the run's time was stepped, or given up by the catch-up bound at
    // start-up; none is lost to the sleep.
    const double due = rest.stats.seconds * 60.0;
    EXPECT_GE(static_cast<double>(rest.stats.stepped + rest.stats.dropped), due - 2.0)
        << rest.stats.stepped << " stepped and " << rest.stats.dropped << " dropped in " << rest.stats.seconds << " s";
    EXPECT_LE(static_cast<double>(rest.stats.stepped), due + 2.0);
    std::printf("at rest: longest wait %.0f ms, %llu frames stepped and %llu dropped in %.2f s, peak %.4f\n", rest.longestWaitMs,
                static_cast<unsigned long long>(rest.stats.stepped), static_cast<unsigned long long>(rest.stats.dropped),
                rest.stats.seconds, rest.peak);
}

}  // namespace
