// SDL events into the engine's input: pixels on high-DPI screens, one press per tap (SDL's
// synthetic mouse-from-touch and touch-from-mouse events dropped), small stable finger ids.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/app/Engine.h"
#include "platform/input/SdlInput.h"

namespace {

SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

class SdlInput : public ::testing::Test {
protected:
    SdlInput() { t.setScale({2, 2}, {1440, 2560}); }  // a 720x1280 window on a 2x screen
    const qb::InputSnapshot& frame() {
        in.beginFrame();
        return in.snapshot();
    }
    qb::InputSystem in;
    qb::SdlInputTranslator t;
};

TEST_F(SdlInput, MouseCoordinatesArePixelsOfTheDrawable) {
    EXPECT_TRUE(t.handle(mouseButton(true, 100, 200), in));
    const auto& s = frame();
    EXPECT_TRUE(s.pointerDown);
    EXPECT_EQ(s.pointerPosition, glm::vec2(200, 400));
    EXPECT_TRUE(t.handle(mouseButton(false, 110, 210), in));
    EXPECT_TRUE(frame().pointerUp);
    EXPECT_EQ(in.snapshot().pointerPosition, glm::vec2(220, 420));
}

TEST_F(SdlInput, ATapIsOnePressNotTwo) {
    // What SDL sends for one tap on a touch screen: the finger, and a mouse click made from it.
    EXPECT_TRUE(t.handle(finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), in));
    EXPECT_FALSE(t.handle(mouseButton(true, 360, 320, SDL_TOUCH_MOUSEID), in));
    const auto& down = frame();
    ASSERT_EQ(down.touches.size(), 1u);
    EXPECT_EQ(down.touches[0].position, glm::vec2(720, 640));
    EXPECT_TRUE(down.pointerDown);
    EXPECT_TRUE(t.handle(finger(SDL_FINGERUP, 77, 0.5f, 0.25f), in));
    EXPECT_FALSE(t.handle(mouseButton(false, 360, 320, SDL_TOUCH_MOUSEID), in));
    EXPECT_TRUE(frame().pointerUp);
    EXPECT_FALSE(frame().pointerDown);
    // And what it sends for a mouse click when it also makes touches from the mouse.
    EXPECT_TRUE(t.handle(mouseButton(true, 10, 10), in));
    EXPECT_FALSE(t.handle(finger(SDL_FINGERDOWN, 1, 0.01f, 0.01f, SDL_MOUSE_TOUCHID), in));
    const auto& click = frame();
    EXPECT_TRUE(click.pointerDown);
    EXPECT_TRUE(click.touches.empty());
}

TEST_F(SdlInput, FingersGetSmallIdsThatStayWhileTheyAreDown) {
    t.handle(finger(SDL_FINGERDOWN, 900001, 0.1f, 0.1f), in);
    t.handle(finger(SDL_FINGERDOWN, 900002, 0.9f, 0.9f), in);
    const auto& two = frame();
    ASSERT_EQ(two.touches.size(), 2u);
    EXPECT_EQ(two.touches[0].fingerId, 0);
    EXPECT_EQ(two.touches[1].fingerId, 1);
    t.handle(finger(SDL_FINGERUP, 900001, 0.1f, 0.1f), in);
    frame();
    t.handle(finger(SDL_FINGERDOWN, 900003, 0.5f, 0.5f), in);  // the first free id again
    t.handle(finger(SDL_FINGERMOTION, 900002, 0.8f, 0.9f), in);
    const auto& next = frame();
    ASSERT_EQ(next.touches.size(), 2u);
    for (const auto& touch : next.touches) {
        if (touch.fingerId == 1) {
            EXPECT_EQ(touch.phase, qb::TouchPhase::Moved);
            EXPECT_EQ(touch.position, glm::vec2(0.8f * 1440, 0.9f * 2560));
        } else {
            EXPECT_EQ(touch.fingerId, 0);
            EXPECT_EQ(touch.phase, qb::TouchPhase::Began);
        }
    }
    EXPECT_EQ(t.fingerCount(), 2);
    // Motion of a finger never seen going down is ignored.
    EXPECT_FALSE(t.handle(finger(SDL_FINGERMOTION, 5, 0.5f, 0.5f), in));
}

TEST_F(SdlInput, LosingFocusCancelsFingersAndLiftsTheMouse) {
    t.handle(mouseButton(true, 5, 5), in);
    t.handle(finger(SDL_FINGERDOWN, 3, 0.2f, 0.2f), in);
    frame();
    t.cancelAll(in);
    const auto& s = frame();
    EXPECT_TRUE(s.pointerUp);
    ASSERT_EQ(s.touches.size(), 1u);
    EXPECT_EQ(s.touches[0].phase, qb::TouchPhase::Cancelled);
    EXPECT_EQ(t.fingerCount(), 0);
    EXPECT_FALSE(t.mouseHeld());
}

}  // namespace
