// Pictures without a window: an EGL context with no surface (Mesa's surfaceless platform, else
// the default display with a tiny pbuffer), a multisampled framebuffer resolved for reading, and
// PNG files. Works with no display and no GPU (Mesa's software rasteriser).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"

namespace qb {

class SceneHost;
class GlRenderer;

/// An OpenGL ES 3.0 context on EGL, current on the calling thread once made.
class EglContext {
public:
    /// Creates a context (the EGL display is set up once per process and kept). Returns nullptr
    /// and sets `error` when EGL or GLES 3.0 is not available.
    static std::unique_ptr<EglContext> create(std::string& error);
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool makeCurrent();
    /// "surfaceless" or "pbuffer", then the GL renderer's name.
    const std::string& description() const { return description_; }

private:
    EglContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
    void* surface_ = nullptr;
    std::string description_;
};

/// A framebuffer with 4x multisampled colour and depth, resolved into a plain one for reading.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    /// (Re)allocates for `size` when it changed; binds it for drawing. "" or why it failed. A
    /// window's target takes the window's colour format (windowColorFormat), so its samples
    /// resolve straight into the window.
    std::string bind(glm::ivec2 size, int samples = 4, GLenum colorFormat = GL_RGBA8);
    /// Resolves the samples into the plain framebuffer, as showing a frame does.
    void resolve();
    /// Resolves the samples and copies the frame into framebuffer `fbo` of the same size (a
    /// window's is 0), which stays bound.
    void resolveInto(GLuint fbo);
    /// Resolves the samples and reads RGB rows, the top row first.
    void read(std::vector<std::uint8_t>& rgb);
    /// The same with alpha: RGBA rows, the top row first, as drawn (premultiplied).
    void readRgba(std::vector<std::uint8_t>& rgba);
    glm::ivec2 size() const { return size_; }

private:
    void release();
    bool makeResolve();
    glm::ivec2 size_{0, 0};
    int samples_ = 0;
    GLenum format_ = GL_RGBA8;
    bool direct_ = true, directChecked_ = false;  // until a straight resolve into a window is refused, once it worked
    GLuint msaaFbo_ = 0, colorRb_ = 0, depthRb_ = 0, resolveFbo_ = 0, resolveRb_ = 0;
};

/// The window's colour format (of framebuffer 0, which it leaves bound) as a multisampled
/// target's: GL_RGB8 for 8-bit colour without alpha, else GL_RGBA8.
GLenum windowColorFormat();

/// Draws the current frame of `e` at `size` pixels in the process's offscreen context (made on
/// first use) and reads it back as RGB rows, top first. "" or why it failed.
std::string renderOffscreen(SceneHost& e, glm::ivec2 size, std::vector<std::uint8_t>& rgb);
/// The scene's meshes alone (no background, no UI) as premultiplied RGBA rows, top first.
std::string renderMeshesOffscreen(SceneHost& e, glm::ivec2 size, std::vector<std::uint8_t>& rgba);

/// Whether offscreen pictures can be made on this machine; `why` says why not.
bool offscreenAvailable(std::string& why);

/// Writes 8-bit RGB rows (top first) as a PNG. "" or why it failed.
std::string writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgb);
/// The same for 8-bit RGBA rows with straight (not premultiplied) alpha.
std::string writePngRgba(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace qb
