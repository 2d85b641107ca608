// Box colliders, the rigid-body marker and ray casts against them.
#pragma once
#include <cstdint>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/FieldCodec.h"
#include "quibbet/Component.h"

namespace qb {

class GameObject;
class Transform;

/// Changes whenever a collider's box may have moved in the world or changed its centre or size:
/// the ray casts keep every box's reach between changes.
std::uint64_t colliderPlacementVersion();
void bumpColliderPlacement();

/// A collider's box centre or size, read as a glm::vec3; setting a different value is seen by
/// colliderPlacementVersion().
class BoxExtent {
public:
    BoxExtent(const glm::vec3& v) : v_(v) {}
    BoxExtent(const BoxExtent&) = default;
    BoxExtent& operator=(const BoxExtent& o) { return *this = o.v_; }
    BoxExtent& operator=(const glm::vec3& v) {
        if (v != v_) {
            v_ = v;
            bumpColliderPlacement();
        }
        return *this;
    }
    operator const glm::vec3&() const { return v_; }
    const glm::vec3& get() const { return v_; }
    friend bool operator==(const BoxExtent& a, const glm::vec3& b) { return a.v_ == b; }

private:
    glm::vec3 v_;
};

template <>
struct FieldCodec<BoxExtent> {
    static void bind(BoxExtent& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        glm::vec3 v = o.get();
        FieldCodec<glm::vec3>::bind(v, j, c, p);
        o = v;
    }
    static void label(BoxExtent&, const char*) {}
};

class BoxCollider : public Component {
public:
    BoxExtent center{glm::vec3(0.0f)};
    BoxExtent size{glm::vec3(1.0f)};
    /// The collider's enabled state is the component's enabled flag.
    glm::vec3 worldCenter() const;

protected:
    bool placesCollider() const override { return true; }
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
