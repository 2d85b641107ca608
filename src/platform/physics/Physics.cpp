#include "quibbet/Physics.h"

#include <cmath>

#include "platform/scene/SceneHost.h"
#include "quibbet/GameObject.h"

namespace qb {

glm::vec3 BoxCollider::worldCenter() const { return transform().transformPoint(center); }

namespace Physics {

bool intersect(const Ray& ray, const BoxCollider& box, float maxDistance, float& distance) {
    // Slab test in the box's own space; the ray parameter stays a world distance because the
    // direction is mapped by the same affine inverse without being renormalised.
    const glm::mat4 inv = glm::inverse(box.transform().localToWorld());
    const glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1));
    const glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0));
    const glm::vec3 lo = box.center - box.size * 0.5f;
    const glm::vec3 hi = box.center + box.size * 0.5f;
    float tmin = 0.0f, tmax = maxDistance;
    for (int a = 0; a < 3; ++a) {
        if (std::abs(d[a]) < 1e-12f) {
            if (o[a] < lo[a] || o[a] > hi[a]) return false;
            continue;
        }
        float t1 = (lo[a] - o[a]) / d[a];
        float t2 = (hi[a] - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        tmin = std::max(tmin, t1);
        tmax = std::min(tmax, t2);
        if (tmin > tmax) return false;
    }
    distance = tmin;
    return true;
}

bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance, std::uint32_t layerMask) {
    SceneHost* e = SceneHost::current();
    if (!e) return false;
    bool found = false;
    float best = maxDistance;
    for (BoxCollider* c : e->liveColliders()) {
        if (!c->enabled() || c->isDestroyed()) continue;
        GameObject& o = c->gameObject();
        if (!(layerMask & (1u << o.layer())) || !o.activeInHierarchy()) continue;
        float d;
        if (intersect(ray, *c, best, d) && (!found || d < best)) {
            best = d;
            found = true;
            hit.collider = c;
        }
    }
    if (!found) return false;
    hit.distance = best;
    hit.point = ray.origin + ray.direction * best;
    // The hit object is the rigid body's object when the collider belongs to one.
    hit.transform = &hit.collider->transform();
    for (GameObject* o = &hit.collider->gameObject(); o; o = o->parent())
        if (o->getComponent<Rigidbody>()) { hit.transform = &o->transform(); break; }
    return true;
}

}  // namespace Physics
}  // namespace qb
