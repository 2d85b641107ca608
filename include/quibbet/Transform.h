// Position, rotation and scale of a scene object, and its place in the hierarchy.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace qb {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // --- local space ---
    const glm::vec3& localPosition() const { return localPos_; }
    void setLocalPosition(const glm::vec3& p);
    const glm::quat& localRotation() const { return localRot_; }
    void setLocalRotation(const glm::quat& q);
    glm::vec3 localEulerAngles() const;
    void setLocalEulerAngles(const glm::vec3& degrees);
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalScale(const glm::vec3& s);

    // --- world space ---
    glm::vec3 position() const;
    void setPosition(const glm::vec3& p);
    glm::quat rotation() const;
    void setRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void setEulerAngles(const glm::vec3& degrees);
    const glm::mat4& localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }
    glm::vec3 transformPoint(const glm::vec3& p) const { return glm::vec3(localToWorld() * glm::vec4(p, 1)); }
    glm::vec3 forward() const;  // local -Z in world space

    // --- hierarchy ---
    Transform* parent() const;
    /// The root of the parent chain; this transform when it has no parent.
    Transform& root();
    int childCount() const;
    Transform* child(int index) const;  // nullptr when out of range
    /// Descendant by "A/B/C"; segments may carry "[n]" to pick the n-th sibling of that name.
    Transform* find(const std::string& path) const;
    int siblingIndex() const;

    /// Called by the hierarchy code when the parent chain changed.
    void markDirty() const;

private:
    void markDirtyForce();
    GameObject* owner_;
    glm::vec3 localPos_{0.0f};
    glm::quat localRot_{1, 0, 0, 0};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool dirty_ = true;
};

}  // namespace qb
