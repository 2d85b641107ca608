/*
 * Moves, turns, scales or blends its object from a list of looping tracks. Update advances one
 * shared clock and seek sets it outright; both then call apply, which asks each track for its
 * value at that time and writes it to the transform or the skinned mesh. Values depend on the
 * clock alone, not on the previous frame, so a seek gives the same pose as playing up to that
 * time. The codec reads tracks from JSON, and the contract checks blend shape numbers against the
 * object's mesh.
 */
#include "quibbet/Animator.h"

#include <cmath>
#include <string>

#include "platform/scene/SceneHost.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"

namespace qb {

namespace {

constexpr double kTwoPi = 6.28318530717958647692;

const std::pair<const char*, AnimationTrack::Property> kProperties[] = {
    {"blend", AnimationTrack::Property::BlendWeight},
    {"position", AnimationTrack::Property::Position},
    {"rotation", AnimationTrack::Property::Rotation},
    {"scale", AnimationTrack::Property::Scale},
};
const std::pair<const char*, AnimationTrack::Curve> kCurves[] = {
    {"sine", AnimationTrack::Curve::Sine},
    {"pingpong", AnimationTrack::Curve::PingPong},
    {"linear", AnimationTrack::Curve::Linear},
};

// On failure `out` is untouched and `known` lists every name in the table, ready for the error
// message. On success `known` may hold only part of the list.
template <class E, std::size_t N>
bool parseName(const std::pair<const char*, E> (&table)[N], const std::string& name, E& out, std::string& known) {
    known.clear();
    for (const auto& [n, v] : table) {
        if (name == n) {
            out = v;
            return true;
        }
        known += (known.empty() ? "" : ", ") + std::string(n);
    }
    return false;
}

}  // namespace

// Example: with period 2 and phase 0.25, second 1 gives u = 0.75. Linear is then 0.75 of the way
// from `from` to `to`, while PingPong (2 - 1.5) and Sine are both halfway, on their way back.
glm::vec3 AnimationTrack::valueAt(double seconds) const {
    // A period of 0 or less counts as 1 second, which keeps the division defined.
    const double p = period > 0 ? static_cast<double>(period) : 1.0;
    double u = seconds / p + static_cast<double>(phase);
    // Subtracting the floor also wraps negative times forward: -0.25 becomes 0.75.
    u -= std::floor(u);  // 0..1 through the loop
    double k = 0.0;
    switch (curve) {
        case Curve::Sine: k = 0.5 - 0.5 * std::cos(kTwoPi * u); break;
        case Curve::PingPong: k = u < 0.5 ? 2.0 * u : 2.0 - 2.0 * u; break;
        // Linear jumps back to `from` when the loop wraps; the other two curves return there
        // smoothly or at an even pace.
        case Curve::Linear: k = u; break;
    }
    return from + (to - from) * static_cast<float>(k);
}

void Animator::Update() {
    // A speed of 0 holds the pose and a negative one plays backwards.
    time_ += static_cast<double>(engine().deltaTime()) * static_cast<double>(speed);
    apply();
}

// `seconds` is track time, not scaled by speed; the next Update carries on from it.
void Animator::seek(double seconds) {
    time_ = seconds;
    apply();
}

// Tracks run in list order, so of two tracks on the same property the later one has the last word.
void Animator::apply() {
    Transform& t = transform();
    for (const AnimationTrack& track : tracks) {
        const glm::vec3 v = track.valueAt(time_);
        switch (track.property) {
            case AnimationTrack::Property::BlendWeight:
                // A weight track holds its number in all three components, so x is enough. Without
                // a skinned mesh renderer the track is skipped.
                if (auto* s = gameObject().getComponent<SkinnedMeshRenderer>()) s->setBlendShapeWeight(track.blendShape, v.x);
                break;
            case AnimationTrack::Property::Position: t.setLocalPosition(v); break;
            case AnimationTrack::Property::Rotation: t.setLocalEulerAngles(v); break;
            case AnimationTrack::Property::Scale: t.setLocalScale(v); break;
        }
    }
}

/// {"property": "blend"|"position"|"rotation"|"scale", "from": 0 or [x,y,z], "to": ...,
///  "period": 2, "phase": 0, "curve": "sine"|"pingpong"|"linear", "blendShape": 0}
template <>
struct FieldCodec<AnimationTrack> {
    static void bind(AnimationTrack& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        if (!j.is_object()) return c.error(p, "expected a track {\"property\", \"from\", \"to\", \"period\"}");
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const char* const keys[] = {"property", "blendShape", "from", "to", "period", "phase", "curve"};
            bool known = false;
            // Unknown keys are refused, so a misspelled "perod" is reported instead of quietly
            // leaving the default period.
            for (const char* k : keys) known = known || it.key() == k;
            if (!known)
                return c.error(p + "/" + it.key(),
                               "unknown key (known: property, blendShape, from, to, period, phase, curve)");
        }
        std::string known;
        if (!j.contains("property") || !j["property"].is_string())
            return c.error(p + "/property", "expected one of blend, position, rotation, scale");
        if (!parseName(kProperties, j["property"].get<std::string>(), o.property, known))
            return c.error(p + "/property", "unknown property \"" + j["property"].get<std::string>() + "\" (known: " + known + ")");
        if (j.contains("curve")) {
            if (!j["curve"].is_string()) return c.error(p + "/curve", "expected one of sine, pingpong, linear");
            if (!parseName(kCurves, j["curve"].get<std::string>(), o.curve, known))
                return c.error(p + "/curve", "unknown curve \"" + j["curve"].get<std::string>() + "\" (known: " + known + ")");
        }
        // The property has to be read before this point, since it decides whether "from" and "to"
        // are numbers or vectors.
        const bool scalar = o.property == AnimationTrack::Property::BlendWeight;
        for (const char* key : {"from", "to"}) {
            glm::vec3& v = std::string(key) == "from" ? o.from : o.to;
            if (!j.contains(key)) return c.error(p + "/" + key, "is missing");
            if (scalar) {
                if (!j[key].is_number()) return c.error(p + "/" + key, "expected a weight (a number)");
                v = glm::vec3(j[key].get<float>());
            } else {
                FieldCodec<glm::vec3>::bind(v, j[key], c, p + "/" + key);
            }
        }
        if (j.contains("period")) FieldCodec<float>::bind(o.period, j["period"], c, p + "/period");
        // Runs even when "period" is absent, so the default is held to the same rule. Writing it
        // as !(x > 0) also refuses NaN, which x <= 0 would let through.
        if (!(o.period > 0.0f) || !std::isfinite(o.period)) return c.error(p + "/period", "must be more than 0 seconds");
        if (j.contains("phase")) FieldCodec<float>::bind(o.phase, j["phase"], c, p + "/phase");
        if (j.contains("blendShape")) FieldCodec<int>::bind(o.blendShape, j["blendShape"], c, p + "/blendShape");
        if (o.blendShape < 0) c.error(p + "/blendShape", "must be 0 or more");
    }
    static void label(AnimationTrack&, const char*) {}
};

}  // namespace qb

using namespace qb;

QB_REGISTER(Animator) {
    t.engine().field("tracks", &Animator::tracks).field("speed", &Animator::speed);
    t.contract([](Animator& a, Contract& k) {
        for (std::size_t i = 0; i < a.tracks.size(); ++i) {
            const AnimationTrack& tr = a.tracks[i];
            if (tr.property != AnimationTrack::Property::BlendWeight) continue;
            auto* s = a.gameObject().getComponent<SkinnedMeshRenderer>();
            // A mesh with 3 blend shapes accepts 0 to 2. The renderer and mesh are tested first
            // because the size is read through both.
            k.require(s && s->mesh && static_cast<int>(s->mesh->blendShapes.size()) > tr.blendShape,
                      k.name(a.tracks, i),
                      "drives blend shape " + std::to_string(tr.blendShape) + " but '" + a.gameObject().name() +
                          "' has no skinned mesh with that blend shape");
        }
    });
}
