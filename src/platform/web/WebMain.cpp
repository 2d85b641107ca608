// The game in a browser page: a WebGL 2 context on the page's canvas (the GLES 3.0 renderer
// unchanged), the frame loop on the browser's animation frames, the browser's events, sound,
// vibration, links and IndexedDB settings.
//
// The loop is the desktop window's (WindowPacing.h): game frames of 1/60 s stepped by the
// clock, a bounded catch-up when frames come late (a hidden tab comes back with one short
// burst), each game frame with the input of its own 1/60 s, and a draw only when the drawn
// revision moved (RedrawGate). While nothing on screen changes, the game frames run on timers
// instead of animation frames (an animation frame costs the page a full rendering pass even
// when the game draws nothing), a few times a second by IdlePacing, each running the frames
// that came due; input, a resize or the page shown again wakes the loop at once, and the first
// change shown goes back to animation frames.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowPacing.h"
#include "platform/input/PointerInput.h"
#include "platform/render/GlRenderer.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"
#include "quibbet/SettingsNotice.h"
#include "quibbet/Ui.h"
#include "platform/web/WebServices.h"
#include "platform/web/WebSettings.h"

EM_JS(void, qb_page_status, (const char* text), {
    var el = document.getElementById("status");
    if (el) {
        el.textContent = UTF8ToString(text);
        el.hidden = !el.textContent;
    }
});
EM_JS(void, qb_page_first_frame, (), {
    Module.quibbetFirstFrameMs = performance.now();
    if (Module.onQuibbetFirstFrame) Module.onQuibbetFirstFrame();
    Module.quibbetRegisterWorker();
});
// page.js: the wake lock, persistent storage and the safe area.
EM_JS(void, qb_page_keep_screen_on, (int on), { Module.quibbetKeepScreenOn(on); });
EM_JS(void, qb_page_ask_persist, (), {
    Module.quibbetPersist().then((answer) => Module._qb_web_persisted(answer));
});
EM_JS(void, qb_page_safe_area, (float* out), {
    const a = Module.quibbetSafeArea();
    for (let i = 0; i < 4; ++i) HEAPF32[(out >> 2) + i] = a[i];
});
EM_JS(void, qb_page_watch_safe_area, (), {
    const el = document.getElementById("safe-area");
    if (el && window.ResizeObserver) new ResizeObserver(() => Module._qb_web_resized()).observe(el, {box: "border-box"});
});
// The scene asked for in the page's address (?scene=NAME), in memory the caller frees.
EM_JS(char*, qb_page_scene, (), {
    return Module.quibbetCString(new URLSearchParams(location.search).get("scene") || "");
});

namespace qb {

namespace {

constexpr const char* kCanvas = "#canvas";
// The browser's answer to the request for persistent storage: 1 granted, 0 refused, -1 not
// asked (no such request in this browser).
constexpr const char* kPersistedKey = "web/persisted";

double nowSeconds() { return emscripten_get_now() / 1000.0; }

class WebApp {
public:
    bool start() {
        if (!openContext()) return false;
        std::string notice;
        EngineOptions opts;
        // Made by the engine before anything reads it, so the stored switches apply at once.
        opts.openSettings = [&notice] { return openBrowserSettings(notice); };
        opts.dataDir = "";  // the settings are the page's, set below
        opts.interactive = true;
        opts.deterministicLoads = false;
        opts.loadThreads = false;  // no threads in the page: a load reads its file in its frame
        engine_ = std::make_unique<Engine>(opts);
        engine_->log().setEcho(true);
        if (!notice.empty()) {
            engine_->log().write("settings: kept only until the page closes: " + notice);
            showSettingsNotice(*engine_, "Coins and choices cannot be kept in this browser (" + notice +
                                             "):\nthey last until the page closes", 12.0f);
        }
        engine_->setHaptics(std::make_unique<BrowserHaptics>());
        updateSize();

        char* asked = qb_page_scene();
        std::string scene = asked;
        std::free(asked);
        const auto& builds = engine_->content().buildList();
        if (scene.empty() || engine_->content().buildIndexOf(scene) < 0) scene = builds.empty() ? "" : builds[0];
        if (const auto errs = engine_->openScene(scene); !errs.empty()) {
            std::string text = "The game could not start: ";
            for (auto& m : errs) std::fprintf(stderr, "content: %s\n", m.c_str());
            qb_page_status((text + errs.front()).c_str());
            return false;
        }
        if (const std::string why = renderer_.init(); !why.empty()) {
            qb_page_status(("The renderer could not start: " + why).c_str());
            return false;
        }
        listen();
        qb_page_watch_safe_area();
        clock_ = FrameClock(nowSeconds() - FrameClock::kStep);  // the first frame at once
        onAnimationFrames();
        return true;
    }

