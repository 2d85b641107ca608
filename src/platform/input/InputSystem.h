// The input system: raw events in, one snapshot a frame out (what game code reads).
#pragma once
#include "quibbet/Input.h"

namespace qb {

class InputSystem {
public:
    // --- raw events (pixels, origin top-left) ---
    void mouseMove(glm::vec2 p);
    void mouseButton(bool down);
    void touchBegin(int id, glm::vec2 p);
    void touchMove(int id, glm::vec2 p);
    void touchEnd(int id);
    void touchCancel(int id);
    /// Wheel notches (positive away from the player), summed into the next frame.
    void mouseWheel(float notches);
    /// Whether a finger with this id is down (or about to be).
    bool touchKnown(int id) const;

    /// Builds this frame's snapshot from the events queued so far.
    void beginFrame();
    const InputSnapshot& snapshot() const { return snap_; }
    InputSnapshot& snapshot() { return snap_; }
    /// True when events are still queued for later frames.
    bool pending() const { return !queue_.empty(); }
    void reset();

    /// A scene whose toy reads fingers only turns this on so a desktop player can play it:
    /// the window then delivers the mouse's first button as a finger (scripts' pointer lines
    /// stay the mouse).
    void setMouseActsAsFinger(bool on) { mouseActsAsFinger_ = on; }
    bool mouseActsAsFinger() const { return mouseActsAsFinger_; }

private:
    struct Event {
        enum class Kind { MouseMove, MouseButton, TouchBegin, TouchMove, TouchEnd, TouchCancel } kind;
        int id = 0;
        glm::vec2 pos{0.0f};
        bool down = false;
    };
    struct Finger {
        int id;
        glm::vec2 pos, prev;
        bool began = false, ended = false, cancelled = false;
    };
    Finger* finger(int id);
    // The three parts of a frame's input: queued events in order, then the touches, then the
    // pointer (`was`: the pointer's button was held last frame).
    void takeQueuedEvents();
    void snapTouches();
    void snapPointer(bool was);

    std::deque<Event> queue_;
    std::vector<Finger> fingers_;
    InputSnapshot snap_;
    glm::vec2 mousePos_{0.0f};
    bool mouseHeld_ = false;
    int pointerFinger_ = -1;  // the finger that drives the pointer button, -1 for none
    bool pointerFingerHeld_ = false;
    float wheel_ = 0.0f;
    bool mouseActsAsFinger_ = false;
};

}  // namespace qb
