#include "platform/app/WindowSplash.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Gl.h"

namespace qb {

namespace {

glm::vec3 hex(unsigned v) { return glm::vec3((v >> 16) & 0xff, (v >> 8) & 0xff, v & 0xff) / 255.0f; }

float roundBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p - centre) - half + r;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A shape by its distance (negative inside), painted over what is there with a pixel of
// soft edge, only inside its box.
template <class Distance>
void layer(SplashImage& img, glm::vec2 lo, glm::vec2 hi, glm::vec3 color, Distance&& dist) {
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)) - 1), x1 = std::min(img.size.x, static_cast<int>(std::ceil(hi.x)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)) - 1), y1 = std::min(img.size.y, static_cast<int>(std::ceil(hi.y)) + 1);
    const glm::vec3 c255 = color * 255.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float a = std::clamp(0.5f - dist(glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)), 0.0f, 1.0f);
            if (a <= 0) continue;
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.size.x + x) * 3];
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] + (c255[k] - p[k]) * a + 0.5f);
        }
}

}  // namespace

SplashImage paintSplash(glm::ivec2 size, float fill) {
    SplashImage img;
    img.size = glm::max(size, glm::ivec2(1));
    const glm::vec2 screen(img.size);
    const auto w = static_cast<std::size_t>(img.size.x);
    img.rgb.resize(w * img.size.y * 3);
    for (int y = 0; y < img.size.y; ++y) {
        const glm::vec3 c = (kSplashTop + (kSplashBottom - kSplashTop) * ((static_cast<float>(y) + 0.5f) / screen.y)) * 255.0f;
        std::uint8_t* row = &img.rgb[static_cast<std::size_t>(y) * w * 3];
        for (int k = 0; k < 3; ++k) row[k] = static_cast<std::uint8_t>(std::lround(c[k]));
        for (std::size_t done = 1; done < w; done *= 2) std::copy_n(row, std::min(done, w - done) * 3, row + done * 3);
    }
    // The loading screen's panel ("LoadingCanvas"), in canvas units from the screen's centre,
    // y down, scaled as a 1080x1920 canvas scales (the geometric mean of both ratios).
    const float s = std::sqrt(screen.x / 1080.0f * screen.y / 1920.0f);
    const glm::vec2 c = screen * 0.5f;
    auto box = [&](glm::vec2 centre, glm::vec2 half, float r, glm::vec3 color, float right) {
        layer(img, centre - half, glm::vec2(std::min(right, centre.x + half.x), centre.y + half.y), color,
              [=](glm::vec2 p) { return std::max(roundBox(p, centre, half, r), p.x - right); });
    };
    const glm::vec2 card = c + glm::vec2(0, -180) * s;
    box(card, glm::vec2(260) * s, 60 * s, hex(0xc9b6ff), 1e9f);
    box(card, glm::vec2(150) * s, 150 * s, hex(0xff8fc4), 1e9f);
    const glm::vec2 bar = c + glm::vec2(0, 340) * s;
    box(bar, glm::vec2(410, 35) * s, 21 * s, hex(0xddd0fb), 1e9f);
    // The fill grows from the left inside the track, cropped as the loading bar's image is.
    const glm::vec2 inner = glm::vec2(402, 27) * s;
    fill = std::clamp(fill, 0.0f, 1.0f);
    if (fill > 0) box(bar, inner, 16.2f * s, hex(0x8a63e8), bar.x - inner.x + 2 * inner.x * fill);
    return img;
}

std::string drawSplashGl(const SplashImage& image) {
    // A texture blitted into place: no shader of its own to compile.
    GLint drawFbo = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image.size.x, image.size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    std::string why;
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glDisable(GL_SCISSOR_TEST);
        // The image's first row is the top; GL's is the bottom.
        glBlitFramebuffer(0, 0, image.size.x, image.size.y, 0, image.size.y, image.size.x, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        why = "the picture's framebuffer is incomplete";
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, 0);
    return why;
}

}  // namespace qb