    Engine& engine() { return *engine_; }
    void resized() { updateSize(); }
    /// CSS pixels per canvas pixel, for the page's hooks.
    float cssPerPixel() const { return 1.0f / pixelRatio_; }

private:
    bool openContext() {
        EmscriptenWebGLContextAttributes a;
        emscripten_webgl_init_context_attributes(&a);
        a.majorVersion = 2;
        a.minorVersion = 0;
        a.alpha = false;
        a.depth = true;
        a.antialias = true;
        a.premultipliedAlpha = false;
        a.preserveDrawingBuffer = false;  // a frame not drawn keeps the picture shown
        context_ = emscripten_webgl_create_context(kCanvas, &a);
        if (context_ <= 0) {
            qb_page_status("This browser has no WebGL 2, which the game needs.");
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        return true;
    }

    void updateSize() {
        double cssW = 0, cssH = 0;
        emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
        pixelRatio_ = static_cast<float>(std::max(emscripten_get_device_pixel_ratio(), 0.5));
        const int w = std::max(1, static_cast<int>(cssW * pixelRatio_ + 0.5));
        const int h = std::max(1, static_cast<int>(cssH * pixelRatio_ + 0.5));
        if (w != size_.x || h != size_.y) {
            emscripten_set_canvas_element_size(kCanvas, w, h);
            size_ = glm::ivec2(w, h);
        }
        engine_->setScreenSize(glm::vec2(size_));
        float inset[4] = {0, 0, 0, 0};  // CSS pixels: left, top, right, bottom
        qb_page_safe_area(inset);
        engine_->setSafeInsets(glm::vec4(inset[0], inset[1], inset[2], inset[3]) * pixelRatio_);
        // A phone browser's CSS pixel is about a dp.
        engine_->setScreenDpi(Engine::kDefaultDpi * pixelRatio_);
        redraw();
    }

    void listen() {
        emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebApp::onResize);
        emscripten_set_touchstart_callback(kCanvas, this, false, &WebApp::onTouch);
        emscripten_set_touchmove_callback(kCanvas, this, false, &WebApp::onTouch);
        emscripten_set_touchend_callback(kCanvas, this, false, &WebApp::onTouch);
        emscripten_set_touchcancel_callback(kCanvas, this, false, &WebApp::onTouch);
        emscripten_set_mousedown_callback(kCanvas, this, false, &WebApp::onMouse);
        // Moves and the release are taken on the whole page, so a drag that leaves the
        // canvas still ends.
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebApp::onMouse);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebApp::onMouse);
        emscripten_set_wheel_callback(kCanvas, this, false, &WebApp::onWheel);
        emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, false, &WebApp::onBlur);
        emscripten_set_visibilitychange_callback(this, false, &WebApp::onVisibility);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, false, &WebApp::onContextRestored);
    }

    void push(PointerEvent ev) {
        timeline_.push(nowSeconds(), ev);
        if (!ev.madeUp) wake();
        using K = PointerEvent::Kind;
        if (!askedPersist_ && !ev.madeUp && (ev.kind == K::FingerDown || ev.kind == K::MouseDown)) {
            askedPersist_ = true;
            // Asked each start until granted: a browser may grant it later (installed, visited).
            if (engine_->settings().getInt(kPersistedKey, 0) != 1) qb_page_ask_persist();
        }
    }

    // A draw is needed whatever the game does (resized, shown again, the context restored).
    void redraw() {
        gate_.force();
        wake();
    }

    // The canvas fills the page from its top-left corner, so client and canvas CSS pixels agree.
    glm::vec2 toPixels(long x, long y) const {
        return glm::clamp(glm::vec2(static_cast<float>(x), static_cast<float>(y)) * pixelRatio_, glm::vec2(0.0f),
                          glm::vec2(size_));
    }

    void startSound() {
        if (auto audio = startBrowserAudio()) engine_->setAudio(std::move(audio));
    }

    static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* t, void* self) {
        auto& app = *static_cast<WebApp*>(self);
        using K = PointerEvent::Kind;
        const K kind = type == EMSCRIPTEN_EVENT_TOUCHSTART ? K::FingerDown
                       : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? K::FingerMove
                       : type == EMSCRIPTEN_EVENT_TOUCHEND  ? K::FingerUp
                                                             : K::FingerCancel;
        for (int i = 0; i < t->numTouches; ++i) {
            const EmscriptenTouchPoint& p = t->touches[i];
            if (!p.isChanged) continue;
            PointerEvent ev;
            ev.kind = kind;
            ev.finger = p.identifier;
            ev.at = app.toPixels(p.clientX, p.clientY);
            app.push(ev);
        }
        app.touchEcho_.touched(nowSeconds());
        // Browsers let sound start only from a player's touch (its end, in some).
        if (kind == K::FingerDown || kind == K::FingerUp) app.startSound();
        return EM_TRUE;  // no scrolling, zooming or mouse events made from the touch
    }

    static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* m, void* self) {
        auto& app = *static_cast<WebApp*>(self);
        using K = PointerEvent::Kind;
        PointerEvent ev;
        // Mouse events a browser makes up after a touch would press a second time.
        ev.madeUp = app.touchEcho_.isEcho(nowSeconds());
        ev.at = app.toPixels(m->clientX, m->clientY);
        if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
            ev.kind = K::MouseMove;
        } else {
            if (m->button != 0) return EM_FALSE;
            ev.kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? K::MouseDown : K::MouseUp;
            if (ev.kind == K::MouseDown && !ev.madeUp) app.startSound();
        }
        app.push(ev);
        return EM_FALSE;
    }

    static EM_BOOL onWheel(int, const EmscriptenWheelEvent* w, void* self) {
        // A notch is about 100 pixels, 3 lines or a page; positive away from the player.
        const double per = w->deltaMode == DOM_DELTA_PIXEL ? 100.0 : w->deltaMode == DOM_DELTA_LINE ? 3.0 : 1.0;
        PointerEvent ev;
        ev.kind = PointerEvent::Kind::Wheel;
        ev.notches = static_cast<float>(-w->deltaY / per);
        static_cast<WebApp*>(self)->push(ev);
        return EM_TRUE;
    }

    static EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void* self) {
        PointerEvent ev;
        ev.kind = PointerEvent::Kind::FocusLost;
        static_cast<WebApp*>(self)->push(ev);
        return EM_FALSE;
    }

    static EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* v, void* self) {
        auto& app = *static_cast<WebApp*>(self);
        if (v->hidden) onBlur(0, nullptr, self);
        else app.redraw();
        return EM_FALSE;
    }

    static EM_BOOL onResize(int, const EmscriptenUiEvent*, void* self) {
        static_cast<WebApp*>(self)->updateSize();
        return EM_FALSE;
    }

    static EM_BOOL onContextRestored(int, const void*, void* self) {
        auto& app = *static_cast<WebApp*>(self);
        if (const std::string why = app.renderer_.init(); !why.empty()) qb_page_status(("The renderer could not restart: " + why).c_str());
        app.redraw();
        return EM_TRUE;
    }

    void onAnimationFrames() {
        emscripten_request_animation_frame_loop(&WebApp::onAnimationFrame, this);
    }

    static EM_BOOL onAnimationFrame(double, void* self) {
        auto& app = *static_cast<WebApp*>(self);
        const int ran = app.stepDue();
        app.idle_.ran(ran, app.drawIfChanged());
        app.keepScreenOnInToys();
        if (!app.idle_.quiet()) return EM_TRUE;
        app.sleep();
        return EM_FALSE;  // ends the animation frames
    }

    void sleep() {
        const double at = idle_.wakeAt(clock_, selfDue());
        timer_ = emscripten_set_timeout(&WebApp::onTimer, std::max(0.0, (at - nowSeconds()) * 1000.0), this);
    }

    static void onTimer(void* self) {
        auto& app = *static_cast<WebApp*>(self);
        app.timer_ = 0;
        const int ran = app.stepDue();
        app.keepScreenOnInToys();
        if (app.gate_.due(drawnRevision())) {
            app.idle_.wake();
            app.onAnimationFrames();  // drawn in the next animation frame
        } else {
            app.idle_.ran(ran, false);
            app.sleep();
        }
    }

    // Back to animation frames now, if the loop sleeps on a timer.
    void wake() {
        idle_.wake();
        if (timer_ == 0) return;
        emscripten_clear_timeout(timer_);
        timer_ = 0;
        onAnimationFrames();
    }

    // The real time by which the game may change by itself: at once while a tween runs or an ad
    // holds the game (its countdown shows), else when the next timed routine is due.
    double selfDue() {
        Engine& e = *engine_;
        if (e.paused || e.tweens().count() > 0) return 0.0;
        return frameEndReaching(clock_, e.time(), FrameClock::kStep, e.scheduler().nextDue(e.time()));
    }

    int stepDue() {
        return runDueFrames(
            clock_, timeline_, nowSeconds(), [&](const PointerEvent& ev) { input_.handle(ev, engine_->inputSystem()); },
            [&] {
                engine_->step(ScriptRunner::kStep);  // exactly the step of headless runs
                return true;
            });
    }

    // Draws when the drawn revision moved (or the canvas needs it); returns whether it drew.
    bool drawIfChanged() {
        const std::uint64_t state = drawnRevision();
        if (!gate_.due(state)) return false;
        renderer_.render(*engine_, size_);
        if (!drawnOnce_) {
            drawnOnce_ = true;
            qb_page_first_frame();
        }
        gate_.drawn(state);
        return true;
    }

    // The screen stays on while a toy is open, not in the menu (the first scene of the build).
    void keepScreenOnInToys() {
        const auto& builds = engine_->content().buildList();
        const bool toy = !builds.empty() && engine_->activeSceneName() != builds[0];
        if (toy == screenOn_) return;
        screenOn_ = toy;
        qb_page_keep_screen_on(toy ? 1 : 0);
    }

    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    std::unique_ptr<Engine> engine_;
    GlRenderer renderer_;
    PointerTranslator input_;
    FrameClock clock_{0.0};
    TimedEvents<PointerEvent> timeline_;
    glm::ivec2 size_{0};
    float pixelRatio_ = 1.0f;
    TouchEcho touchEcho_;
    RedrawGate gate_;
    IdlePacing idle_;
    long timer_ = 0;  // the sleeping loop's timeout, 0 while on animation frames
    bool drawnOnce_ = false;
    bool askedPersist_ = false;
    bool screenOn_ = false;
};

