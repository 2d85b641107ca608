// The game in a window (SDL2 + OpenGL ES 3.0), and pictures of headless runs.
//
// The loop steps frames at the display's rate while anything moves, but draws and presents only
// when something visible changed or input arrived. Left alone, it sleeps in the event queue
// until the next timed routine or invocation is due (at most a quarter second), so an idle toy
// costs next to nothing.
#include "platform/app/Program.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>

#include <SDL.h>

#include "platform/app/Headless.h"
#include "platform/audio/SdlAudio.h"
#include "platform/input/SdlInput.h"
#include "platform/render/Components.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Offscreen.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Ui.h"

namespace qb {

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
        return run.picture ? run.picture(line.args[0]) : saveScreenshot(run.engine(), line.args[0]);
    }});
    return true;
}();

// =============================================================================================
// The window
// =============================================================================================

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

}  // namespace

int runWindow(const CommandLine& cl, bool& noDisplay) {
    noDisplay = false;
    const double startedAt = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    if (!displayReachable()) {
        noDisplay = true;
        return 1;
    }
    // One press per tap: no mouse events made from touches, no touches made from the mouse.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // made, then dropped by SdlInputTranslator
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");  // the same GLES library as offscreen pictures
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        noDisplay = true;
        return 1;
    }
    Window w;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy")) {
        noDisplay = true;
        return 1;
    }

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    const glm::ivec2 want = fitToDisplay(cl.size ? *cl.size : glm::ivec2(720, 1280));
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    w.window = SDL_CreateWindow("Quibbet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.x, want.y, flags);
    if (!w.window) {
        // Some drivers have no multisampled visuals; smooth edges are not worth no window.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        w.window = SDL_CreateWindow("Quibbet", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, want.x, want.y, flags);
    }
    if (w.window) w.gl = SDL_GL_CreateContext(w.window);
    if (!w.window || !w.gl) {
        std::cerr << "quibbet: cannot open an OpenGL ES 3.0 window: " << SDL_GetError() << '\n';
        noDisplay = true;
        return 1;
    }
    SDL_GL_MakeCurrent(w.window, w.gl);
    // With vsync the swap waits for the display; without it (or where it is not honoured, as
    // under Xvfb) the loop's own wait paces the frames.
    SDL_GL_SetSwapInterval(1);

    EngineOptions opts = engineOptions(cl);
    opts.deterministicLoads = false;  // a player's loads run in the background
    Engine e(opts);
    e.log().setEcho(true);
    if (!e.settingsNotice().empty()) std::cout << "quibbet: " << e.settingsNotice() << '\n';
    e.setHaptics(std::make_unique<DesktopHaptics>());
    const std::string scene = !cl.scene.empty() ? cl.scene : e.content().buildList().empty() ? "" : e.content().buildList()[0];
    if (e.content().buildIndexOf(scene) < 0) {
        std::cerr << "quibbet: no scene \"" << scene << "\" in the build list\n";
        return 1;
    }
    if (const auto errs = e.openScene(scene); !errs.empty()) {
        for (auto& m : errs) std::cerr << "content: " << m << '\n';
        return 1;
    }
    GlRenderer renderer;
    if (const std::string why = renderer.init(); !why.empty()) {
        std::cerr << "quibbet: the renderer could not start: " << why << '\n';
        return 1;
    }

    SdlInputTranslator input;
    glm::ivec2 drawable(0);
    auto updateSize = [&] {
        int dw = 0, dh = 0, ww = 0, wh = 0;
        SDL_GL_GetDrawableSize(w.window, &dw, &dh);
        SDL_GetWindowSize(w.window, &ww, &wh);
        drawable = glm::ivec2(std::max(dw, 1), std::max(dh, 1));
        e.setScreenSize(glm::vec2(drawable));
        input.setScale(glm::vec2(drawable) / glm::vec2(std::max(ww, 1), std::max(wh, 1)), glm::vec2(drawable));
    };
    updateSize();

    SDL_DisplayMode mode{};
    const int hz = SDL_GetWindowDisplayMode(w.window, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const double period = 1.0 / hz;
    constexpr double kIdleWait = 0.25;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto now = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };

    bool running = true, forceDraw = true;
    std::uint64_t shown = 0;
    std::uint64_t stepped = 0, drawn = 0;
    double firstFrameAt = -1.0;
    double last = now(), wakeAt = last;
    const double loopStart = last;
    while (running) {
        bool inputArrived = false;
        SDL_Event ev;
        const double wait = wakeAt - now();
        bool have = wait > 0.001 ? SDL_WaitEventTimeout(&ev, static_cast<int>(std::ceil(wait * 1000.0))) == 1
                                 : SDL_PollEvent(&ev) == 1;
        while (have) {
            if (ev.type == SDL_QUIT) running = false;
            else if (ev.type == SDL_KEYDOWN && (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK))
                running = false;
            else if (ev.type == SDL_WINDOWEVENT) {
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESIZED:
                        updateSize();
                        forceDraw = true;
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESTORED: forceDraw = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        input.cancelAll(e.inputSystem());
                        inputArrived = true;
                        break;
                    default: break;
                }
            } else if (input.handle(ev, e.inputSystem())) {
                inputArrived = true;
            }
            have = SDL_PollEvent(&ev) == 1;
        }
        if (!running) break;
        const double t = now();
        // A press is stepped and drawn at once; anything else waits for its frame.
        if (!inputArrived && !forceDraw && t < wakeAt) continue;

        e.step(static_cast<float>(std::clamp(t - last, 0.0, kIdleWait)));
        last = t;
        ++stepped;
        // Anything drawn that changed moved the drawn revision.
        const std::uint64_t state = drawnRevision();
        const bool draw = forceDraw || state != shown;
        if (draw) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderer.render(e, drawable);
            SDL_GL_SwapWindow(w.window);
            ++drawn;
            if (firstFrameAt < 0) {
                firstFrameAt = now();
                // Probing the sound devices can take a tenth of a second; the first frame
                // should not wait for it.
                std::string why;
                auto audio = openSdlAudio(why);
                if (audio) e.setAudio(std::move(audio));
                else std::cout << "quibbet: " << why << "; playing without sound\n";
            }
            forceDraw = false;
            shown = state;
        }

        // Frame steps keep the display's pace even when nothing is drawn: per-frame game logic
        // must see every frame. A step of an idle toy costs microseconds; the draw is what
        // is skipped, and between frames the loop sleeps in the event wait.
        wakeAt = std::max(wakeAt + period, t + 0.25 * period);

        if (cl.quitAfterFrames > 0 && stepped >= static_cast<std::uint64_t>(cl.quitAfterFrames)) running = false;
        if (cl.quitAfterSeconds > 0 && now() - loopStart >= cl.quitAfterSeconds) running = false;
    }

    int rc = 0;
    if (!cl.screenshot.empty()) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        renderer.render(e, drawable);
        std::string why;
        if (!writeBackBuffer(drawable, cl.screenshot, why)) {
            std::cerr << "screenshot: " << why << '\n';
            rc = 1;
        }
    }
    std::cout << "window: " << stepped << " frames stepped, " << drawn << " drawn in " << std::fixed
              << std::setprecision(2) << (now() - loopStart) << " s; first frame " << std::setprecision(0)
              << (firstFrameAt - startedAt) * 1000.0 << " ms after start\n";
    return rc;
}

}  // namespace qb
