// The game in a window (SDL2 + OpenGL ES 3.0), and pictures of headless runs.
//
// The loop steps game frames of 1/60 s by the clock (WindowPacing.h: several per drawn frame
// when drawing falls behind, each with the input of its own 1/60 s) and draws only when
// something visible changed. Between frames it sleeps in the event wait; input wakes it to be
// queued with its time but never adds a frame. A screen at rest wakes a few times a second
// (IdlePacing, as the page does) and runs the frames that came due, every one of them.
#include "platform/app/Program.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include <poll.h>

#include <SDL.h>

#include "platform/app/Headless.h"
#include "platform/app/WindowPacing.h"
#include "platform/app/WindowSplash.h"
#include "platform/audio/SdlAudio.h"
#include "platform/input/SdlInput.h"
#include "quibbet/Components.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Offscreen.h"
#include "quibbet/GameObject.h"
#include "platform/schedule/Background.h"
#include "quibbet/Ui.h"

namespace qb {

int x11ConnectionOf(SDL_Window* window);  // WindowX11.cpp: -1 when not on X
bool x11FillBackground(SDL_Window* window, Uint8 r, Uint8 g, Uint8 b);  // false when not on X
bool x11PutSplash(SDL_Window* window, const SplashLook& look, float fill);                     // false when not on X

namespace {
std::optional<std::chrono::steady_clock::time_point> gProgramStart;
}

void markProgramStart() {
    if (!gProgramStart) gProgramStart = std::chrono::steady_clock::now();
}

// =============================================================================================
// Pictures of headless runs
// =============================================================================================

std::string saveScreenshot(Engine& e, const std::string& file) {
    const glm::ivec2 size(e.screenSize());
    std::vector<std::uint8_t> rgb;
    std::string why = renderOffscreen(e, size, rgb);
    if (!why.empty()) return why;
    return writePng(file, size.x, size.y, rgb);
}

namespace {

// `screenshot FILE`: a picture of the frame the script has reached.
const bool kScreenshotCommand = [] {
    addScriptCommand({"screenshot", {"screenshot FILE"}, "render the current frame offscreen to a PNG", 0,
                      ScriptCommandInfo::kAnyCount, [](ScriptRunner& run, const ScriptLine& line) -> std::string {
        if (line.args.size() != 1) return "screenshot takes one FILE (a .png path)";
        const std::string why = run.picture ? run.picture(line.args[0]) : saveScreenshot(run.engine(), line.args[0]);
        return why.empty() ? "" : "screenshot: " + why;
    }});
    return true;
}();

// =============================================================================================
// The window
// =============================================================================================

// Start-up phases in milliseconds from the program's start (or from the window run's, when
// a test or benchmark calls runWindow itself). With QUIBBET_TIMING set they are printed on
// stderr as one "timing:" line once the first scene is on screen; tests/first_frame.sh reads it.
class StartupTiming {
public:
    using Clock = std::chrono::steady_clock;
    StartupTiming() {
        const Clock::time_point now = Clock::now();
        origin_ = gProgramStart ? *gProgramStart : now;
        gProgramStart.reset();  // a later window run in the same process times itself
        // The wall time of the origin, so a caller can add what came before (the process start).
        wallOrigin_ = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                      std::chrono::duration<double>(now - origin_).count();
    }
    double ms(Clock::time_point t = Clock::now()) const {
        return std::chrono::duration<double, std::milli>(t - origin_).count();
    }
    // The scene is built on a worker meanwhile, which marks its own steps.
    double mark(const char* phase) {
        const std::lock_guard<std::mutex> hold(lock_);
        const double at = ms();
        marks_.emplace_back(phase, at);
        return at;
    }
    std::string line() const {
        const std::lock_guard<std::mutex> hold(lock_);
        std::ostringstream out;
        out << "timing:" << std::fixed << std::setprecision(1);
        for (std::size_t i = 0; i < marks_.size(); ++i) out << (i ? ", " : " ") << marks_[i].first << ' ' << marks_[i].second << " ms";
        out << std::setprecision(6) << " (from the program's start at unix " << wallOrigin_ << " s)";
        return out.str();
    }

private:
    Clock::time_point origin_;
    double wallOrigin_ = 0;
    mutable std::mutex lock_;
    std::vector<std::pair<const char*, double>> marks_;
};

bool displayReachable() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Without these SDL would try the console's DRM devices or fail with its own message.
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("SDL_VIDEODRIVER");
#else
    return true;
#endif
}

glm::ivec2 fitToDisplay(glm::ivec2 want) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0) return want;
    if (want.x <= r.w && want.y <= r.h) return want;
    const float s = std::min(static_cast<float>(r.w) / want.x, static_cast<float>(r.h) / want.y) * 0.95f;
    return glm::ivec2(std::max(160, static_cast<int>(want.x * s)), std::max(160, static_cast<int>(want.y * s)));
}

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~Window() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