WebApp* gApp = nullptr;
std::string gReply;

}  // namespace

}  // namespace qb

// --- the page's hooks (tests and tools read the game through them) --------------------------

/// The dump of headless runs, as JSON text.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qb_web_dump() {
    qb::gReply = qb::gApp ? qb::dumpState(qb::gApp->engine()).dump() : "null";
    return qb::gReply.c_str();
}

/// Where a finger presses PATH, in CSS pixels of the page: a UI button's centre, else the
/// object's collider centre through the main camera, as the script lines `click` and `tap` do.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qb_web_point_of(const char* path) {
    nlohmann::json out;
    if (!qb::gApp) {
        out["error"] = "the game has not started";
    } else {
        qb::Engine& e = qb::gApp->engine();
        glm::vec2 p(0.0f);
        std::string err;
        qb::GameObject* o = e.findPath(path);
        if (o && o->getComponent<qb::Button>()) {
            p = qb::Ui::screenRect(*o, e.screenSize()).center();
        } else {
            qb::ScriptRunner run(e);
            if (!run.screenPointOf(path, p, err)) out["error"] = err;
        }
        if (err.empty()) {
            out["x"] = p.x * qb::gApp->cssPerPixel();
            out["y"] = p.y * qb::gApp->cssPerPixel();
        }
    }
    qb::gReply = out.dump();
    return qb::gReply.c_str();
}

/// The answer to the request for persistent storage, recorded in the settings.
extern "C" EMSCRIPTEN_KEEPALIVE void qb_web_persisted(int answer) {
    if (qb::gApp) qb::gApp->engine().settings().setInt(qb::kPersistedKey, answer);
}

/// The safe area changed (the page's probe element resized).
extern "C" EMSCRIPTEN_KEEPALIVE void qb_web_resized() {
    if (qb::gApp) qb::gApp->resized();
}

int main() {
    static qb::WebApp app;
    if (app.start()) qb::gApp = &app;
    return 0;
}
