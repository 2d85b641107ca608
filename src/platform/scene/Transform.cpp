/*
 * Holds an object's local position, rotation and scale and derives its world placement on demand.
 * A setter that changes a value marks the transform and its descendants dirty, and localToWorld
 * rebuilds the cached matrix on the next read, going up through the parents. World-space setters
 * convert into the parent's space and then go through the local ones. The hierarchy itself belongs
 * to the GameObject, which is asked for parent and children.
 */
#include "quibbet/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "quibbet/MathUtil.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"
#include "quibbet/Physics.h"
#include "quibbet/Scene.h"

namespace qb {

void Transform::markDirty() const {
    if (dirty_) return;  // descendants of a dirty transform are dirty already
    dirty_ = true;
    if (owner_->holdsCollider()) bumpColliderPlacement();
    for (auto& c : owner_->children()) c->transform().markDirty();
}

// Setting a value it already has changes nothing, so a toy holding still is not redrawn.
void Transform::setLocalPosition(const glm::vec3& p) {
    if (p == localPos_) return;
    localPos_ = p;
    markDirtyForce();
}
void Transform::setLocalRotation(const glm::quat& q) {
    // Normalizing before the comparison lets a scaled copy of the current quaternion count as no
    // change.
    const glm::quat n = glm::normalize(q);
    if (n == localRot_) return;
    localRot_ = n;
    markDirtyForce();
}
void Transform::setLocalScale(const glm::vec3& s) {
    if (s == localScale_) return;
    localScale_ = s;
    markDirtyForce();
}
glm::vec3 Transform::localEulerAngles() const { return eulerFromQuat(localRot_); }
void Transform::setLocalEulerAngles(const glm::vec3& d) { setLocalRotation(quatFromEuler(d)); }

void Transform::markDirtyForce() {
    bumpDrawnRevision();
    // With the flag still set, markDirty would return at once and a collider moved twice between
    // reads would report only the first move. Children that are already dirty still end the
    // descent.
    dirty_ = false;
    markDirty();
}

const glm::mat4& Transform::localToWorld() const {
    if (dirty_) {
        glm::mat4 local = glm::translate(glm::mat4(1.0f), localPos_) * glm::mat4_cast(localRot_) *
                          glm::scale(glm::mat4(1.0f), localScale_);
        Transform* p = parent();
        // Asking the parent first leaves the ancestors clean as well; the early return in
        // markDirty relies on no clean transform sitting below a dirty one.
        world_ = p ? p->localToWorld() * local : local;
        dirty_ = false;
    }
    return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

void Transform::setPosition(const glm::vec3& p) {
    Transform* par = parent();
    // The w of 1 makes the parent's translation count. With a parent at x = 2 and scale 2, a world
    // x of 6 becomes a local x of (6 - 2) / 2 = 2.
    setLocalPosition(par ? glm::vec3(glm::inverse(par->localToWorld()) * glm::vec4(p, 1)) : p);
}

glm::quat Transform::rotation() const {
    Transform* p = parent();
    // Multiplying the quaternions up the chain keeps scale out of the result, which reading the
    // matrix would not.
    return p ? p->rotation() * localRot_ : localRot_;
}

void Transform::setRotation(const glm::quat& q) {
    Transform* p = parent();
    // Undoes the parent's turn first: with the parent at 90 degrees about y, a world turn of 90
    // about y is stored as no local turn.
    setLocalRotation(p ? glm::inverse(p->rotation()) * q : q);
}

glm::vec3 Transform::eulerAngles() const { return eulerFromQuat(rotation()); }
void Transform::setEulerAngles(const glm::vec3& d) { setRotation(quatFromEuler(d)); }

glm::vec3 Transform::forward() const { return glm::normalize(rotation() * glm::vec3(0, 0, -1)); }

Transform* Transform::parent() const {
    GameObject* p = owner_->parent();
    return p ? &p->transform() : nullptr;
}

Transform& Transform::root() {
    Transform* t = this;
    while (Transform* p = t->parent()) t = p;
    return *t;
}

int Transform::childCount() const { return static_cast<int>(owner_->children().size()); }

Transform* Transform::child(int index) const {
    const auto& ch = owner_->children();
    if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
    return &ch[static_cast<std::size_t>(index)]->transform();
}

Transform* Transform::find(const std::string& path) const {
    const GameObject* cur = owner_;
    std::size_t start = 0;
    // The bound includes path.size(), so an empty path or a trailing slash still looks up one
    // empty segment instead of returning the object reached so far.
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string seg = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        GameObject* next = findAmong(cur->children(), seg);
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Transform*>(&cur->transform());
}

int Transform::siblingIndex() const {
    GameObject* p = owner_->parent();
    const auto& sib = p ? p->children() : (owner_->scene() ? owner_->scene()->roots() : std::vector<ObjectPtr>{});
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == owner_) return static_cast<int>(i);
    // An object with neither parent nor scene gets 0, the same as a first sibling.
    return 0;
}

}  // namespace qb
