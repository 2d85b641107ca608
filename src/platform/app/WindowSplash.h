// The window's first frame, shown before the engine, its renderer and the first scene exist:
// the opened scene's background and the loading panel with its bar. It is painted on the CPU
// (a few milliseconds), so it needs no shader: on a software renderer compiling one costs more
// than the whole frame, and on X it can be shown before GL is even up. Its look is read from
// the content (the scene's main camera and the "LoadingCanvas" resource), so it stays the
// loading screen's as authors change it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace qb {

struct SplashImage {
    glm::ivec2 size{0};
    std::vector<std::uint8_t> rgb;  // rows top first
};

/// The background when the scene's camera cannot be read: a plain light grey.
inline constexpr glm::vec3 kSplashNeutral{0.92f, 0.92f, 0.94f};

// Kept free of the UI's headers: this one is included beside X11's, whose macros clash.
enum class SplashShape : std::uint8_t { Rect, RoundRect, Pill, Circle, Other };
enum class SplashAlign : std::uint8_t { Left, Center, Right };

/// Pixels, origin top-left, y down.
struct SplashBox {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 center() const { return (min + max) * 0.5f; }
};

/// One UI object's rectangle relative to its parent's, as a scene file gives it.
struct SplashRect {
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, position{0.0f}, size{100.0f};
};

/// An image or a text of the loading panel; `shown` is false when the content lacks it.
struct SplashPiece {
    bool shown = false;
    std::vector<SplashRect> rects;  // from the canvas down to the piece
    glm::vec4 color{1.0f};
    SplashShape shape = SplashShape::RoundRect;  // images
    std::string text;                                  // texts
    float fontSize = 48.0f;
    SplashAlign alignment = SplashAlign::Center;
};

struct SplashLook {
    glm::vec3 top = kSplashNeutral, bottom = kSplashNeutral;
    glm::vec2 reference{1080.0f, 1920.0f};  // the canvas's reference resolution
    SplashPiece card, circle, title, track, bar;  // painted in this order; the bar fills
    /// What could not be read (the pieces it concerns are left out); never an error.
    std::vector<std::string> problems;
};

/// The look of the first frame of `scene` ("" = the build list's first) from the content in
/// `contentDir`, without building anything.
SplashLook readSplashLook(const std::string& contentDir, const std::string& scene);

/// Where a piece lands on a screen of `size` pixels (as the UI lays it out).
SplashBox splashPlace(const SplashLook& look, const SplashPiece& piece, glm::ivec2 size);

/// The frame for a screen of `size` pixels, the bar filled to `fill` (0 to 1).
SplashImage paintSplash(const SplashLook& look, glm::ivec2 size, float fill);

/// Copies it into the bound draw framebuffer (of the image's size). "" or why it could not.
std::string drawSplashGl(const SplashImage& image);

}  // namespace qb
