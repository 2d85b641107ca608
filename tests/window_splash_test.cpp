// The window's first frame: the menu's background and the loading panel, drawn offscreen at
// every screen shape and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/WindowSplash.h"
#include "platform/render/Offscreen.h"

namespace {

struct Shot {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    glm::ivec3 at(float x, float y) const {
        const auto i = (static_cast<std::size_t>(std::lround(y)) * w + static_cast<std::size_t>(std::lround(x))) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

glm::ivec3 hex(unsigned v) { return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 0xff), static_cast<int>(v & 0xff)}; }
glm::ivec3 bytes(glm::vec3 c) { return glm::ivec3(glm::round(c * 255.0f)); }
int distance(glm::ivec3 a, glm::ivec3 b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z); }

// The loading screen's colours ("LoadingCanvas"): card, circle, bar track, bar.
const glm::ivec3 kCard = hex(0xc9b6ff), kCircle = hex(0xff8fc4), kTrack = hex(0xddd0fb), kBar = hex(0x8a63e8);

class WindowSplashDraw : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        context() = qb::EglContext::create(why);
        if (!context()) skipWhy() = why;
    }
    static void TearDownTestSuite() { context().reset(); }
    void SetUp() override {
        if (!context()) GTEST_SKIP() << "no offscreen OpenGL ES here: " << skipWhy();
        ASSERT_TRUE(context()->makeCurrent());
    }
    Shot draw(int w, int h, float fill, bool withShader = true) {
        qb::WindowSplash splash;
        if (withShader) {
            EXPECT_EQ(splash.init(), "");
        }
        qb::RenderTarget target;
        EXPECT_EQ(target.bind({w, h}), "");
        splash.draw({w, h}, fill);
        Shot s{w, h, {}};
        target.read(s.rgb);
        return s;
    }
    static std::unique_ptr<qb::EglContext>& context() {
        static std::unique_ptr<qb::EglContext> c;
        return c;
    }
    static std::string& skipWhy() {
        static std::string s;
        return s;
    }
};

TEST_F(WindowSplashDraw, ThePanelSitsWhereTheLoadingScreenPutsItAtEveryShape) {
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{720, 1280}, Size{1080, 2400}, Size{1536, 2048}, Size{1280, 720}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        const Shot s = draw(size.w, size.h, 0.5f);
        // Canvas units from the screen's centre, y down, as a 1080x1920 canvas scales.
        const float k = std::sqrt(size.w / 1080.0f * size.h / 1920.0f);
        auto at = [&](float x, float y) { return s.at(size.w * 0.5f + x * k, size.h * 0.5f + y * k); };
        EXPECT_LE(distance(s.at(2, 1), bytes(qb::WindowSplash::kTop)), 6);
        EXPECT_LE(distance(s.at(2, size.h - 2), bytes(qb::WindowSplash::kBottom)), 6);
        EXPECT_LE(distance(at(0, -180), kCircle), 3);
        EXPECT_LE(distance(at(-220, -180), kCard), 3);   // the card beside the circle
        EXPECT_LE(distance(at(0, -420), kCard), 3);      // above it
        EXPECT_GT(distance(at(0, -460), kCard), 30);     // and nothing of it above its top
        EXPECT_LE(distance(at(-300, 340), kBar), 3);     // the left half of the bar is filled
        EXPECT_LE(distance(at(300, 340), kTrack), 3);    // the right half is the empty track
        EXPECT_LE(distance(at(-300, 310), kTrack), 3);   // the track's rim round the fill
        const float below = size.h * 0.5f + 400.0f * k;   // nothing of the bar below it: the background
        EXPECT_LE(distance(s.at(size.w * 0.5f, below), s.at(2, below)), 3);
    }
}

TEST_F(WindowSplashDraw, TheBarFillsFromTheLeftAndStaysInItsTrack) {
    const float k = std::sqrt(720.0f / 1080.0f * 1280.0f / 1920.0f);
    auto bar = [&](const Shot& s, float x) { return s.at(360.0f + x * k, 640.0f + 340.0f * k); };
    const Shot empty = draw(720, 1280, 0.0f), full = draw(720, 1280, 1.0f), over = draw(720, 1280, 3.0f);
    for (float x : {-390.0f, 0.0f, 390.0f}) {
        SCOPED_TRACE(x);
        EXPECT_LE(distance(bar(empty, x), kTrack), 3);
        EXPECT_LE(distance(bar(full, x), kBar), 3);
    }
    EXPECT_LE(distance(bar(over, 390.0f), kBar), 3);
    EXPECT_GT(distance(bar(over, 420.0f), kBar), 30);  // a fill past 1 stops at the track's end
}

TEST_F(WindowSplashDraw, WithoutItsShaderItStillClearsToTheBackgroundNotBlack) {
    const Shot s = draw(360, 640, 0.5f, false);
    const glm::ivec3 mid = bytes((qb::WindowSplash::kTop + qb::WindowSplash::kBottom) * 0.5f);
    for (auto [x, y] : {std::pair{0.0f, 0.0f}, std::pair{180.0f, 320.0f}, std::pair{359.0f, 639.0f}})
        EXPECT_LE(distance(s.at(x, y), mid), 3);
}

}  // namespace