bool writeBackBuffer(glm::ivec2 size, const std::string& file, std::string& why) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * size.y * 4), rgb(static_cast<std::size_t>(size.x) * size.y * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * size.x + x) * 3 + c] =
                    rgba[(static_cast<std::size_t>(size.y - 1 - y) * size.x + x) * 4 + c];
    why = writePng(file, size.x, size.y, rgb);
    return why.empty();
}

// The loading panel of the first frame until the first scene is on screen: drawn at once,
// again when the window is exposed or resized, its bar moving while the start-up works. On X
// it is put straight into the window before GL is up; elsewhere it is drawn with GL.
class StartupScreen {
public:
    StartupScreen(Window& w, StartupTiming& timing, SplashLook look) : w_(w), timing_(timing), look_(std::move(look)) {}

    // The window exists, GL does not yet.
    void showBeforeGl() {
        const glm::vec3 mid = (look_.top + look_.bottom) * 0.5f * 255.0f + 0.5f;
        if (x11FillBackground(w_.window, static_cast<Uint8>(mid.r), static_cast<Uint8>(mid.g), static_cast<Uint8>(mid.b)))
            timing_.mark("background");
        onX_ = x11PutSplash(w_.window, look_, fill_);
        if (onX_) shownAt();
    }
    // GL is up: the first frame, if it is not on screen yet.
    void show() {
        if (!onX_) present(fill_);
    }
    double firstFrameMs() const { return firstFrameMs_; }

    // Takes the window's events while the start-up waits; false once the player closed it.
    // Without `draw` the panel is left as it is: the scene's first frame comes next.
    bool poll(bool draw = true) {
        SDL_Event ev;
        bool redraw = false;
        while (SDL_PollEvent(&ev) == 1) {
            if (ev.type == SDL_QUIT || (ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK)))
                closed_ = true;
            else if (ev.type == SDL_WINDOWEVENT && ev.window.event != SDL_WINDOWEVENT_FOCUS_LOST &&
                     ev.window.event != SDL_WINDOWEVENT_FOCUS_GAINED)
                redraw = true;
            // Input before the first scene has nothing to act on.
        }
        // The bar creeps on a long wait (a tenth of the rest each time) and never fills.
        if (draw && (redraw || timing_.ms() - lastDrawMs_ >= 100.0)) present(fill_ + (0.9f - fill_) * 0.1f);
        return !closed_;
    }
    bool closed() const { return closed_; }

