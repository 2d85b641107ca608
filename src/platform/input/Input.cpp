/*
 * Collects mouse and touch events in a queue and turns them, once per beginFrame(), into a
 * snapshot of touches and one pointer that the mouse and a finger share. Events are applied in
 * arrival order, but a button or finger that would change state twice in one frame holds back the
 * rest of the queue, so short clicks and taps still show both their start and their end. The wheel
 * bypasses the queue and is summed until the next frame.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>

namespace qb {

const char* touchPhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

void InputSystem::mouseMove(glm::vec2 p) { queue_.push_back({Event::Kind::MouseMove, 0, p, false}); }
void InputSystem::mouseButton(bool down) { queue_.push_back({Event::Kind::MouseButton, 0, {}, down}); }
void InputSystem::touchBegin(int id, glm::vec2 p) { queue_.push_back({Event::Kind::TouchBegin, id, p, true}); }
void InputSystem::touchMove(int id, glm::vec2 p) { queue_.push_back({Event::Kind::TouchMove, id, p, false}); }
void InputSystem::touchEnd(int id) { queue_.push_back({Event::Kind::TouchEnd, id, {}, false}); }
void InputSystem::touchCancel(int id) { queue_.push_back({Event::Kind::TouchCancel, id, {}, false}); }
// Not queued: notches only add up, so they need no ordering against the other controls.
void InputSystem::mouseWheel(float notches) { wheel_ += notches; }

// Starts from the fingers still down and replays the queued begins and ends over them, so the
// answer is whether the id will be down once the whole queue has been taken.
bool InputSystem::touchKnown(int id) const {
    bool known = false;
    for (auto& f : fingers_)
        if (f.id == id && !f.ended && !f.cancelled) known = true;
    for (auto& e : queue_) {
        if (e.id != id) continue;
        if (e.kind == Event::Kind::TouchBegin) known = true;
        if (e.kind == Event::Kind::TouchEnd || e.kind == Event::Kind::TouchCancel) known = false;
    }
    return known;
}

// Held buttons and fingers vanish without an Ended phase or a pointerUp, because the next frame
// finds nothing held before it.
void InputSystem::reset() {
    queue_.clear();
    fingers_.clear();
    snap_ = InputSnapshot{};
    mouseHeld_ = false;
    pointerFinger_ = -1;
    pointerFingerHeld_ = false;
    wheel_ = 0.0f;
}

void InputSystem::beginFrame() {
    // Fingers that ended last frame are gone now.
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [](const Finger& f) { return f.ended || f.cancelled; }),
                   fingers_.end());
    // Must come before the queue is taken: `prev` then marks where the frame started, and Began
    // lasts a single frame.
    for (auto& f : fingers_) { f.prev = f.pos; f.began = false; }
    // Saved first because the calls below overwrite both flags, and snapPointer() needs the old
    // state to find the press and release edges.
    const bool mouseWas = mouseHeld_;
    const bool fingerWas = pointerFingerHeld_;
    takeQueuedEvents();
    snapTouches();
    snapPointer(mouseWas || fingerWas);
}

InputSystem::Finger* InputSystem::finger(int id) {
    for (auto& f : fingers_)
        if (f.id == id) return &f;
    return nullptr;
}

void InputSystem::takeQueuedEvents() {
    bool mouseChanged = false;
    std::vector<int> touchedThisFrame;  // fingers that already changed phase in this frame
    auto changed = [&](int id) { return std::find(touchedThisFrame.begin(), touchedThisFrame.end(), id) != touchedThisFrame.end(); };
    while (!queue_.empty()) {
        const Event e = queue_.front();
        bool take = true;
        switch (e.kind) {
            case Event::Kind::MouseMove: mousePos_ = e.pos; break;
            case Event::Kind::MouseButton:
                // A repeat of the present state is consumed without using up this frame's one
                // button change.
                if (e.down == mouseHeld_) break;
                // With a press and a release both queued, this frame takes the press and reports
                // pointerDown; the release waits and gives pointerUp in the next.
                if (mouseChanged) { take = false; break; }
                mouseHeld_ = e.down;
                mouseChanged = true;
                break;
            case Event::Kind::TouchBegin:
                if (Finger* f = finger(e.id); f && (f->ended || f->cancelled)) {
                    // The id's previous touch ended in this frame: the new one begins next frame.
                    take = false;
                } else if (f) {
                    // A finger id reused before its end was seen: treat as a move.
                    f->pos = e.pos;
                } else if (changed(e.id)) {
                    take = false;
                } else {
                    fingers_.push_back(Finger{e.id, e.pos, e.pos, true, false, false});
                    touchedThisFrame.push_back(e.id);
                }
                break;
            case Event::Kind::TouchMove:
                if (Finger* f = finger(e.id)) {
                    if (f->ended || f->cancelled) { take = false; break; }
                    f->pos = e.pos;
                }
                break;
            case Event::Kind::TouchEnd:
            case Event::Kind::TouchCancel:
                if (Finger* f = finger(e.id)) {
                    // A tap that begins and ends between two frames shows as Began first and Ended
                    // one frame later. An end for an unknown id is simply dropped.
                    if (f->began || changed(e.id)) { take = false; break; }
                    (e.kind == Event::Kind::TouchEnd ? f->ended : f->cancelled) = true;
                    touchedThisFrame.push_back(e.id);
                }
                break;
        }
        if (!take) break;  // keep order: everything after waits for the next frame
        queue_.pop_front();
    }
}

void InputSystem::snapTouches() {
    snap_.touches.clear();
    for (auto& f : fingers_) {
        Touch t;
        t.fingerId = f.id;
        t.position = f.pos;
        t.deltaPosition = f.pos - f.prev;
        // Began wins over Moved: a finger that lands at x 10 and moves to 14 in the same frame
        // reports Began with a delta of 4.
        if (f.began) t.phase = TouchPhase::Began;
        else if (f.ended) t.phase = TouchPhase::Ended;
        else if (f.cancelled) t.phase = TouchPhase::Cancelled;
        else if (f.pos != f.prev) t.phase = TouchPhase::Moved;
        else t.phase = TouchPhase::Stationary;
        snap_.touches.push_back(t);
    }
}

// Only a finger at the front of the list that began in this frame can take the pointer. When the
// pointer finger lifts while another stays down, that other one does not inherit the button.
void InputSystem::snapPointer(bool was) {
    // The first finger down drives the pointer button, as a mouse would.
    if (pointerFinger_ < 0 && !fingers_.empty() && fingers_.front().began) pointerFinger_ = fingers_.front().id;
    bool fingerHeld = false;
    if (pointerFinger_ >= 0) {
        Finger* f = finger(pointerFinger_);
        if (f) fingerHeld = !f->ended && !f->cancelled;
        // Let go on the frame the finger ends or is cancelled, so a cancelled touch also releases
        // the pointer.
        if (!f || !fingerHeld) pointerFinger_ = -1;
        // Also runs on the finger's last frame, so pointerUp carries the place where it lifted,
        // and the position stays there afterwards.
        if (f) mousePos_ = f->pos;
    }
    pointerFingerHeld_ = fingerHeld;

    const bool now = mouseHeld_ || fingerHeld;
    // Edges come from mouse and finger combined: a finger landing while the mouse button is held
    // gives no second pointerDown, and pointerUp waits until both are released.
    snap_.pointerDown = now && !was;
    snap_.pointerUp = !now && was;
    snap_.pointerHeld = now;
    snap_.pointerPosition = mousePos_;
    snap_.pressDown = snap_.pointerDown;
    snap_.pressUp = snap_.pointerUp;
    snap_.pointerOverUI = false;
    snap_.wheel = wheel_;
    // Cleared once copied, so each notch counts in one snapshot only.
    wheel_ = 0.0f;
}

}  // namespace qb
