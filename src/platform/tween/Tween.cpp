/*
 * Moves object properties toward target values over time. Starting a tween only queues a record
 * holding a weak reference to its object; each advance then reads the start value on the tween's
 * first step, writes an eased value and runs the completion action at the end. Rotation, position
 * and image opacity share one vec3 path through read and write, so the timing code needs no case
 * for each type.
 */
#include "quibbet/Tween.h"

#include <algorithm>

#include "platform/core/Failure.h"
#include "quibbet/MathUtil.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {

// Clamps progress first, so overshoot in time cannot overshoot the value. OutQuad starts fast and
// slows down: t = 0.5 gives 1 - 0.5 * 0.5 = 0.75.
float applyEase(Ease e, float t) {
    t = glm::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    }
    return t;
}

TweenHandle TweenManager::add(GameObject& o, TweenProperty p, glm::vec3 target, float duration, Ease ease,
                              std::function<void()> done) {
    Tween t;
    t.id = nextId_++;
    t.prop = p;
    // The object must already be owned by a shared_ptr, or shared_from_this throws.
    t.object = o.shared_from_this();
    t.target = target;
    // A negative duration becomes zero, which finishes on the first advance.
    t.duration = std::max(0.0f, duration);
    t.ease = ease;
    t.onComplete = std::move(done);
    // Runs before the push so the new tween cannot mark itself. A superseded tween stops writing
    // but keeps its clock, so its completion still runs on time.
    for (auto& old : tweens_)
        if (!old.dead && old.prop == p && old.object.lock().get() == &o) old.superseded = true;
    tweens_.push_back(std::move(t));
    return {tweens_.back().id};
}

TweenHandle TweenManager::rotate(GameObject& o, glm::vec3 e, float d, Ease ease, std::function<void()> done) {
    return add(o, TweenProperty::WorldRotation, e, d, ease, std::move(done));
}
TweenHandle TweenManager::localRotate(GameObject& o, glm::vec3 e, float d, Ease ease, std::function<void()> done) {
    return add(o, TweenProperty::LocalRotation, e, d, ease, std::move(done));
}
TweenHandle TweenManager::localMove(GameObject& o, glm::vec3 p, float d, Ease ease, std::function<void()> done) {
    return add(o, TweenProperty::LocalPosition, p, d, ease, std::move(done));
}
TweenHandle TweenManager::fade(Image& image, float a, float d, Ease ease, std::function<void()> done) {
    // Opacity travels in x alone; y and z are unused.
    return add(image.gameObject(), TweenProperty::ImageOpacity, glm::vec3(a, 0, 0), d, ease, std::move(done));
}

bool TweenManager::active(TweenHandle h) const {
    for (auto& t : tweens_)
        if (t.id == h.id && !t.dead) return true;
    return false;
}

glm::vec3 TweenManager::read(const Tween& t, GameObject& o) const {
    switch (t.prop) {
        case TweenProperty::WorldRotation: return o.transform().eulerAngles();
        case TweenProperty::LocalRotation: return o.transform().localEulerAngles();
        case TweenProperty::LocalPosition: return o.transform().localPosition();
        case TweenProperty::ImageOpacity: {
            Image* img = o.getComponent<Image>();
            return glm::vec3(img ? img->opacity() : 0.0f, 0, 0);
        }
    }
    return {};
}

void TweenManager::write(Tween& t, glm::vec3 v) {
    auto o = t.object.lock();
    if (!o) return;
    switch (t.prop) {
        case TweenProperty::WorldRotation: o->transform().setEulerAngles(v); break;
        case TweenProperty::LocalRotation: o->transform().setLocalEulerAngles(v); break;
        case TweenProperty::LocalPosition: o->transform().setLocalPosition(v); break;
        case TweenProperty::ImageOpacity:
            if (Image* img = o->getComponent<Image>()) img->setOpacity(v.x);
            break;
    }
}

// Drops tweens whose object is gone without running their completion actions.
void TweenManager::prune() {
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                 [](const Tween& t) {
                                     auto o = t.object.lock();
                                     return t.dead || !o || o->isDestroyed();
                                 }),
                  tweens_.end());
}

void TweenManager::advance(float dt) {
    // Tweens started by completion actions join the list and first move next frame.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n && i < tweens_.size(); ++i) {
        if (tweens_[i].dead) continue;
        // This strong reference keeps the object alive for the whole step, including the
        // completion action.
        auto o = tweens_[i].object.lock();
        if (!o || o->isDestroyed()) { tweens_[i].dead = true; continue; }
        Tween& t = tweens_[i];
        if (!t.begun) {
            t.begun = true;
            t.from = read(t, *o);
            t.delta = t.target - t.from;
            // Turns the short way round: from 350 to 10 the raw difference is -340, which wraps to
            // 20.
            if (t.prop == TweenProperty::WorldRotation || t.prop == TweenProperty::LocalRotation)
                for (int k = 0; k < 3; ++k) t.delta[k] = wrap180(t.delta[k]);
        }
        t.elapsed += dt;
        // The small tolerance lets summed frame times that land just under the duration count as
        // finished.
        const bool finished = t.elapsed >= t.duration - 1e-6;
        if (!t.superseded) {
            if (finished) {
                // Land on the target itself, not on from + delta, so rounding never leaves it short.
                const bool rot = t.prop == TweenProperty::WorldRotation || t.prop == TweenProperty::LocalRotation;
                // Rotations end on from + delta, so 350 to 10 ends at 370, the same angle, rather
                // than jumping back a full turn.
                write(t, rot ? t.from + t.delta : t.target);
            } else {
                write(t, t.from + t.delta * applyEase(t.ease, t.duration > 0 ? static_cast<float>(t.elapsed / t.duration) : 1.0f));
            }
        }
        if (finished) {
            t.dead = true;
            // Moved out first because an added tween can reallocate the list while the action
            // runs.
            auto done = std::move(t.onComplete);
            // May add tweens: `t` is not touched after this. A failure ends only this action.
            if (done) runGuarded("tween completion", "completion", done);
        }
    }
    // Erasing waits until after the loop so indices stay valid during it.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }), tweens_.end());
}

}  // namespace qb
