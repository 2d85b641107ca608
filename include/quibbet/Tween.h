// Tweens of rotations, local position and image opacity towards a target over a duration.
//
// Tweens advance in the order they were started. When several drive one property of one
// object, the one started last owns it: the older ones keep their timing and still run
// their completion action, but stop writing, so the object always ends at the last target.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Ref.h"

namespace qb {

class GameObject;
class Image;

enum class Ease { Linear, OutQuad };
float applyEase(Ease e, float t);

enum class TweenProperty { WorldRotation, LocalRotation, LocalPosition, ImageOpacity };

struct TweenHandle {
    std::uint64_t id = 0;
};

class TweenManager {
public:
    /// Euler targets (degrees) go the shortest way per axis from the angles at the first update.
    TweenHandle rotate(GameObject& o, glm::vec3 eulerTarget, float duration, Ease ease = Ease::OutQuad,
                       std::function<void()> onComplete = {});
    TweenHandle localRotate(GameObject& o, glm::vec3 eulerTarget, float duration, Ease ease = Ease::OutQuad,
                            std::function<void()> onComplete = {});
    TweenHandle localMove(GameObject& o, glm::vec3 target, float duration, Ease ease = Ease::OutQuad,
                          std::function<void()> onComplete = {});
    TweenHandle fade(Image& image, float targetOpacity, float duration, Ease ease = Ease::OutQuad,
                     std::function<void()> onComplete = {});

    /// Advances every tween by dt; a finished one lands exactly on its target, then completes.
    void advance(float dt);
    bool active(TweenHandle h) const;
    std::size_t count() const { return tweens_.size(); }
    void clear() { tweens_.clear(); }
    /// Drops tweens whose object is gone.
    void prune();

private:
    struct Tween {
        std::uint64_t id;
        TweenProperty prop;
        std::weak_ptr<GameObject> object;
        glm::vec3 target{0.0f};
        glm::vec3 from{0.0f};
        glm::vec3 delta{0.0f};
        float duration;
        double elapsed = 0.0;  // summed in double: a float sum of 1/60 s steps falls a frame short by 2 s
        Ease ease;
        bool begun = false;
        bool dead = false;
        bool superseded = false;  // a newer tween drives the same property
        std::function<void()> onComplete;
    };
    TweenHandle add(GameObject& o, TweenProperty p, glm::vec3 target, float duration, Ease ease,
                    std::function<void()> done);
    void write(Tween& t, glm::vec3 value);
    glm::vec3 read(const Tween& t, GameObject& o) const;

    std::vector<Tween> tweens_;
    std::uint64_t nextId_ = 1;
};

}  // namespace qb
