// Input of one frame: the primary pointer button, the primary press action and touches.
//
// Backends (the SDL window, the script runner) feed raw events at any time; beginFrame()
// turns them into the snapshot the frame reads. Each control changes state at most once per
// frame, so a press and release that arrive between two frames are seen in two frames.
#pragma once
#include <deque>
#include <vector>

#include <glm/glm.hpp>

namespace qb {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };
const char* touchPhaseName(TouchPhase p);

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

struct InputSnapshot {
    bool pointerDown = false;  // primary button went down in this frame
    bool pointerHeld = false;
    bool pointerUp = false;    // went up in this frame
    glm::vec2 pointerPosition{0.0f};
    bool pressDown = false;    // the primary press action (click or tap)
    bool pressUp = false;
    std::vector<Touch> touches;
    bool pointerOverUI = false;
    /// Mouse-wheel notches turned in this frame, positive away from the player.
    float wheel = 0.0f;
};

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
