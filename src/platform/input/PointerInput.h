// A platform's mouse, finger and wheel events, already in pixels of the drawable, into the
// engine's input system: the part every platform backend (the SDL window, the browser page)
// shares, so a tap, a finger's id and the mouse-as-finger option behave the same everywhere.
//
// - A tap is one press: events the platform made up from other input (a mouse click made from
//   a touch, a touch made from the mouse) are dropped.
// - Fingers get small ids that stay the same while the finger is down (0 for the first, then
//   the lowest free one), as touch-screen players know them; a platform's own ids are large
//   and arbitrary.
// - Where the input system asks for it (mouseActsAsFinger) the mouse's first button is a
//   finger too, from press to release, even if the option goes off meanwhile.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/InputSystem.h"

namespace qb {

struct PointerEvent {
    enum class Kind { MouseDown, MouseMove, MouseUp, Wheel, FingerDown, FingerMove, FingerUp, FingerCancel, FocusLost };
    Kind kind = Kind::MouseMove;
    std::int64_t finger = 0;  // the platform's id of the finger
    glm::vec2 at{0.0f};       // pixels of the drawable
    float notches = 0.0f;     // wheel, positive away from the player
    bool madeUp = false;      // made by the platform from other input: dropped
};

class PointerTranslator {
public:
    /// Feeds one event to `in`; returns whether it reached the engine.
    bool handle(const PointerEvent& ev, InputSystem& in);
    /// Lifts the mouse button and cancels every finger (focus lost, page hidden).
    void cancelAll(InputSystem& in);

    /// Fingers down now (the mouse acting as one included).
    int fingerCount() const { return static_cast<int>(fingers_.size()); }
    bool mouseHeld() const { return mouseHeld_; }

private:
    struct Finger {
        std::int64_t platform;
        bool mouse;
        int id;
    };
    Finger* find(std::int64_t platform, bool mouse);
    int begin(std::int64_t platform, bool mouse);
    void release(int id);
    bool mouseButton(bool down, glm::vec2 at, InputSystem& in);

    std::vector<Finger> fingers_;
    bool mouseHeld_ = false;
};

/// Where a platform does not mark the mouse events it makes up from a touch (browsers), they
/// are told by time: mouse input within a second of a touch is its echo.
class TouchEcho {
public:
    static constexpr double kSeconds = 1.0;
    void touched(double now) { last_ = now; }
    bool isEcho(double now) const { return now - last_ < kSeconds; }

private:
    double last_ = -1e9;
};

}  // namespace qb
