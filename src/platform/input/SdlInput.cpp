/*
 * Rewrites SDL mouse, wheel and finger events as a PointerEvent in drawable pixels and passes it
 * to pointer_, which drops the made-up ones and feeds the input system. Mouse positions are
 * multiplied by scale_, finger positions by drawable_, so setScale() has to run before events
 * arrive and again when either size changes.
 */
#include "platform/input/SdlInput.h"

#include <cstdint>

#include <SDL.h>

namespace qb {

void SdlInputTranslator::setScale(glm::vec2 windowToPixels, glm::vec2 drawable) {
    scale_ = windowToPixels;
    drawable_ = drawable;
}

bool SdlInputTranslator::handle(const SDL_Event& ev, InputSystem& in) {
    using K = PointerEvent::Kind;
    PointerEvent p;
    switch (ev.type) {
        case SDL_MOUSEMOTION:
            p.kind = K::MouseMove;
            p.madeUp = ev.motion.which == SDL_TOUCH_MOUSEID;
            p.at = glm::vec2(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)) * scale_;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) return false;
            p.kind = ev.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
            p.madeUp = ev.button.which == SDL_TOUCH_MOUSEID;
            p.at = glm::vec2(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)) * scale_;
            break;
        case SDL_MOUSEWHEEL:
            p.kind = K::Wheel;
            p.madeUp = ev.wheel.which == SDL_TOUCH_MOUSEID;
            // SDL negates the wheel value when the direction is flipped; negating it again
            // restores the sign, so a flipped -1 becomes 1 notch.
            p.notches = static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            p.kind = ev.type == SDL_FINGERDOWN ? K::FingerDown : ev.type == SDL_FINGERMOTION ? K::FingerMove : K::FingerUp;
            p.madeUp = ev.tfinger.touchId == SDL_MOUSE_TOUCHID;
            p.finger = static_cast<std::int64_t>(ev.tfinger.fingerId);
            // Finger positions are fractions of the window: on a drawable 1000 pixels wide 0.25
            // becomes 250, and 1.02 is clamped to 1000.
            p.at = glm::clamp(glm::vec2(ev.tfinger.x, ev.tfinger.y), glm::vec2(0.0f), glm::vec2(1.0f)) * drawable_;
            break;
        default: return false;
    }
    return pointer_.handle(p, in);
}

}  // namespace qb
