/*
 * Sets up an EGL context that needs no window, draws a scene into a multisampled framebuffer,
 * reads the pixels back and encodes them as PNG. One EGL display and one set of context, renderer
 * and target are made on first use and shared by the whole process. A picture makes that context
 * current, binds the target at the wanted size, lets the renderer draw, resolves the samples into
 * a plain framebuffer and flips the rows so the top comes first. Errors travel as text, with an
 * empty string for success. The GL calls here need a current context, and the target must be bound
 * before it is resolved or read.
 */
#include "platform/render/Offscreen.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "platform/scene/SceneHost.h"
#include "platform/core/Files.h"
#include "platform/render/GlRenderer.h"

namespace qb {

namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// eglGetError also resets the stored error, so this must be called once and straight after the
// failing call; another EGL call in between would replace the code. A failure with EGL_BAD_ACCESS
// gives "eglMakeCurrent failed (EGL error 0x3002)".
std::string eglErrorText(const char* what) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buf;
}

// `error` is filled in exactly when `display` stays EGL_NO_DISPLAY. `surfaceless` decides later
// whether a context needs a pbuffer.
struct Display {
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;
    std::string error;
};

// One display for the process: initialising EGL loads the driver, which is the slow part.
Display& sharedDisplay() {
    // The static's initialiser runs once, even with several threads calling, and its outcome is
    // kept: a failed set-up is not tried again in this process.
    static Display d = [] {
        Display out;
        // Asking without a display returns the client extensions, or null where EGL doesn't
        // support that query, hence the null check before strstr.
        const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (ext && std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
            // An extension's entry point need not be exported by the EGL library, so it is fetched
            // at run time and may be null.
            auto getPlatformDisplay =
                reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay) {
                EGLDisplay dpy = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
                if (dpy != EGL_NO_DISPLAY && eglInitialize(dpy, nullptr, nullptr)) {
                    out.display = dpy;
                    out.surfaceless = true;
                    return out;
                }
            }
        }
        // Reached also when the surfaceless platform is advertised but does not initialise, so
        // that case still gets a second chance.
        EGLDisplay dpy = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (dpy != EGL_NO_DISPLAY && eglInitialize(dpy, nullptr, nullptr)) {
            out.display = dpy;
            return out;
        }
        out.error = "no EGL display: neither Mesa's surfaceless platform nor a default display could be initialised";
        return out;
    }();
    return d;
}

}  // namespace

// =============================================================================================
// EglContext
// =============================================================================================

std::unique_ptr<EglContext> EglContext::create(std::string& error) {
    Display& d = sharedDisplay();
    if (d.display == EGL_NO_DISPLAY) {
        error = d.error;
        return nullptr;
    }
    // The bound API is per-thread state that eglCreateContext reads, so it is set here on each
    // creation and not once with the display.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglErrorText("eglBindAPI(OpenGL ES)");
        return nullptr;
    }
    // EGL_SURFACE_TYPE defaults to EGL_WINDOW_BIT when left out, which could rule out each config
    // of a surfaceless display. The explicit 0 lifts that demand; the default display needs
    // configs that can make a pbuffer.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE,
                            d.surfaceless ? 0 : EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(d.display, attrs, &config, 1, &n) || n < 1) {
        error = "no EGL configuration renders OpenGL ES 3.0";
        return nullptr;
    }
    const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext ctx = eglCreateContext(d.display, config, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT) {
        error = eglErrorText("eglCreateContext(OpenGL ES 3.0)");
        return nullptr;
    }
    // From here the object owns the context, so the early returns below destroy it through the
    // destructor. The error text is built before that happens, while EGL still holds the code of
    // the failed call.
    std::unique_ptr<EglContext> c(new EglContext());
    c->display_ = d.display;
    c->context_ = ctx;
    if (!d.surfaceless) {
        // One pixel is enough: drawing goes to a framebuffer object, and the surface exists just
        // so that the context can be made current.
        const EGLint pb[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        c->surface_ = eglCreatePbufferSurface(d.display, config, pb);
        if (c->surface_ == EGL_NO_SURFACE) {
            error = eglErrorText("eglCreatePbufferSurface");
            return nullptr;
        }
    }
    if (!c->makeCurrent()) {
        error = eglErrorText("eglMakeCurrent");
        return nullptr;
    }
    // glGetString needs a current context, so this has to follow makeCurrent.
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    c->description_ = std::string(d.surfaceless ? "surfaceless" : "pbuffer") + ", " + (renderer ? renderer : "?");
    return c;
}

// The context is released from this thread first, because EGL puts off destroying one that is
// still current. The display is left initialised since it is shared by the process.
EglContext::~EglContext() {
    if (!display_) return;
    if (eglGetCurrentContext() == context_) eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
}

