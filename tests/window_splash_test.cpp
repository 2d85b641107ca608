// The window's first frame: the menu's background and the loading panel at every screen shape,
// painted and drawn with GL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/WindowSplash.h"
#include "platform/render/Offscreen.h"

namespace {

glm::ivec3 at(const qb::SplashImage& img, float x, float y) {
    const auto i = (static_cast<std::size_t>(std::lround(y)) * img.size.x + static_cast<std::size_t>(std::lround(x))) * 3;
    return {img.rgb[i], img.rgb[i + 1], img.rgb[i + 2]};
}

glm::ivec3 hex(unsigned v) { return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)}; }
glm::ivec3 bytes(glm::vec3 c) { return glm::ivec3(glm::round(c * 255.0f)); }
int distance(glm::ivec3 a, glm::ivec3 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

// The loading screen's colours ("LoadingCanvas"): card, circle, bar track, bar.
const glm::ivec3 kCard = hex(0xc9b6ff), kCircle = hex(0xff8fc4), kTrack = hex(0xddd0fb), kBar = hex(0x8a63e8);

TEST(WindowSplash, ThePanelSitsWhereTheLoadingScreenPutsItAtEveryShape) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{720, 1280}, Size{1080, 2400}, Size{1536, 2048}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const qb::SplashImage s = qb::paintSplash({size.w, size.h}, 0.5f);
        ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(size.w) * size.h * 3);
        // Canvas units from the screen's centre, y down, as a 1080x1920 canvas scales.
        const float k = std::sqrt(size.w / 1080.0f * size.h / 1920.0f);
        auto px = [&](float x, float y) { return at(s, size.w * 0.5f + x * k, size.h * 0.5f + y * k); };
        EXPECT_LE(distance(at(s, 2, 0), bytes(qb::kSplashTop)), 3);
        EXPECT_LE(distance(at(s, 2, size.h - 1), bytes(qb::kSplashBottom)), 3);
        EXPECT_LE(distance(px(0, -180), kCircle), 3);
        EXPECT_LE(distance(px(-220, -180), kCard), 3);  // the card beside the circle
        EXPECT_LE(distance(px(0, -420), kCard), 3);     // above it
        EXPECT_GT(distance(px(0, -460), kCard), 30);    // and nothing of it above its top
        EXPECT_LE(distance(px(-300, 340), kBar), 3);    // the left half of the bar is filled
        EXPECT_LE(distance(px(300, 340), kTrack), 3);   // the right half is the empty track
        EXPECT_LE(distance(px(-300, 310), kTrack), 3);  // the track's rim round the fill
        int title = 0;  // "Loading..." in its box between the card and the bar, in full ink
        for (float y = 170; y < 250; y += 1 / k)
            for (float x = -450; x < 450; x += 1 / k) title += distance(px(x, y), hex(0x6a4fb3)) <= 6 ? 1 : 0;
        EXPECT_GT(title, 2000 * k * k);
        const float below = size.h * 0.5f + 400.0f * k;  // nothing of the bar below it: the background
        EXPECT_LE(distance(at(s, size.w * 0.5f, below), at(s, 2, below)), 3);
    }
}

TEST(WindowSplash, TheBarFillsFromTheLeftAndStaysInItsTrack) {
    const float k = std::sqrt(720.0f / 1080.0f * 1280.0f / 1920.0f);
    auto bar = [&](const qb::SplashImage& s, float x) { return at(s, 360.0f + x * k, 640.0f + 340.0f * k); };
    const qb::SplashImage empty = qb::paintSplash({720, 1280}, 0.0f), full = qb::paintSplash({720, 1280}, 1.0f),
                          over = qb::paintSplash({720, 1280}, 3.0f);
    for (float x : {-390.0f, 0.0f, 390.0f}) {
        SCOPED_TRACE(x);
        EXPECT_LE(distance(bar(empty, x), kTrack), 3);
        EXPECT_LE(distance(bar(full, x), kBar), 3);
    }
    EXPECT_LE(distance(bar(over, 390.0f), kBar), 3);
    EXPECT_GT(distance(bar(over, 420.0f), kBar), 30);  // a fill past 1 stops at the track's end
}

TEST(WindowSplash, TinyAndOddSizesArePaintedWholeAndNeverBlack) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{0, 0}, Size{1, 1}, Size{7, 5}, Size{40, 300}, Size{333, 97}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const qb::SplashImage s = qb::paintSplash({size.w, size.h}, 0.7f);
        ASSERT_EQ(s.rgb.size(), static_cast<std::size_t>(s.size.x) * s.size.y * 3);
        int black = 0;
        for (int y = 0; y < s.size.y; ++y)
            for (int x = 0; x < s.size.x; ++x) black += at(s, x, y) == glm::ivec3(0) ? 1 : 0;
        EXPECT_EQ(black, 0);
    }
}

// In a GL framebuffer, as a window without X shows it: the same picture, the right way up.
TEST(WindowSplash, DrawnWithGlItIsThePaintedPictureTheRightWayUp) {
    std::string why;
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    auto context = qb::EglContext::create(why);
    ASSERT_TRUE(context && context->makeCurrent()) << why;
    const qb::SplashImage want = qb::paintSplash({90, 160}, 0.4f);
    qb::RenderTarget target;
    ASSERT_EQ(target.bind(want.size, 0), "");
    EXPECT_EQ(qb::drawSplashGl(want), "");
    std::vector<std::uint8_t> got;
    target.read(got);
    ASSERT_EQ(got.size(), want.rgb.size());
    int differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i) differ += std::abs(got[i] - want.rgb[i]) > 1 ? 1 : 0;
    EXPECT_EQ(differ, 0);
}

}  // namespace
