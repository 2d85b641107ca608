#include "platform/input/SdlInput.h"

#include <algorithm>

#include <SDL.h>

namespace qb {

void SdlInputTranslator::setScale(glm::vec2 windowToPixels, glm::vec2 drawable) {
    scale_ = windowToPixels;
    drawable_ = drawable;
}

int SdlInputTranslator::fingerId(std::int64_t sdl, bool create) {
    for (const Finger& f : fingers_)
        if (f.sdl == sdl) return f.id;
    if (!create) return -1;
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const Finger& f) { return f.id == id; })) ++id;
    fingers_.push_back(Finger{sdl, id});
    return id;
}

void SdlInputTranslator::release(std::int64_t sdl) {
    fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(), [sdl](const Finger& f) { return f.sdl == sdl; }),
                   fingers_.end());
}

namespace {
// The SDL finger id the mouse goes by while it acts as a finger (SDL's own are never negative
// on the platforms the game runs on).
constexpr std::int64_t kMouseFinger = -2;
}  // namespace

bool SdlInputTranslator::handle(const SDL_Event& ev, InputSystem& in) {
    switch (ev.type) {
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
            const glm::vec2 p = glm::vec2(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)) * scale_;
            if (mouseFinger_) in.touchMove(fingerId(kMouseFinger, false), p);
            else in.mouseMove(p);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return false;
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            const glm::vec2 p = glm::vec2(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)) * scale_;
            // A finger press ends as a finger even if the option went off meanwhile.
            if (!down && mouseFinger_) {
                const int id = fingerId(kMouseFinger, false);
                in.touchMove(id, p);
                in.touchEnd(id);
                release(kMouseFinger);
                mouseFinger_ = false;
                return true;
            }
            if (down == mouseHeld_) return false;
            if (down && !mouseHeld_ && in.mouseActsAsFinger()) {
                mouseFinger_ = true;
                in.touchBegin(fingerId(kMouseFinger, true), p);
                return true;
            }
            mouseHeld_ = down;
            in.mouseMove(p);
            in.mouseButton(down);
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (ev.wheel.which == SDL_TOUCH_MOUSEID || ev.wheel.y == 0) return false;
            in.mouseWheel(static_cast<float>(ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -ev.wheel.y : ev.wheel.y));
            return true;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (ev.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            const glm::vec2 p = glm::clamp(glm::vec2(ev.tfinger.x, ev.tfinger.y), glm::vec2(0.0f), glm::vec2(1.0f)) * drawable_;
            const std::int64_t sdl = static_cast<std::int64_t>(ev.tfinger.fingerId);
            if (ev.type == SDL_FINGERDOWN) {
                const bool known = fingerId(sdl, false) >= 0;
                const int id = fingerId(sdl, true);
                if (known) in.touchMove(id, p);  // a repeated down without an up
                else in.touchBegin(id, p);
            } else if (ev.type == SDL_FINGERMOTION) {
                const int id = fingerId(sdl, false);
                if (id < 0) return false;
                in.touchMove(id, p);
            } else {
                const int id = fingerId(sdl, false);
                if (id < 0) return false;
                in.touchMove(id, p);
                in.touchEnd(id);
                release(sdl);
            }
            return true;
        }
        default: return false;
    }
}

void SdlInputTranslator::cancelAll(InputSystem& in) {
    if (mouseHeld_) in.mouseButton(false);
    mouseHeld_ = false;
    mouseFinger_ = false;
    for (const Finger& f : fingers_) in.touchCancel(f.id);
    fingers_.clear();
}

}  // namespace qb