// Without a pbuffer both surfaces are EGL_NO_SURFACE, the surfaceless case. EGL refuses a context
// that is current on another thread, so the result must be checked.
bool EglContext::makeCurrent() {
    return eglMakeCurrent(display_, surface_ ? surface_ : EGL_NO_SURFACE, surface_ ? surface_ : EGL_NO_SURFACE,
                          context_) == EGL_TRUE;
}

// =============================================================================================
// RenderTarget
// =============================================================================================

RenderTarget::~RenderTarget() { release(); }

// Needs the context that made the objects to be current. Zero names are ignored by
// glDeleteRenderbuffers, so this also works on an empty or half-built target. The verdict on
// direct resolving is forgotten too, as it depended on the old format.
void RenderTarget::release() {
    if (msaaFbo_) glDeleteFramebuffers(1, &msaaFbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[] = {colorRb_, depthRb_, resolveRb_};
    glDeleteRenderbuffers(3, rbs);
    msaaFbo_ = resolveFbo_ = colorRb_ = depthRb_ = resolveRb_ = 0;
    size_ = {0, 0};
    direct_ = true;
    directChecked_ = false;
}

std::string RenderTarget::bind(glm::ivec2 size, int samples, GLenum colorFormat) {
    if (size.x <= 0 || size.y <= 0) return "a picture needs a size above 0x0";
    GLint maxSize = 0, maxSamples = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (size.x > maxSize || size.y > maxSize)
        return "a picture of " + std::to_string(size.x) + "x" + std::to_string(size.y) + " is larger than this GL allows (" +
               std::to_string(maxSize) + ")";
    // Clamped before the comparison below, so a repeated request matches what was stored: asking
    // for 4 where the limit is 2 stores 2, and the next request for 4 becomes 2 again and
    // reallocates nothing.
    samples = std::min(samples, static_cast<int>(maxSamples));
    // The test for a zero msaaFbo_ covers the first call and the call after a failed build, when
    // release() has cleared the names.
    if (size != size_ || samples != samples_ || colorFormat != format_ || !msaaFbo_) {
        release();
        size_ = size;
        samples_ = samples;
        format_ = colorFormat;
        glGenFramebuffers(1, &msaaFbo_);
        glGenRenderbuffers(1, &colorRb_);
        glGenRenderbuffers(1, &depthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, size.x, size.y);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        // Colour and depth must have the same sample count, or the framebuffer is incomplete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            release();
            return "the multisampled framebuffer is incomplete";
        }
        // The plain framebuffer is made when a resolve first needs it: a window that takes
        // the samples straight never does, and a software renderer clears every buffer it makes.
    }
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
    return "";
}

// Builds the single-sampled framebuffer on first need, in the format and size of the multisampled
// one. Building it changes the framebuffer binding, so callers bind what they need afterwards.
bool RenderTarget::makeResolve() {
    if (resolveFbo_) return true;
    glGenFramebuffers(1, &resolveFbo_);
    glGenRenderbuffers(1, &resolveRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, format_, size_.x, size_.y);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTarget::resolve() {
    makeResolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A blit from a multisampled source needs identical rectangles on both sides, so it cannot
    // scale or flip; readRgba turns the rows over on the CPU.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
}

void RenderTarget::resolveInto(GLuint fbo) {
    // Straight in when the formats agree; a multisampled source may only be blitted into one
    // of exactly its format, so otherwise (or where the driver refuses) through the plain one.
    if (direct_) {
        // Old errors are drained before the first attempt, so that the check after the blit judges
        // this blit alone. Once a direct blit has worked, neither the draining nor the check is
        // done again.
        if (!directChecked_)
            while (glGetError() != GL_NO_ERROR) {
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        if (directChecked_ || glGetError() == GL_NO_ERROR) {
            directChecked_ = true;
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            return;
        }
        // Remembered until release(), so later frames go through the plain framebuffer at once
        // without provoking the same GL error.
        direct_ = false;
    }
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

GLenum windowColorFormat() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint red = 0, alpha = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, &red);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alpha);
    // Any other layout gets GL_RGBA8. For a window with 5-bit red that is not the same format, and
    // resolveInto then falls back to its two-step path if the driver refuses the direct one.
    return red == 8 && alpha == 0 ? GL_RGB8 : GL_RGBA8;
}

void RenderTarget::readRgba(std::vector<std::uint8_t>& rgba) {
    resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    const auto w = static_cast<std::size_t>(size_.x), h = static_cast<std::size_t>(size_.y);
    std::vector<std::uint8_t> up(w * h * 4);
    // Rows are taken without padding, matching the w * 4 stride used in the copy below. With h =
    // 3, output row 0 comes from GL row 2 and output row 2 from GL row 0.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
    rgba.resize(w * h * 4);
    for (std::size_t y = 0; y < h; ++y)  // GL's first row is the bottom
        std::copy_n(&up[(h - 1 - y) * w * 4], w * 4, &rgba[y * w * 4]);
    glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
}

