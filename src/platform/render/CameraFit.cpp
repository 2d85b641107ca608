#include "platform/render/CameraFit.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/scene/SceneHost.h"
#include "quibbet/FieldCodec.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {

const EnumNames<FitTurn>& namesOf(FitTurn) {
    static const EnumNames<FitTurn> n{
        "turn", {{"none", FitTurn::None}, {"x", FitTurn::X}, {"y", FitTurn::Y}, {"z", FitTurn::Z}}};
    return n;
}

namespace {

constexpr int kTurnSteps = 24;

template <class Fn>
void forEachRenderer(GameObject& o, const Fn& fn) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    for (auto& c : o.components())
        if (auto* r = dynamic_cast<MeshRenderer*>(c.get()); r && r->enabled() && r->mesh) fn(*r);
    for (auto& k : o.children()) forEachRenderer(*k, fn);
}

// Directions spread evenly over the sphere (a Fibonacci lattice).
const std::vector<glm::vec3>& hullDirections() {
    static const std::vector<glm::vec3> dirs = [] {
        constexpr int n = 64;
        std::vector<glm::vec3> d;
        const float golden = glm::pi<float>() * (3.0f - std::sqrt(5.0f));
        for (int i = 0; i < n; ++i) {
            const float y = 1.0f - 2.0f * (i + 0.5f) / n, r = std::sqrt(1.0f - y * y);
            d.push_back({r * std::cos(golden * i), y, r * std::sin(golden * i)});
        }
        return d;
    }();
    return dirs;
}

