// A looping procedural animation of the object it sits on: tracks that drive a blend-shape
// weight, the local position, rotation or scale along a curve that repeats every period.
//
// It plays only while enabled (its clock advances in its per-frame step by the scaled frame
// time) and holds the pose it reached when disabled; enabling it again goes on from there.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Component.h"

namespace qb {

struct AnimationTrack {
    enum class Property { BlendWeight, Position, Rotation, Scale };
    enum class Curve {
        Sine,      // from, eased to `to` at half the period, eased back: smooth at the seam
        PingPong,  // the same at constant speed
        Linear,    // from to `to` over the period, then again: seamless where they coincide (0 to 360 degrees)
    };
    Property property = Property::BlendWeight;
    int blendShape = 0;       // which blend shape, for BlendWeight
    glm::vec3 from{0.0f};     // a weight uses x
    glm::vec3 to{0.0f};
    float period = 1.0f;      // seconds, > 0
    float phase = 0.0f;       // fraction of the period the track is ahead by
    Curve curve = Curve::Sine;

    /// The value at `seconds` of play.
    glm::vec3 valueAt(double seconds) const;
};

class Animator : public Component {
public:
    std::vector<AnimationTrack> tracks;
    float speed = 1.0f;

    /// Seconds played so far (times `speed`): stands still while disabled.
    double playTime() const { return time_; }
    /// Poses the object at a given play time (a content tool or a test can seek).
    void seek(double seconds);

    void Update() override;

private:
    void apply();
    double time_ = 0.0;
};

}  // namespace qb