private:
    void present(float fill) {
        fill_ = fill;
        if (onX_ && x11PutSplash(w_.window, look_, fill)) {
            shownAt();
            return;
        }
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(w_.window, &dw, &dh);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        const std::string why = drawSplashGl(paintSplash(look_, glm::ivec2(std::max(dw, 1), std::max(dh, 1)), fill));
        if (!why.empty()) {
            // Still not black: the background alone.
            const glm::vec3 mid = (look_.top + look_.bottom) * 0.5f;
            glClearColor(mid.r, mid.g, mid.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        SDL_GL_SwapWindow(w_.window);
        shownAt();
    }
    void shownAt() {
        lastDrawMs_ = timing_.ms();
        if (firstFrameMs_ < 0) firstFrameMs_ = timing_.mark("first frame");
    }

    Window& w_;
    StartupTiming& timing_;
    const SplashLook look_;
    float fill_ = 0.05f;
    double firstFrameMs_ = -1.0, lastDrawMs_ = 0.0;
    bool onX_ = false, closed_ = false;
};

// Opens the window with a GLES 3.0 context; on failure says why (or only sets noDisplay
// where there is nothing to show a window on).
bool openWindow(const CommandLine& cl, Window& w, bool& noDisplay, StartupScreen& screen) {
    if (!displayReachable()) {
        noDisplay = true;
        return false;
    }
    // One press per tap: no mouse events made from touches, no touches made from the mouse.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // made, then dropped by SdlInputTranslator
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");  // the same GLES library as offscreen pictures
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Only the display systems the environment names: an X display that is not there must not
    // fall through to Wayland, whose library prints its own complaint before our one line.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        const bool x = std::getenv("DISPLAY"), wayland = std::getenv("WAYLAND_DISPLAY");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, x && wayland ? "x11,wayland" : x ? "x11" : "wayland");
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        noDisplay = true;
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
        noDisplay = true;
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // A plain window: smooth edges come from the loop's own multisampled framebuffer. A
    // multisampled window costs a software renderer a tenth of a second to make and as much
    // again on its first swap, all before the first frame can show.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    const glm::ivec2 want = fitToDisplay(cl.size ? *cl.size : glm::ivec2(720, 1280));
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w.window = SDL_CreateWindow("Quibbet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.x, want.y, flags);
    if (w.window) {
        // Making the GL context can take longer than the whole first frame.
        screen.showBeforeGl();
        w.gl = SDL_GL_CreateContext(w.window);
    }
    if (!w.window || !w.gl) {
        std::cerr << "quibbet: cannot open an OpenGL ES 3.0 window: " << SDL_GetError() << '\n';
        noDisplay = true;
        return false;
    }
    SDL_GL_MakeCurrent(w.window, w.gl);
    // With vsync the swap waits for the display; without it (or where it is not honoured, as
    // under Xvfb) the loop's own wait paces the frames.
    SDL_GL_SetSwapInterval(1);
    return true;
}

// Builds the engine for a player and opens the first scene behind the loading panel: the
// scene's file is read and built on a worker thread while the renderer compiles its shaders
// and the window stays responsive. nullptr after saying why not, or when the player closed the
// window.
std::unique_ptr<Engine> startEngine(const CommandLine& cl, Window& w, StartupScreen& screen, GlRenderer& renderer,
                                    RenderTarget& target, StartupTiming& timing, bool& rendererFailed) {
    EngineOptions opts = engineOptions(cl);
    opts.deterministicLoads = false;  // a player's loads run in the background
    auto e = std::make_unique<Engine>(opts);
    e->log().setEcho(true);
    if (!e->settingsNotice().empty()) std::cout << "quibbet: " << e->settingsNotice() << '\n';
    e->setHaptics(std::make_unique<DesktopHaptics>());
    timing.mark("engine");
    const auto& builds = e->content().buildList();
    const std::string scene = !cl.scene.empty() ? cl.scene : builds.empty() ? "" : builds[0];
    if (e->content().buildIndexOf(scene) < 0) {
        std::cerr << "quibbet: no scene \"" << scene << "\" in the build list\n";
        return nullptr;
    }
    std::vector<std::string> errs;
    std::exception_ptr failed;
    {
        // Until the job is done the engine is the worker's: this thread only draws the panel.
        Engine& engine = *e;
        const std::string path = engine.content().scenePath(scene);
        std::unique_ptr<BackgroundWorker> worker = makePlatformWorker();
        std::shared_ptr<BackgroundJob> build = worker->start([&engine, &errs, &failed, &timing, scene, path] {
            SceneDoc doc;
            try {
                doc = engine.content().read(scene, path);
            } catch (const std::exception& ex) {
                doc.errors.push_back(path + ": " + ex.what());
            }
            timing.mark("scene read");
            try {
                errs = engine.openScene(scene, std::move(doc));
            } catch (...) {
                failed = std::current_exception();
            }
            timing.mark("scene built");
        });
        if (const std::string why = renderer.init(); !why.empty()) {
            build->wait();
            std::cerr << "quibbet: the renderer could not start: " << why << '\n';
            rendererFailed = true;
            return nullptr;
        }
        timing.mark("renderer");
        if (!build->done()) {
            // The window's target is made meanwhile (a software renderer clears all its
            // samples when it makes them); the first frame makes it where this fails.
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(w.window, &dw, &dh);
            if (target.bind(glm::ivec2(std::max(dw, 1), std::max(dh, 1)), 4, windowColorFormat()).empty())
                timing.mark("target made");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        while (!build->done()) {
            if (!screen.poll()) break;
            SDL_Delay(2);
        }
        build->wait();  // the worker goes before what it uses may
    }
    if (failed) std::rethrow_exception(failed);
    if (screen.closed() || !screen.poll(false)) return nullptr;
    if (!errs.empty()) {
        for (auto& m : errs) std::cerr << "content: " << m << '\n';
        return nullptr;
    }
    return e;
}

double clockNow() {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

// The frame loop of a window (see the file's banner and WindowPacing.h).
class WindowLoop {
public:
    WindowLoop(const CommandLine& cl, Window& w, Engine& e, GlRenderer& r, RenderTarget& target, const WindowHooks& hooks,
               StartupTiming& timing, double firstFrameMs)
        : cl_(cl), w_(w), e_(e), renderer_(r), target_(target), hooks_(hooks), timing_(timing), firstFrameMs_(firstFrameMs),
          start_(clockNow()), clock_(start_ - FrameClock::kStep) {
        // The clock starts one step back, so the first frame is stepped and drawn at once.
        updateSize();
        xConnection_ = x11ConnectionOf(w.window);
        // The scene's first frame in its steps, for the timing line; later frames mark nothing.
        renderer_.setStepMarks([this](const char* step) { timing_.mark(step); });
    }

    void run() {
        while (running_) {
            waitAndPoll();
            if (!running_) break;
            const int ran = runDueFrames(clock_, timeline_, clockNow(), [&](const SDL_Event& ev) { feed(ev); },
                                         [&] { return stepFrame(); });
            const bool drew = (ran > 0 || gate_.forced()) && drawIfChanged();
            idle_.ran(ran, drew);
            if (cl_.quitAfterSeconds > 0 && clockNow() - start_ >= cl_.quitAfterSeconds) running_ = false;
        }
        seconds_ = clockNow() - start_;
    }

    // The picture asked for and the summary line; returns the exit code.
    int finish() {
        int rc = 0;
        if (!cl_.screenshot.empty()) {
            drawScene();
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            std::string why;
            if (!writeBackBuffer(drawable_, cl_.screenshot, why)) {
                std::cerr << "screenshot: " << why << '\n';
                rc = 1;
            }
        }
        WindowStats s{stepped_, drawn_, clock_.dropped(), seconds_};
        if (hooks_.stats) *hooks_.stats = s;
        std::cout << "window: " << s.stepped << " frames stepped, " << s.drawn << " drawn in " << std::fixed
                  << std::setprecision(2) << s.seconds << " s; first frame " << std::setprecision(0) << firstFrameMs_
                  << " ms after start; " << s.dropped << " game frames dropped by the catch-up bound; the scene's first frame "
                  << sceneFrameMs_ << " ms after start\n";
        return rc;
    }

private:
    void updateSize() {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(w_.window, &dw, &dh);
        SDL_GetWindowSize(w_.window, &ww, &wh);
        drawable_ = glm::ivec2(std::max(dw, 1), std::max(dh, 1));
        e_.setScreenSize(glm::vec2(drawable_));
        e_.setScreenDpi(cl_.dpi > 0.0f ? cl_.dpi : displayDpi(float(drawable_.x) / float(std::max(ww, 1))));
        input_.setScale(glm::vec2(drawable_) / glm::vec2(std::max(ww, 1), std::max(wh, 1)), glm::vec2(drawable_));
    }

    // The display's density in drawable pixels, 0 when it does not say or says nonsense (a
    // virtual display may report no physical size at all).
    float displayDpi(float pixelsPerPoint) const {
        float diagonal = 0.0f;
        const int display = SDL_GetWindowDisplayIndex(w_.window);
        if (display < 0 || SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) != 0) return 0.0f;
        const float dpi = diagonal * pixelsPerPoint;
        return dpi >= 40.0f && dpi <= 2000.0f ? dpi : 0.0f;
    }

    // Sleeps until the next game frame is due (or the quit time, or input), then takes every
    // event waiting. Window events act at once; input waits for its game frame.
    void waitAndPoll() {
        // Events pushed from other threads since the last pass are not on the connection.
        if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) idle_.wake();
        double until = idle_.wakeAt(clock_, selfDue());
        if (cl_.quitAfterSeconds > 0) until = std::min(until, start_ + cl_.quitAfterSeconds);
        const double wait = until - clockNow();
        const int ms = wait > 0.0005 ? static_cast<int>(std::ceil(wait * 1000.0)) : 0;
        SDL_Event ev;
        if (xConnection_ < 0) {
            bool have = ms > 0 ? SDL_WaitEventTimeout(&ev, ms) == 1 : SDL_PollEvent(&ev) == 1;
            // A flood of events must not hold the loop: the rest waits for the next pass.
            for (int n = 0; have; have = ++n < kEventsPerPass && SDL_PollEvent(&ev) == 1) take(ev);
            return;
        }
        // On X the loop waits on the connection itself: SDL's wait and pump ask the connection
        // a dozen times a pass, most of an idle window's CPU. SDL reads the connection when it
        // has something, after each draw (the driver may have queued events meanwhile) and a
        // few times a second in any case; events pushed from other threads are taken each pass.
        pollfd fd{xConnection_, POLLIN, 0};
        if (::poll(&fd, 1, ms) > 0 || --pumpIn_ <= 0 || idle_.quiet()) {
            SDL_PumpEvents();
            pumpIn_ = kPumpEvery;
        }
        for (int n = 0; n < kEventsPerPass && SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1; ++n)
            take(ev);
    }

    // The real time by which the game may change by itself: at once while a tween runs, a load
    // is under way or an ad holds the game (its countdown shows), else when the next timed
    // routine is due.
    double selfDue() {
        if (e_.paused || e_.tweens().count() > 0 || e_.loading()) return 0.0;
        return frameEndReaching(clock_, e_.time(), FrameClock::kStep, e_.scheduler().nextDue(e_.time()));
    }

    void take(const SDL_Event& ev) {
        idle_.wake();
        if (ev.type == SDL_QUIT) running_ = false;
        else if (ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK))
            running_ = false;
        else if (ev.type == SDL_WINDOWEVENT && ev.window.event != SDL_WINDOWEVENT_FOCUS_LOST) {
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: updateSize(); [[fallthrough]];
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED: gate_.force(); break;
                default: break;
            }
        } else {
            timeline_.push(eventTime(ev), ev);  // input, and focus loss in its place among it
        }
    }

    // When an event arrived, on the loop's clock (SDL stamps events in milliseconds).
    static double eventTime(const SDL_Event& ev) {
        const double now = clockNow();
        const Uint32 age = SDL_GetTicks() - ev.common.timestamp;  // wraps correctly
        return now - std::min(static_cast<double>(age) / 1000.0, 1.0);
    }

    void feed(const SDL_Event& ev) {
        if (ev.type == SDL_WINDOWEVENT) input_.cancelAll(e_.inputSystem());  // focus lost
        else input_.handle(ev, e_.inputSystem());
    }

    bool stepFrame() {
        e_.step(ScriptRunner::kStep);  // exactly the step of headless runs
        if (++stepped_ == 1) timing_.mark("scene stepped");
        if (hooks_.stepped) hooks_.stepped(e_);
        if (cl_.quitAfterFrames > 0 && stepped_ >= static_cast<std::uint64_t>(cl_.quitAfterFrames)) running_ = false;
        return running_;
    }

    // Into the multisampled framebuffer, resolved into the window's; straight into the
    // window's (with hard edges) where the driver cannot make one.
    void drawScene() {
        if (!targetFailed_) {
            if (!windowFormat_) windowFormat_ = windowColorFormat();
            if (const std::string why = target_.bind(drawable_, 4, windowFormat_); !why.empty()) {
                std::cerr << "quibbet: drawing without smooth edges: " << why << '\n';
                targetFailed_ = true;
            }
            if (sceneFrameMs_ < 0) timing_.mark("target");
        }
        if (targetFailed_) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderer_.render(e_, drawable_);
            return;
        }
        renderer_.render(e_, drawable_);
        target_.resolveInto(0);
    }

    // True when it drew.
    bool drawIfChanged() {
        // Anything drawn that changed moved the drawn revision.
        const std::uint64_t state = drawnRevision();
        if (!gate_.due(state)) return false;
        drawScene();
        SDL_GL_SwapWindow(w_.window);
        pumpIn_ = 0;
        ++drawn_;
        if (sceneFrameMs_ < 0) {
            sceneFrameMs_ = timing_.mark("scene frame");
            renderer_.setStepMarks(nullptr);
            if (const char* t = std::getenv("QUIBBET_TIMING"); t && *t && std::strcmp(t, "0") != 0)
                std::cerr << timing_.line() << '\n';
            // Probing the sound devices can take a tenth of a second; the first frame
            // should not wait for it.
            std::string why;
            auto audio = openSdlAudio(why);
            if (audio) e_.setAudio(std::move(audio));
            else std::cout << "quibbet: " << why << "; playing without sound\n";
        }
        gate_.drawn(state);
        return true;
    }

    static constexpr int kEventsPerPass = 2000;
    static constexpr int kPumpEvery = 6;  // passes

    const CommandLine& cl_;
    Window& w_;
    Engine& e_;
    GlRenderer& renderer_;
    RenderTarget& target_;
    const WindowHooks& hooks_;
    StartupTiming& timing_;
    const double firstFrameMs_;
    SdlInputTranslator input_;
    GLenum windowFormat_ = 0;  // the target's colour, the window's own so it resolves straight in
    bool targetFailed_ = false;
    glm::ivec2 drawable_{0};
    const double start_;
    FrameClock clock_;
    TimedEvents<SDL_Event> timeline_;
    bool running_ = true;
    RedrawGate gate_;
    IdlePacing idle_;
    std::uint64_t stepped_ = 0, drawn_ = 0;
    double sceneFrameMs_ = -1.0, seconds_ = 0.0;
    int xConnection_ = -1, pumpIn_ = 0;
};

}  // namespace

