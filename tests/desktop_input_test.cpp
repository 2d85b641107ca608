// The window's mouse as the engine sees it: wheel notches, and the first button delivered as
// a finger while a scene asks for it.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/input/InputSystem.h"
#include "platform/input/SdlInput.h"

namespace {

SDL_Event button(bool down, int x, int y) {
    SDL_Event ev{};
    ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    ev.button.button = SDL_BUTTON_LEFT;
    ev.button.x = x;
    ev.button.y = y;
    return ev;
}
SDL_Event motion(int x, int y) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.x = x;
    ev.motion.y = y;
    return ev;
}

struct Desktop : ::testing::Test {
    qb::InputSystem in;
    qb::SdlInputTranslator sdl;
    void feed(const SDL_Event& ev) { sdl.handle(ev, in); }
    const qb::InputSnapshot& frame() {
        in.beginFrame();
        return in.snapshot();
    }
};

TEST_F(Desktop, WheelNotchesAddUpForOneFrame) {
    SDL_Event ev{};
    ev.type = SDL_MOUSEWHEEL;
    ev.wheel.y = -1;
    feed(ev);
    feed(ev);
    EXPECT_EQ(frame().wheel, -2.0f);
    EXPECT_EQ(frame().wheel, 0.0f);
}

TEST_F(Desktop, WithTheOptionOnAMousePressIsAFingerFromPressToRelease) {
    in.setMouseActsAsFinger(true);
    feed(button(true, 10, 20));
    const qb::InputSnapshot& a = frame();
    ASSERT_EQ(a.touches.size(), 1u);
    EXPECT_EQ(a.touches[0].phase, qb::TouchPhase::Began);
    EXPECT_EQ(a.touches[0].position, glm::vec2(10, 20));
    EXPECT_TRUE(a.pointerDown);  // the first finger still drives UI buttons
    feed(motion(30, 20));
    const qb::InputSnapshot& b = frame();
    ASSERT_EQ(b.touches.size(), 1u);
    EXPECT_EQ(b.touches[0].phase, qb::TouchPhase::Moved);
    // The scene that asked leaves mid-press: the press still ends as the finger it began as.
    in.setMouseActsAsFinger(false);
    feed(button(false, 40, 20));
    const qb::InputSnapshot& c = frame();
    ASSERT_EQ(c.touches.size(), 1u);
    EXPECT_EQ(c.touches[0].phase, qb::TouchPhase::Ended);
    EXPECT_TRUE(frame().touches.empty());
    // Off: the mouse is a mouse again.
    feed(button(true, 5, 5));
    const qb::InputSnapshot& d = frame();
    EXPECT_TRUE(d.touches.empty());
    EXPECT_TRUE(d.pointerDown);
}

}  // namespace
