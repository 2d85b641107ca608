// The browser's mouse, finger and wheel events into the engine's input system, in canvas
// pixels (the space of Engine::screenSize: CSS pixels times the device pixel ratio).
//
// A tap is one press: the mouse events a browser makes up after a touch are dropped (the page
// also cancels them at the source). Fingers get small ids that stay the same while the finger
// is down (0 for the first, then the lowest free one), like the desktop window's. Where the
// input system asks for it (mouseActsAsFinger) the mouse's first button is a finger too.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/Input.h"

namespace qb {

struct WebEvent {
    enum class Kind { MouseDown, MouseMove, MouseUp, Wheel, TouchStart, TouchMove, TouchEnd, TouchCancel, FocusLost };
    Kind kind = Kind::MouseMove;
    long touch = 0;        // the browser's identifier of the finger
    glm::vec2 at{0.0f};    // canvas pixels
    float notches = 0.0f;  // wheel, positive away from the player
};

class WebInputTranslator {
public:
    void handle(const WebEvent& ev, InputSystem& in);
    /// Lifts the mouse button and cancels every finger (the page was hidden or lost focus).
    void cancelAll(InputSystem& in);

private:
    int fingerId(long touch, bool create);
    void release(long touch);

    struct Finger {
        long touch;
        int id;
    };
    std::vector<Finger> fingers_;
    bool mouseHeld_ = false;
    bool mouseFinger_ = false;
};

}  // namespace qb