// The outermost points of a root's renderers in many directions: their hull stands for the
// board's silhouette far closer than a box would (a disc seen at a slant is no box).
std::vector<glm::vec3> hullPoints(GameObject& root) {
    const std::vector<glm::vec3>& dirs = hullDirections();
    std::vector<float> best(dirs.size(), -1e30f);
    std::vector<glm::vec3> at(dirs.size());
    bool any = false;
    forEachRenderer(root, [&](MeshRenderer& r) {
        const glm::mat4& w = r.transform().localToWorld();
        for (const glm::vec3& local : r.mesh.get()->positions) {
            const glm::vec3 p = glm::vec3(w * glm::vec4(local, 1));
            for (std::size_t i = 0; i < dirs.size(); ++i) {
                const float d = glm::dot(p, dirs[i]);
                if (d > best[i]) best[i] = d, at[i] = p;
            }
            any = true;
        }
    });
    if (!any) return {};
    std::sort(at.begin(), at.end(), [](const glm::vec3& a, const glm::vec3& b) {
        return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
    });
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

bool liveRoot(const Ref<GameObject>& r) {
    const GameObject* o = r.get();
    return o && !o->isDestroyed() && o->activeInHierarchy();
}

// A point the camera must show, in the authored camera's axes (x right, y up, z the depth in
// front), and the screen rectangle it must lie in, in normalised device coordinates.
struct Bound {
    glm::vec3 p;
    glm::vec4 rect;  // left, right, bottom, top
};

struct Range {
    float lo = -1e30f, hi = 1e30f;
    bool empty() const { return lo > hi; }
};

// The lens shifts that keep every bound in its rectangle with the camera moved back by
// `back`; false when some point would be behind the near plane.
bool offsets(const std::vector<Bound>& bounds, float back, float tanX, float tanY, float nearest, Range& x,
             Range& y) {
    x = Range{};
    y = Range{};
    for (const Bound& b : bounds) {
        const float depth = b.p.z + back;
        if (depth < nearest) return false;
        // left <= p.x / (depth * tanX) + shift <= right, and the same upwards.
        const float u = b.p.x / (depth * tanX), v = b.p.y / (depth * tanY);
        x.lo = std::max(x.lo, b.rect.x - u);
        x.hi = std::min(x.hi, b.rect.y - u);
        y.lo = std::max(y.lo, b.rect.z - v);
        y.hi = std::min(y.hi, b.rect.w - v);
    }
    return true;
}

bool fits(const std::vector<Bound>& bounds, float back, float tanX, float tanY, float nearest, Range& x, Range& y) {
    return offsets(bounds, back, tanX, tanY, nearest, x, y) && !x.empty() && !y.empty();
}

glm::vec4 ndcRect(glm::vec2 min, glm::vec2 max, glm::vec2 screen) {
    return {2 * min.x / screen.x - 1, 2 * max.x / screen.x - 1, 1 - 2 * max.y / screen.y, 1 - 2 * min.y / screen.y};
}

bool overlaps(const ScreenRect& a, const ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The largest rectangles of the screen that hold none of the blocks: for each band between
// two block edges, the runs of it that no block crosses, less those inside another.
std::vector<ScreenRect> freeRects(glm::vec2 screen, const std::vector<ScreenRect>& blocks) {
    std::vector<float> ys{0, screen.y};
    for (const ScreenRect& b : blocks) ys.insert(ys.end(), {b.min.y, b.max.y});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<ScreenRect> found;
    for (std::size_t i = 0; i < ys.size(); ++i)
        for (std::size_t j = i + 1; j < ys.size(); ++j) {
            std::vector<std::pair<float, float>> cut;
            for (const ScreenRect& b : blocks)
                if (b.min.y < ys[j] && b.max.y > ys[i]) cut.emplace_back(b.min.x, b.max.x);
            std::sort(cut.begin(), cut.end());
            float x = 0.0f;
            for (std::size_t k = 0; k <= cut.size(); ++k) {
                const float end = k < cut.size() ? cut[k].first : screen.x;
                if (end > x) found.push_back({{x, ys[i]}, {end, ys[j]}});
                if (k < cut.size()) x = std::max(x, cut[k].second);
            }
        }
    std::vector<ScreenRect> out;
    for (std::size_t i = 0; i < found.size(); ++i) {
        bool inside = false;
        for (std::size_t j = 0; j < found.size() && !inside; ++j)
            inside = j != i && glm::all(glm::greaterThanEqual(found[i].min, found[j].min)) &&
                     glm::all(glm::lessThanEqual(found[i].max, found[j].max)) &&
                     (found[i].min != found[j].min || found[i].max != found[j].max || j < i);
        if (!inside) out.push_back(found[i]);
    }
    return out;
}

}  // namespace

void CameraFit::Start() { refit(); }

void CameraFit::OnEnable() {
    // A view switched on fits at once, before it is first drawn.
    if (haveAuthored_) Update();
}

void CameraFit::Update() {
    // Nothing drawn changed since the last look and the screen kept its size: nothing to fit.
    SceneHost* e = SceneHost::current();
    if (fitted_ && drawnRevision() == seenRevision_ && e && e->screenSize() == key_.screen) return;
    seenRevision_ = drawnRevision();
    if (!fitted_ || !(currentKey() == key_)) refit();
}

void CameraFit::captureAuthored() {
    if (haveAuthored_) return;
    authoredPos_ = transform().position();
    haveAuthored_ = true;
}

std::vector<ScreenRect> CameraFit::blocks(glm::vec2 screen) const {
    std::vector<ScreenRect> out;
    std::vector<const Canvas*> columns;
    for (const Ref<GameObject>& r : clearOf) {
        const GameObject* o = r.get();
        if (!o || o->isDestroyed()) continue;
        const Canvas* c = nullptr;
        ScreenRect u = Ui::screenRect(*o, screen, c);
        u.min = glm::max(u.min, glm::vec2(0));
        u.max = glm::min(u.max, screen);
        if (u.max.x > u.min.x && u.max.y > u.min.y) out.push_back(u);
        // A canvas laid out in a column keeps all of it: the board does not slip in between
        // the buttons there.
        if (c && std::find(columns.begin(), columns.end(), c) == columns.end()) {
            columns.push_back(c);
            if (ScreenRect col; Ui::columnRect(*c, screen, col)) out.push_back(col);
        }
    }
    ScreenRect banner;
    if (Ui::bannerStrip(screen, banner)) out.push_back(banner);
    return out;
}

CameraFit::Key CameraFit::currentKey() const {
    Key k;
    SceneHost* e = SceneHost::current();
    k.screen = e ? e->screenSize() : glm::vec2(0);
    for (const ScreenRect& b : blocks(k.screen)) k.blocks.push_back({b.min, b.max});
    k.drawn = drawnShapes();
    return k;
}

std::uint64_t CameraFit::drawnShapes() const {
    // Which renderers lie under the framed roots, and their meshes, change only with the tree
    // (objects, components, shown or hidden) or a shape: a press or a turn walks nothing.
    if (shapesStructure_ == sceneStructureVersion() && shapesRevision_ == drawnShapeRevision()) return shapesStamp_;
    shapesStructure_ = sceneStructureVersion();
    shapesRevision_ = drawnShapeRevision();
    std::vector<std::pair<const void*, const Mesh*>> now;
    for (const Ref<GameObject>& r : frame)
        if (liveRoot(r))
            forEachRenderer(*r.get(), [&](MeshRenderer& m) { now.emplace_back(&m, m.mesh.get().get()); });
    if (now != shapes_ || shapesStamp_ == 0) {
        shapes_ = std::move(now);
        ++shapesStamp_;
    }
    return shapesStamp_;
}

std::vector<glm::vec3> CameraFit::restPoints() const {
    std::vector<glm::vec3> out;
    for (const Ref<GameObject>& r : frame)
        if (liveRoot(r))
            for (const glm::vec3& p : hullPoints(*r.get())) out.push_back(p);
    return out;
}

std::vector<glm::vec3> CameraFit::turnPoints() const {
    if (turn == FitTurn::None) return restPoints();
    const glm::vec3 axis = turn == FitTurn::X ? glm::vec3(1, 0, 0) : turn == FitTurn::Y ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
    // Points at even steps round the circle, pushed out so the polygon holds the circle.
    const float out = 1.0f / std::cos(glm::pi<float>() / kTurnSteps);
    std::vector<glm::vec3> pts;
    for (const Ref<GameObject>& r : frame) {
        if (!liveRoot(r)) continue;
        const glm::vec3 pivot = r.get()->transform().position();
        for (const glm::vec3& p : hullPoints(*r.get())) {
            const glm::vec3 v = p - pivot;
            const glm::vec3 along = glm::dot(v, axis) * axis;
            const glm::vec3 radial = (v - along) * out;
            for (int i = 0; i < kTurnSteps; ++i) {
                const glm::quat q = glm::angleAxis(glm::two_pi<float>() * i / kTurnSteps, axis);
                pts.push_back(pivot + along + q * radial);
            }
        }
    }
    return pts;
}

namespace {

// The board as the authored camera sees it: its points in the camera's axes, and the lens.
struct Framing {
    glm::vec3 origin{0}, right{0}, up{0}, back{0};
    std::vector<glm::vec3> rest, turning;
    float tanX = 0, tanY = 0, nearest = 0;

    glm::vec3 local(const glm::vec3& p) const {
        const glm::vec3 d = p - origin;
        return {glm::dot(d, right), glm::dot(d, up), -glm::dot(d, back)};
    }
    // The rest pose keeps inside `restRect`, every pose of a turn on screen.
    std::vector<Bound> boundsIn(glm::vec4 restRect) const {
        const glm::vec4 turnRect{-1, 1, -1, 1};
        std::vector<Bound> bounds;
        for (const glm::vec3& p : rest) bounds.push_back({local(p), restRect});
        for (const glm::vec3& p : turning) bounds.push_back({local(p), turnRect});
        return bounds;
    }
};

// How far the camera may come closer on a screen wider than tall (a negative step back): the
// authored (portrait) pose shows the board small there, so as far as the board would look on
// the same screen held upright, its nearest point at no less than height/width of its depth.
float closestBack(const Framing& f, glm::vec2 screen) {
    if (screen.x <= screen.y) return 0.0f;
    float zmin = 1e30f;
    for (const glm::vec3& p : f.rest) zmin = std::min(zmin, f.local(p).z);
    return -(1.0f - screen.y / screen.x) * std::max(zmin, 0.0f);
}

// As authored: every pose on screen and the board's screen box clear of every block.
bool authoredFits(const Framing& f, glm::vec2 screen, const std::vector<ScreenRect>& blocked) {
    Range x, y;
    if (!offsets(f.boundsIn({-1, 1, -1, 1}), 0, f.tanX, f.tanY, f.nearest, x, y) || x.lo > 0 || x.hi < 0 || y.lo > 0 ||
        y.hi < 0)
        return false;
    ScreenRect box{glm::vec2(1e30f), glm::vec2(-1e30f)};
    for (const glm::vec3& p : f.rest) {
        const glm::vec3 c = f.local(p);
        const glm::vec2 ndc{c.x / (c.z * f.tanX), c.y / (c.z * f.tanY)};
        const glm::vec2 px{(ndc.x + 1) * 0.5f * screen.x, (1 - ndc.y) * 0.5f * screen.y};
        box.min = glm::min(box.min, px);
        box.max = glm::max(box.max, px);
    }
    for (const ScreenRect& b : blocked)
        if (overlaps(box, b)) return false;
    return true;
}

struct Placement {
    float back = 1e30f;      // the step back (1e30: none found)
    glm::vec2 shift{0};      // the lens shift
    ScreenRect room;
};

// In each free rectangle, the least step back that makes room (the room only grows with it),
// then the lens shift that centres the board there; the rectangle that lets the board stay
// largest wins.
Placement placeInFreeRooms(const Framing& f, glm::vec2 screen, const std::vector<ScreenRect>& blocked, float margin,
                           float minBack, float farClip) {
    Placement best;
    Range x, y;
    for (const ScreenRect& free : freeRects(screen, blocked)) {
        const glm::vec2 size = free.max - free.min;
        const float gap = margin * std::min(size.x, size.y);
        if (size.x <= 2 * gap || size.y <= 2 * gap) continue;
        const std::vector<Bound> bounds = f.boundsIn(ndcRect(free.min + gap, free.max - gap, screen));
        auto fitsAt = [&](float back) { return fits(bounds, back, f.tanX, f.tanY, f.nearest, x, y); };
        float lo = minBack, hi = 1.0f;
        const float far = std::min(farClip, best.back);
        while (!fitsAt(hi) && hi < far) hi *= 2.0f;
        if (!fitsAt(hi)) continue;
        if (fitsAt(minBack)) hi = minBack;
        for (int i = 0; i < 40 && hi - lo > 1e-4f; ++i) {
            const float mid = 0.5f * (lo + hi);
            (fitsAt(mid) ? hi : lo) = mid;
        }
        fitsAt(hi);
        const glm::vec2 o{0.5f * (x.lo + x.hi), 0.5f * (y.lo + y.hi)};
        const bool better = hi < best.back - 1e-3f || (hi < best.back + 1e-3f && glm::length(o) < glm::length(best.shift));
        if (better) best = {hi, o, free};
    }
    return best;
}

}  // namespace

void CameraFit::refit() {
    SceneHost* e = SceneHost::current();
    Camera* cam = gameObject().getComponent<Camera>();
    if (!e || !cam) return;
    captureAuthored();
    key_ = currentKey();
    seenRevision_ = drawnRevision();
    fitted_ = true;
    const glm::vec2 screen = key_.screen;
    if (screen.x <= 0 || screen.y <= 0) return;

    // A pose that keeps clear of the UI is kept as authored; one moved to make room leaves a
    // margin round the board too.
    std::vector<ScreenRect> blocked;
    for (const glm::vec4& b : key_.blocks) blocked.push_back({{b.x, b.y}, {b.z, b.w}});
    Framing f;
    const glm::quat rot = transform().rotation();
    f.origin = authoredPos_;
    f.right = rot * glm::vec3(1, 0, 0), f.up = rot * glm::vec3(0, 1, 0), f.back = rot * glm::vec3(0, 0, 1);
    f.rest = restPoints();
    if (turn != FitTurn::None) f.turning = turnPoints();

    room_ = {{0, 0}, screen};
    glm::vec3 off(0);
    glm::vec2 shift(0);
    if (!f.rest.empty()) {
        f.tanY = std::tan(glm::radians(cam->fieldOfView.get()) * 0.5f);
        f.tanX = f.tanY * screen.x / screen.y;
        f.nearest = cam->nearClip.get() * 1.5f;
        const float minBack = closestBack(f, screen);
        if (minBack != 0.0f || !authoredFits(f, screen, blocked)) {
            const Placement p = placeInFreeRooms(f, screen, blocked, margin, minBack, cam->farClip.get());
            if (p.back < 1e30f) {
                off = {0, 0, p.back};
                shift = p.shift;
                room_ = p.room;
            }
        }
    }
    offset_ = off;
    const glm::vec3 target = authoredPos_ + f.back * off.z;
    if (transform().position() != target) transform().setPosition(target);
    if (cam->lensShift.get() != shift) cam->lensShift = shift;
}

}  // namespace qb

using namespace qb;

QB_REGISTER(CameraFit) {
    t.engine()
        .field("frame", &CameraFit::frame, required("names no object to keep in view"))
        .field("clearOf", &CameraFit::clearOf)
        .field("margin", &CameraFit::margin,
               optional().notBelow(0, "must be 0 or more and less than 0.5").below(0.5, "must be 0 or more and less than 0.5"))
        .field("turn", &CameraFit::turn);
    t.contract([](CameraFit& f, Contract& k) {
        k.require(f.gameObject().getComponent<Camera>() != nullptr, "(camera)", "a CameraFit sits beside the Camera it moves");
    });
}
