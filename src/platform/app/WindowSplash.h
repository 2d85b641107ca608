// The window's first frame, drawn before the engine, its renderer and the first scene exist:
// the menu's background and the loading panel with its bar, from one small shader, so the
// player sees the game at once while the real shaders compile and the first scene builds.
#pragma once
#include <string>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"

namespace qb {

class WindowSplash {
public:
    /// The menu camera's background, top and bottom (as in the menu scene).
    static constexpr glm::vec3 kTop{0xfd / 255.0f, 0xf1 / 255.0f, 0xff / 255.0f};
    static constexpr glm::vec3 kBottom{0xd9 / 255.0f, 0xe8 / 255.0f, 0xff / 255.0f};

    WindowSplash() = default;
    ~WindowSplash();
    WindowSplash(const WindowSplash&) = delete;
    WindowSplash& operator=(const WindowSplash&) = delete;

    /// Builds the shader in the current context; "" or why it failed. Without it `draw` still
    /// clears to the background, so the window is never black.
    std::string init();
    /// Draws into the bound framebuffer of `size` pixels, the bar filled to `fill` (0 to 1).
    void draw(glm::ivec2 size, float fill);

private:
    GLuint program_ = 0, vao_ = 0;
    GLint uScreen_ = -1, uScale_ = -1, uFill_ = -1, uTop_ = -1, uBottom_ = -1;
};

}  // namespace qb
