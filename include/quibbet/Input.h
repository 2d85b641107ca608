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

}  // namespace qb
