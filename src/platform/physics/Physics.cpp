#include "quibbet/Physics.h"

#include <cmath>

#include "platform/scene/SceneHost.h"
#include "quibbet/GameObject.h"

namespace qb {

glm::vec3 BoxCollider::worldCenter() const { return transform().transformPoint(center); }

namespace Physics {

namespace {
// Whether the ray comes near the box's bounding sphere within `maxDistance`: a few products
// instead of the inverse of its matrix, so a board of many dimples tests only those near the
// ray exactly. Generous by a margin, so it never turns away a box the exact test would hit.
bool mayHit(const Ray& ray, const BoxCollider& box, float maxDistance) {
    const glm::mat4& w = box.transform().localToWorld();
    const glm::vec3 centre = glm::vec3(w * glm::vec4(box.center, 1));
    const glm::vec3 half = glm::abs(box.size) * 0.5f;
    const glm::vec3 reach = glm::abs(glm::vec3(w[0])) * half.x + glm::abs(glm::vec3(w[1])) * half.y +
                            glm::abs(glm::vec3(w[2])) * half.z;  // half the world box round it
    const float radius = glm::length(reach) * 1.001f + 1e-4f;
    const float dirLen2 = glm::dot(ray.direction, ray.direction);
    if (!(dirLen2 > 1e-12f) || !std::isfinite(radius)) return true;
    const glm::vec3 to = centre - ray.origin;
    const float t = glm::dot(to, ray.direction) / dirLen2;  // ray parameter of the nearest point
    const float dirLen = std::sqrt(dirLen2);
    // The ray parameter is a world distance for a unit direction; outside [0, max] by more
    // than the radius (in parameter units) the box is out of reach.
    if (t + radius / dirLen < 0.0f || t - radius / dirLen > maxDistance) return false;
    const glm::vec3 nearest = ray.origin + ray.direction * t;
    return glm::dot(centre - nearest, centre - nearest) <= radius * radius;
}
}  // namespace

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
        if (!(layerMask & (1u << o.layer()))) continue;
        if (!mayHit(ray, *c, best) || !o.activeInHierarchy()) continue;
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
