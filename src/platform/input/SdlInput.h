// SDL mouse and finger events into the engine's input system, in the pixels of the drawable
// (the space of Engine::screenSize, also on high-DPI screens), through the translator every
// platform shares (PointerInput.h: one press per tap, small finger ids, the mouse as a finger).
//
// SDL makes mouse events from touches and touches from the mouse, and marks them; both are
// dropped. The wheel is passed on as notches.
#pragma once
#include <glm/glm.hpp>

#include "platform/input/PointerInput.h"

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
    void cancelAll(InputSystem& in) { pointer_.cancelAll(in); }

    /// Fingers down now.
    int fingerCount() const { return pointer_.fingerCount(); }
    bool mouseHeld() const { return pointer_.mouseHeld(); }

private:
    glm::vec2 scale_{1.0f};
    glm::vec2 drawable_{1.0f};
    PointerTranslator pointer_;
};

}  // namespace qb
