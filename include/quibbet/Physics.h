// Box colliders, the rigid-body marker and ray casts against them.
#pragma once
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/FieldCodec.h"
#include "quibbet/Component.h"

namespace qb {

class GameObject;
class Transform;

class BoxCollider : public Component {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};
    /// The collider's enabled state is the component's enabled flag.
    glm::vec3 worldCenter() const;
};

/// Marks its object as the hit object for colliders on it and below it.
class Rigidbody : public Component {
public:
    bool isKinematic = true;
};

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0, 0, -1};  // unit length
};

struct RaycastHit {
    BoxCollider* collider = nullptr;
    /// The collider's object, or the object of the rigid body it belongs to.
    Transform* transform = nullptr;
    glm::vec3 point{0.0f};
    float distance = 0.0f;
};

namespace Physics {
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr std::uint32_t kDefaultRaycastLayers = LayerMask{}.value;

/// Nearest enabled collider of an active object in the running scenes that the ray meets
/// within maxDistance, on a layer in the mask.
bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity,
             std::uint32_t layerMask = kDefaultRaycastLayers);
/// Ray against one box; distance along the ray when it meets it.
bool intersect(const Ray& ray, const BoxCollider& box, float maxDistance, float& distance);
}  // namespace Physics

}  // namespace qb
