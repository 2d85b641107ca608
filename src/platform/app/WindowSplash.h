// The window's first frame, shown before the engine, its renderer and the first scene exist:
// the menu's background and the loading panel with its bar. It is painted on the CPU (a few
// milliseconds), so it needs no shader: on a software renderer compiling one costs more than
// the whole frame, and on X it can be shown before GL is even up.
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

/// The menu camera's background, top and bottom (as in the menu scene).
inline constexpr glm::vec3 kSplashTop{0xfd / 255.0f, 0xf1 / 255.0f, 0xff / 255.0f};
inline constexpr glm::vec3 kSplashBottom{0xd9 / 255.0f, 0xe8 / 255.0f, 0xff / 255.0f};

/// The frame for a screen of `size` pixels, the bar filled to `fill` (0 to 1).
SplashImage paintSplash(glm::ivec2 size, float fill);

/// Copies it into the bound draw framebuffer (of the image's size). "" or why it could not.
std::string drawSplashGl(const SplashImage& image);

}  // namespace qb
