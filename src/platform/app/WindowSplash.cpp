#include "platform/app/WindowSplash.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/render/Gl.h"
#include "platform/ui/Font.h"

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

// A line of text centred in a box (pixels), from the UI font's distance-field atlas as the UI
// draws it, sampled with bilinear filtering.
void text(SplashImage& img, const std::string& str, glm::vec2 centre, glm::vec2 half, float px, glm::vec3 color) {
    Font& font = Font::ui();
    if (!font.ok() || px < 1.0f) return;
    const float k = px / Font::kBasePx;
    const auto lines = layoutText(font, str, px, 2.0f * half.x);
    const std::vector<std::uint8_t>& atlas = font.atlas();
    auto sample = [&](float u, float v) {
        u = std::clamp(u - 0.5f, 0.0f, Font::kAtlasSize - 1.001f);
        v = std::clamp(v - 0.5f, 0.0f, Font::kAtlasSize - 1.001f);
        const int x = static_cast<int>(u), y = static_cast<int>(v);
        const float fx = u - static_cast<float>(x), fy = v - static_cast<float>(y);
        auto at = [&](int i, int j) { return static_cast<float>(atlas[static_cast<std::size_t>(j) * Font::kAtlasSize + i]); };
        return ((at(x, y) * (1 - fx) + at(x + 1, y) * fx) * (1 - fy) + (at(x, y + 1) * (1 - fx) + at(x + 1, y + 1) * fx) * fy) / 255.0f;
    };
    // The field rises by this much per atlas pixel; its edge is at 128.
    const float perScreenPixel = (128.0f / Font::kSpread) / 255.0f / k;
    const float lineH = font.lineHeight() * k;
    float baseline = centre.y - lineH * static_cast<float>(lines.size()) * 0.5f + font.ascent() * k;
    for (const TextLine& line : lines) {
        float pen = centre.x - line.width * 0.5f;
        for (std::size_t i = 0; i < line.codepoints.size(); ++i) {
            if (i) pen += font.kerning(line.codepoints[i - 1], line.codepoints[i]) * k;
            const Font::Glyph& g = font.glyph(line.codepoints[i]);
            if (g.w > 0) {
                const glm::vec2 a(pen + g.xoff * k, baseline + g.yoff * k);
                const glm::vec2 b = a + glm::vec2(static_cast<float>(g.w), static_cast<float>(g.h)) * k;
                layer(img, a, b, color, [&](glm::vec2 p) {
                    if (p.x < a.x || p.y < a.y || p.x > b.x || p.y > b.y) return 1.0f;
                    const float d = sample(static_cast<float>(g.x) + (p.x - a.x) / k, static_cast<float>(g.y) + (p.y - a.y) / k);
                    return (128.0f / 255.0f - d) / perScreenPixel;
                });
            }
            pen += g.advance * k;
        }
        baseline += lineH;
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
    text(img, "Loading...", c + glm::vec2(0, 210) * s, glm::vec2(450, 55) * s, 76 * s, hex(0x6a4fb3));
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
