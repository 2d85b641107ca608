/*
 * Turns each browser event into calls on the input system, keeping just enough state to pair every
 * press with its release. Touches, and the mouse while it acts as a finger, share one table from
 * browser identifier to small id. An entry is made at the press, looked up by moves and dropped at
 * the end or cancel, so moves and ends of unknown fingers do nothing.
 */
#include "platform/web/WebInput.h"

#include <algorithm>

namespace qb {

namespace {
// The identifier the mouse goes by while it acts as a finger (the browser's are never negative).
constexpr long kMouseFinger = -2;
}  // namespace

int WebInputTranslator::fingerId(long touch, bool create) {
    for (const Finger& f : fingers_)
        if (f.touch == touch) return f.id;
    if (!create) return -1;
    // Counts up past ids in use: with 0 and 2 down, the next finger gets 1.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back(Finger{touch, id});
    return id;
}

void WebInputTranslator::release(long touch) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [touch](const Finger& f) { return f.touch == touch; }),
                   fingers_.end());
}

void WebInputTranslator::handle(const WebEvent& ev, InputSystem& in) {
    using K = WebEvent::Kind;
    switch (ev.kind) {
        case K::MouseMove:
            if (mouseFinger_) in.touchMove(fingerId(kMouseFinger, false), ev.at);
            else in.mouseMove(ev.at);
            break;
        case K::MouseDown:
        case K::MouseUp: {
            const bool down = ev.kind == K::MouseDown;
            // A finger press ends as a finger even if the option went off meanwhile.
            if (!down && mouseFinger_) {
                // Found without creating: mouseFinger_ is set only along with this entry, and both
                // are cleared together.
                const int id = fingerId(kMouseFinger, false);
                in.touchMove(id, ev.at);
                in.touchEnd(id);
                release(kMouseFinger);
                mouseFinger_ = false;
                break;
            }
            // Drops a repeated press, and a release whose press cancelAll has already ended.
            if (down == mouseHeld_) break;
            if (down && in.mouseActsAsFinger()) {
                mouseFinger_ = true;
                in.touchBegin(fingerId(kMouseFinger, true), ev.at);
                break;
            }
            mouseHeld_ = down;
            in.mouseMove(ev.at);
            in.mouseButton(down);
            break;
        }
        case K::Wheel:
            if (ev.notches != 0.0f) in.mouseWheel(ev.notches);
            break;
        case K::TouchStart: {
            // Must be asked before the creating call below, after which every finger is known.
            const bool known = fingerId(ev.touch, false) >= 0;
            const int id = fingerId(ev.touch, true);
            if (known) in.touchMove(id, ev.at);  // a repeated start without an end
            else in.touchBegin(id, ev.at);
            break;
        }
        case K::TouchMove: {
            const int id = fingerId(ev.touch, false);
            if (id >= 0) in.touchMove(id, ev.at);
            break;
        }
        case K::TouchEnd:
        case K::TouchCancel: {
            const int id = fingerId(ev.touch, false);
            if (id < 0) break;
            if (ev.kind == K::TouchEnd) {
                // Moves first, so the finger ends where it was lifted, not at its last reported
                // move.
                in.touchMove(id, ev.at);
                in.touchEnd(id);
            } else {
                in.touchCancel(id);
            }
            release(ev.touch);
            break;
        }
        case K::FocusLost: cancelAll(in); break;
    }
}

// The mouse's finger is in fingers_ too, so the loop cancels it with the others.
void WebInputTranslator::cancelAll(InputSystem& in) {
    if (mouseHeld_) in.mouseButton(false);
    mouseHeld_ = false;
    mouseFinger_ = false;
    for (const Finger& f : fingers_) in.touchCancel(f.id);
    fingers_.clear();
}

}  // namespace qb
