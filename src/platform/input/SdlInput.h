// SDL mouse and finger events into the engine's input system, in the pixels of the drawable
// (the space of Engine::screenSize, also on high-DPI screens).
//
// SDL makes mouse events from touches and touches from the mouse; both are dropped here, so a
// tap is one press, not two. Fingers get small ids that stay the same while the finger is
// down (0 for the first, then the lowest free one), as touch-screen players know them.
// Where the input system asks for it (mouseActsAsFinger), the mouse's first button is a
// finger too, from press to release. The wheel is passed on as notches.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/Input.h"

union SDL_Event;

namespace qb {

class SdlInputTranslator {
public:
    /// `windowToPixels`: drawable size / window size (2 on a typical high-DPI screen);
    /// `drawable`: the drawable size in pixels (finger positions come as 0..1).
    void setScale(glm::vec2 windowToPixels, glm::vec2 drawable);

    /// Feeds one event to `in`; returns whether it was pointer or touch input.
    bool handle(const SDL_Event& event, InputSystem& in);
    /// Lifts the mouse button and cancels every finger (the window lost focus).
    void cancelAll(InputSystem& in);

    /// Fingers down now.
    int fingerCount() const { return static_cast<int>(fingers_.size()); }
    bool mouseHeld() const { return mouseHeld_; }

private:
    int fingerId(std::int64_t sdlFinger, bool create);
    void release(std::int64_t sdlFinger);

    glm::vec2 scale_{1.0f};
    glm::vec2 drawable_{1.0f};
    struct Finger {
        std::int64_t sdl;
        int id;
    };
    std::vector<Finger> fingers_;
    bool mouseHeld_ = false;
    bool mouseFinger_ = false;  // the mouse's button is down as a finger
};

}  // namespace qb
