// Turning a press into a hit: the ray from the main camera through a screen point, cast in
// one of the three forms the toys use, and the names the toys test a hit for.
#pragma once
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "quibbet/Game.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"

namespace press {

enum class Form {
    Unlimited,     // no length limit, default layers
    SceneLimited,  // the controller's rayLength and layermask
    Fixed1000,     // 1000 world units, default layers
};

/// Casts from the main camera (looked up now) through a screen point. No camera: no hit.
bool cast(glm::vec2 screenPoint, qb::RaycastHit& hit, Form form, float rayLength = 0.0f,
          std::uint32_t layerMask = qb::Physics::kDefaultRaycastLayers);

inline const qb::InputSnapshot& input() { return qb::engine().input(); }

/// The hit object (the rigid body's object, else the collider's).
inline qb::GameObject& hitObject(const qb::RaycastHit& h) { return h.transform->gameObject(); }
/// The object that carries the hit collider.
inline qb::GameObject& colliderObject(const qb::RaycastHit& h) { return h.collider->gameObject(); }
/// The root of the hit object's parent chain.
inline qb::GameObject& topmostAncestor(const qb::RaycastHit& h) { return h.transform->root().gameObject(); }
/// The hit object's skinned mesh, or nullptr.
inline qb::SkinnedMeshRenderer* skinOf(const qb::RaycastHit& h) {
    return hitObject(h).getComponent<qb::SkinnedMeshRenderer>();
}

}  // namespace press
