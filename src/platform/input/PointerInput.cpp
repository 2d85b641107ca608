/*
 * Maps platform pointer events to InputSystem calls, remembering in fingers_ which engine id each
 * held finger has. An entry lives from the down event to the up, cancel or focus loss; finger
 * moves and ups with no entry are dropped. The mouse travels either as a button, tracked by
 * mouseHeld_, or as an entry in fingers_, decided at the press.
 */
#include "platform/input/PointerInput.h"

#include <algorithm>

namespace qb {

// The mouse's entry is matched by its flag alone, so a platform finger whose id is 0 is not
// mistaken for it.
PointerTranslator::Finger* PointerTranslator::find(std::int64_t platform, bool mouse) {
    for (Finger& f : fingers_)
        if (f.mouse == mouse && (mouse || f.platform == platform)) return &f;
    return nullptr;
}

// With ids 0 and 2 taken this gives 1. A freed id may come back while its end is still queued;
// InputSystem then holds the new touch for a later frame.
int PointerTranslator::begin(std::int64_t platform, bool mouse) {
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back(Finger{platform, mouse, id});
    return id;
}

void PointerTranslator::release(int id) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; }),
                   fingers_.end());
}

bool PointerTranslator::mouseButton(bool down, glm::vec2 at, InputSystem& in) {
    if (Finger* f = find(0, true)) {
        if (down) return false;  // a second press without a release
        const int id = f->id;
        // touchEnd() carries no position, so the release point goes in as a move first.
        in.touchMove(id, at);
        in.touchEnd(id);
        release(id);
        return true;
    }
    if (down == mouseHeld_) return false;
    if (down && in.mouseActsAsFinger()) {
        in.touchBegin(begin(0, true), at);
        return true;
    }
    mouseHeld_ = down;
    in.mouseMove(at);
    in.mouseButton(down);
    return true;
}

bool PointerTranslator::handle(const PointerEvent& ev, InputSystem& in) {
    using K = PointerEvent::Kind;
    if (ev.madeUp) return false;
    switch (ev.kind) {
        case K::MouseMove:
            if (const Finger* f = find(0, true)) in.touchMove(f->id, ev.at);
            else in.mouseMove(ev.at);
            return true;
        case K::MouseDown:
        case K::MouseUp: return mouseButton(ev.kind == K::MouseDown, ev.at, in);
        case K::Wheel:
            if (ev.notches == 0.0f) return false;
            in.mouseWheel(ev.notches);
            return true;
        case K::FingerDown:
            if (const Finger* f = find(ev.finger, false)) in.touchMove(f->id, ev.at);  // a repeated down without an up
            else in.touchBegin(begin(ev.finger, false), ev.at);
            return true;
        case K::FingerMove:
        case K::FingerUp:
        case K::FingerCancel: {
            const Finger* f = find(ev.finger, false);
            if (!f) return false;
            // Copied because release() erases the element f points to.
            const int id = f->id;
            if (ev.kind == K::FingerCancel) {
                in.touchCancel(id);
            } else {
                in.touchMove(id, ev.at);
                if (ev.kind == K::FingerMove) return true;
                in.touchEnd(id);
            }
            release(id);
            return true;
        }
        case K::FocusLost: cancelAll(in); return true;
    }
    return false;
}

void PointerTranslator::cancelAll(InputSystem& in) {
    // While the mouse acts as a finger mouseHeld_ is false, and the loop below cancels it with the
    // others.
    if (mouseHeld_) in.mouseButton(false);
    mouseHeld_ = false;
    for (const Finger& f : fingers_) in.touchCancel(f.id);
    fingers_.clear();
}

}  // namespace qb