void RenderTarget::read(std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> rgba;
    readRgba(rgba);
    const std::size_t pixels = rgba.size() / 4;
    rgb.resize(pixels * 3);
    // Alpha is dropped, not divided out, so the colours stay as they were drawn.
    for (std::size_t i = 0; i < pixels; ++i) std::copy_n(&rgba[i * 4], 3, &rgb[i * 3]);
}

// =============================================================================================
// The process's offscreen renderer
// =============================================================================================

namespace {
// `renderer` is set only when the whole set-up worked, and `target` is then set too; callers
// therefore test `renderer` alone. Otherwise `error` says why.
struct Offscreen {
    std::unique_ptr<EglContext> context;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<RenderTarget> target;
    std::string error;
};

// The first call does the whole set-up and leaves the new context current on the calling thread. A
// failure is kept, so later calls return the same error without trying again.
Offscreen& offscreen() {
    // Never torn down: EGL at process exit, after its driver's own destructors, can crash.
    static Offscreen* o = [] {
        auto* s = new Offscreen();
        s->context = EglContext::create(s->error);
        if (!s->context) return s;
        s->renderer = std::make_unique<GlRenderer>();
        const std::string why = s->renderer->init();
        if (!why.empty()) {
            s->error = "the renderer could not start: " + why;
            s->renderer.reset();
            return s;
        }
        s->target = std::make_unique<RenderTarget>();
        return s;
    }();
    return *o;
}
}  // namespace

bool offscreenAvailable(std::string& why) {
    Offscreen& o = offscreen();
    why = o.error;
    return o.renderer != nullptr;
}

std::string renderOffscreen(SceneHost& e, glm::ivec2 size, std::vector<std::uint8_t>& rgb) {
    Offscreen& o = offscreen();
    if (!o.renderer) return o.error;
    // The caller may have had another context current, such as a window's. It is not restored
    // afterwards, so such a caller has to make its own current again.
    if (!o.context->makeCurrent()) return eglErrorText("eglMakeCurrent");
    const std::string why = o.target->bind(size);
    if (!why.empty()) return why;
    o.renderer->render(e, size);
    o.target->read(rgb);
    // Checked after the read-back, so errors from drawing, resolving and reading are all covered.
    // `rgb` has already been overwritten by then, so its contents count only when "" is returned.
    const std::string glErr = gl::takeError();
    if (!glErr.empty()) return "drawing failed: " + glErr;
    return "";
}

namespace {
std::string writePngRows(const std::string& file, int width, int height, int channels, const std::vector<std::uint8_t>& px) {
    // The cast comes first so the product is computed in size_t and not in int. A 2x2 RGB picture
    // needs 12 bytes; a longer buffer passes and its tail is ignored.
    if (width <= 0 || height <= 0 || px.size() < static_cast<std::size_t>(width) * height * channels)
        return "no picture to write to " + file;
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return "cannot write " + file + ": the folder " + parent.string() + " does not exist";
    // Encoded in memory and written by our own call, which sees a write or a close that fails.
    std::string png;
    // Appends, so it works however many pieces the encoder hands over.
    const auto collect = [](void* to, void* data, int size) { static_cast<std::string*>(to)->append(static_cast<const char*>(data), size); };
    if (!stbi_write_png_to_func(collect, &png, width, height, channels, px.data(), width * channels))
        return "cannot write " + file + ": the picture could not be encoded";
    if (const std::string why = writeWholeFile(file, png); !why.empty()) return "cannot write " + file + ": " + why;
    return "";
}
}  // namespace

std::string renderMeshesOffscreen(SceneHost& e, glm::ivec2 size, std::vector<std::uint8_t>& rgba) {
    Offscreen& o = offscreen();
    if (!o.renderer) return o.error;
    if (!o.context->makeCurrent()) return eglErrorText("eglMakeCurrent");
    const std::string why = o.target->bind(size);
    if (!why.empty()) return why;
    o.renderer->setBackground(false);
    o.renderer->render(e, size);
    // The renderer is shared, so the switch goes back on, or the next renderOffscreen would lose
    // its background.
    o.renderer->setBackground(true);
    o.target->readRgba(rgba);
    const std::string glErr = gl::takeError();
    if (!glErr.empty()) return "drawing failed: " + glErr;
    return "";
}

std::string writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgb) {
    return writePngRows(file, width, height, 3, rgb);
}

// The rows are stored as given. Those from renderMeshesOffscreen are premultiplied and must be
// divided by their alpha before they come here.
std::string writePngRgba(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
    return writePngRows(file, width, height, 4, rgba);
}

}  // namespace qb