int runWindow(const CommandLine& cl, bool& noDisplay, const WindowHooks& hooks) {
    noDisplay = false;
    StartupTiming timing;
    Window w;
    // The first frame's look, from the scene the window opens; what cannot be read is left
    // out, and the engine reports the content's problems itself.
    StartupScreen screen(w, timing, readSplashLook(engineOptions(cl).contentDir, cl.scene));
    timing.mark("splash look");
    if (!openWindow(cl, w, noDisplay, screen)) return 1;
    timing.mark("window");
    screen.show();
    std::unique_ptr<Engine> e;
    GlRenderer renderer;  // goes before the engine, as its meshes' GPU copies are the renderer's
    RenderTarget target;  // the frames' multisampled target, made while the scene builds
    bool rendererFailed = false;
    e = startEngine(cl, w, screen, renderer, target, timing, rendererFailed);
    if (!e) {
        if (!screen.closed() || rendererFailed) return 1;
        std::cout << "window: closed before the first scene was shown; first frame " << std::fixed << std::setprecision(0)
                  << screen.firstFrameMs() << " ms after start\n";
        return 0;
    }
    if (hooks.started) hooks.started(*e);
    WindowLoop loop(cl, w, *e, renderer, target, hooks, timing, screen.firstFrameMs());
    loop.run();
    if (hooks.finished) hooks.finished(*e);
    return loop.finish();
}

}  // namespace qb
