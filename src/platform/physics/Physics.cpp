#include "quibbet/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/scene/SceneHost.h"
#include "quibbet/GameObject.h"

namespace qb {

namespace {
std::uint64_t gPlacement = 1;
}  // namespace

std::uint64_t colliderPlacementVersion() { return gPlacement; }
void bumpColliderPlacement() { ++gPlacement; }

glm::vec3 BoxCollider::worldCenter() const { return transform().transformPoint(center); }

namespace Physics {

namespace {
// The sphere round a box in the world that mayHit() tests the ray against.
void reachOf(const BoxCollider& box, glm::vec3& centre, float& radius) {
    const glm::mat4& w = box.transform().localToWorld();
    centre = glm::vec3(w * glm::vec4(box.center.get(), 1));
    const glm::vec3 half = glm::abs(box.size.get()) * 0.5f;
    const glm::vec3 reach = glm::abs(glm::vec3(w[0])) * half.x + glm::abs(glm::vec3(w[1])) * half.y +
                            glm::abs(glm::vec3(w[2])) * half.z;  // half the world box round it
    radius = glm::length(reach) * 1.001f + 1e-4f;
}

// Whether the ray comes near the box's bounding sphere within `maxDistance`: a few products
// instead of the inverse of its matrix, so a board of many dimples tests only those near the
// ray exactly. Generous by a margin, so it never turns away a box the exact test would hit.
bool mayHit(const Ray& ray, const BoxCollider& box, float maxDistance) {
    glm::vec3 centre;
    float radius;
    reachOf(box, centre, radius);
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

// The spheres of every live collider in a tree of spheres, each holding its children's, kept while
// no collider moves, changes its box or comes or goes: a ray tests the few spheres it passes
// near instead of every box. Only a pre-filter: the boxes it lets through are tested as before,
// in the live list's order, and a sphere it turns away holds only boxes mayHit() turns away too.
class ReachTree {
public:
    bool fresh(const SceneHost& e, const std::vector<BoxCollider*>& all) const {
        return engine_ == &e && structure_ == sceneStructureVersion() && placement_ == colliderPlacementVersion() &&
               list_ == all.data() && count_ == all.size();
    }

    void build(const SceneHost& e, const std::vector<BoxCollider*>& all) {
        engine_ = &e;
        list_ = all.data();
        count_ = all.size();
        leaves_.clear();
        nodes_.clear();
        for (std::size_t i = 0; i < all.size(); ++i) {
            Leaf l;
            float r;
            glm::vec3 c;
            reachOf(*all[i], c, r);
            l.centre = glm::dvec3(c);
            l.radius = r;
            l.index = static_cast<std::uint32_t>(i);
            // A box the sphere test cannot bound goes to every ray.
            if (!std::isfinite(r) || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) l.radius = std::numeric_limits<double>::infinity();
            leaves_.push_back(l);
        }
        if (!leaves_.empty()) split(0, leaves_.size());
        // Read after the reaches: working them out can clean transforms, never move one.
        structure_ = sceneStructureVersion();
        placement_ = colliderPlacementVersion();
    }

    // The indices into the live list of the boxes the ray may reach within maxDistance, in order.
    void candidates(const Ray& ray, float maxDistance, std::vector<std::uint32_t>& out) const {
        out.clear();
        if (nodes_.empty()) return;
        const glm::dvec3 o(ray.origin), d(ray.direction);
        const double dirLen2 = glm::dot(d, d);
        const double maxD = maxDistance;
        std::uint32_t stack[64];
        int top = 0;
        stack[top++] = 0;
        while (top > 0) {
            const Node& n = nodes_[stack[--top]];
            if (!near(o, d, dirLen2, maxD, n.centre, n.radius)) continue;
            if (n.inner && top + 2 <= 64) {
                stack[top++] = n.left;
                stack[top++] = n.right;
            } else {  // a leaf node (or one deeper than any board): every box under it
                addAll(n, out);
            }
        }
        std::sort(out.begin(), out.end());
    }

private:
    struct Leaf {
        glm::dvec3 centre{0};
        double radius = 0;
        std::uint32_t index = 0;
    };
    struct Node {
        glm::dvec3 centre{0};
        double radius = 0;
        std::uint32_t lo = 0, hi = 0;  // the leaves under it
        std::uint32_t left = 0, right = 0;
        bool inner = false;
    };
    static constexpr std::size_t kLeafSize = 4;

    // A node over leaves [lo, hi), split at the median along its longest side.
    std::uint32_t split(std::size_t lo, std::size_t hi) {
        glm::dvec3 mn(std::numeric_limits<double>::infinity()), mx(-std::numeric_limits<double>::infinity());
        for (std::size_t i = lo; i < hi; ++i) {
            mn = glm::min(mn, leaves_[i].centre);
            mx = glm::max(mx, leaves_[i].centre);
        }
        Node n;
        n.centre = 0.5 * (mn + mx);
        double radius = 0;
        for (std::size_t i = lo; i < hi; ++i)
            radius = std::max(radius, glm::length(leaves_[i].centre - n.centre) + leaves_[i].radius);
        // Generous against rounding: what is inside stays inside.
        radius = radius * (1.0 + 1e-6) + 1e-6;
        n.radius = std::isfinite(radius) ? radius : std::numeric_limits<double>::infinity();
        n.lo = static_cast<std::uint32_t>(lo);
        n.hi = static_cast<std::uint32_t>(hi);
        const std::uint32_t at = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back(n);
        if (hi - lo <= kLeafSize) return at;
        const glm::dvec3 span = mx - mn;
        const int axis = span.x >= span.y && span.x >= span.z ? 0 : span.y >= span.z ? 1 : 2;
        const std::size_t mid = lo + (hi - lo) / 2;
        std::nth_element(leaves_.begin() + static_cast<std::ptrdiff_t>(lo), leaves_.begin() + static_cast<std::ptrdiff_t>(mid),
                         leaves_.begin() + static_cast<std::ptrdiff_t>(hi),
                         [axis](const Leaf& a, const Leaf& b) { return a.centre[axis] < b.centre[axis]; });
        const std::uint32_t left = split(lo, mid);
        const std::uint32_t right = split(mid, hi);
        nodes_[at].left = left;
        nodes_[at].right = right;
        nodes_[at].inner = true;
        return at;
    }

    void addAll(const Node& n, std::vector<std::uint32_t>& out) const {
        for (std::uint32_t k = n.lo; k < n.hi; ++k) out.push_back(leaves_[k].index);
    }

    // mayHit()'s test against a sphere, in double precision and a little more generous.
    static bool near(const glm::dvec3& o, const glm::dvec3& d, double dirLen2, double maxD, const glm::dvec3& c, double r) {
        if (!(dirLen2 > 1e-12) || !std::isfinite(r)) return true;
        r = r * 1.0001 + 1e-4;
        const glm::dvec3 to = c - o;
        const double t = glm::dot(to, d) / dirLen2;
        const double dirLen = std::sqrt(dirLen2);
        if (t + r / dirLen < 0.0 || t - r / dirLen > maxD) return false;
        const glm::dvec3 nearest = o + d * t;
        return glm::dot(c - nearest, c - nearest) <= r * r;
    }

    const SceneHost* engine_ = nullptr;
    const BoxCollider* const* list_ = nullptr;
    std::size_t count_ = 0;
    std::uint64_t structure_ = 0, placement_ = 0;
    std::vector<Leaf> leaves_;
    std::vector<Node> nodes_;
};

// Below this many colliders every box is tested, as quick as any tree.
constexpr std::size_t kTreeFrom = 64;
}  // namespace

bool intersect(const Ray& ray, const BoxCollider& box, float maxDistance, float& distance) {
    // Slab test in the box's own space; the ray parameter stays a world distance because the
    // direction is mapped by the same affine inverse without being renormalised.
    const glm::mat4 inv = glm::inverse(box.transform().localToWorld());
    const glm::vec3 o = glm::vec3(inv * glm::vec4(ray.origin, 1));
    const glm::vec3 d = glm::vec3(inv * glm::vec4(ray.direction, 0));
    const glm::vec3 lo = box.center.get() - box.size.get() * 0.5f;
    const glm::vec3 hi = box.center.get() + box.size.get() * 0.5f;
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
    auto test = [&](BoxCollider* c) {
        if (!c->enabled() || c->isDestroyed()) return;
        GameObject& o = c->gameObject();
        if (!(layerMask & (1u << o.layer()))) return;
        if (!mayHit(ray, *c, best) || !o.activeInHierarchy()) return;
        float d;
        if (intersect(ray, *c, best, d) && (!found || d < best)) {
            best = d;
            found = true;
            hit.collider = c;
        }
    };
    const std::vector<BoxCollider*>& all = e->liveColliders();
    if (all.size() < kTreeFrom) {
        for (BoxCollider* c : all) test(c);
    } else {
        static ReachTree tree;
        static std::vector<std::uint32_t> near;
        if (!tree.fresh(*e, all)) tree.build(*e, all);
        tree.candidates(ray, maxDistance, near);
        for (std::uint32_t i : near) test(all[i]);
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
