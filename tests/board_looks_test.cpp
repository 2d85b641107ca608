// The boards' geometry as a player sees it: dimple collars that stand clear of each other and
// of the board's rounded rim, and colliders big enough for a finger in every toy.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/content/MeshTools.h"
#include "quibbet/Physics.h"
#include "support/ToyScene.h"

namespace {

using qb::Polygon;

// The mesh's footprint as it lies on `board`'s face, in the board's own XY plane.
Polygon footprintOn(const qb::GameObject& o, const qb::Mesh& m, const qb::GameObject& board) {
    const glm::mat4 toBoard = board.transform().worldToLocal() * o.transform().localToWorld();
    Polygon p;
    for (glm::vec2 q : m.footprint) p.emplace_back(toBoard * glm::vec4(q, m.boundsMin.z, 1.0f));
    return qb::meshtools::cleanOutline(p);  // a face turned to the back winds the other way
}

bool overlap(const Polygon& a, const Polygon& b) {
    using namespace qb::meshtools;
    return outlinesCross(a, b) || pointInPolygon(a[0], b) || pointInPolygon(b[0], a);
}

bool inside(const Polygon& a, const Polygon& face) {
    using namespace qb::meshtools;
    if (outlinesCross(a, face)) return false;
    for (glm::vec2 q : a)
        if (!pointInPolygon(q, face)) return false;
    return true;
}

struct Board {
    const char* scene;
    const char* root;
    const char* slab = "base";  // under root, and its two faces
    const char* faces[2] = {"layer1", "layer2"};
    bool solidEdge = true;  // the shape board's front and back are two slabs, dressed apart
};

const Board kBoards[] = {
    {"Flame", "Flame"},     {"Foot", "Foot"},       {"Turtle", "Turtle"},   {"Quibbet2", "Defalt"},
    {"Quibbet2", "shape02"}, {"Quibbet3", "Defalt"}, {"Quibbet4", "Board", "Base"},
    {"ShapeBoard", "GameObject/Board", "Body", {"SideA", "SideB"}, false},
    {"Dimple4", "Square"},  {"Dimple4", "Hexagon"}, {"Dimple4", "Heart"},   {"Dimple4", "Flower"},
    {"Dimple4", "Star"},    {"Dimple4", "Round"}};

TEST(BoardLooks, CollarsStandClearOfEachOtherAndOfTheRim) {
    for (const Board& b : kBoards) {
        qbtest::ToyScene t(b.scene);
        const std::string root = b.root;
        qb::GameObject& board = t.obj(root + "/" + b.slab);
        const qb::MeshPtr slab = board.getComponent<qb::MeshRenderer>()->mesh;
        ASSERT_GE(slab->footprint.size(), 3u) << root << ": the board has no flat face";
        const Polygon face = footprintOn(board, *slab, board);
        // Edge-on in a flip the board reads as a solid: a flat side wall over most of its thickness.
        float wallLo = 1e9f, wallHi = -1e9f;
        for (std::size_t i = 0; i < slab->positions.size(); ++i) {
            if (std::abs(slab->normals[i].z) > 1e-3f) continue;
            wallLo = std::min(wallLo, slab->positions[i].z);
            wallHi = std::max(wallHi, slab->positions[i].z);
        }
        if (b.solidEdge) {
            EXPECT_GE(wallHi - wallLo, 0.5f * (slab->boundsMax.z - slab->boundsMin.z)) << root << ": the edge is all round";
        }
        for (const char* side : b.faces) {
            const std::string layer = "/" + std::string(side);
            std::vector<std::pair<std::string, Polygon>> collars;
            for (const auto& d : t.obj(root + layer).children()) {
                const auto* r = d->getComponent<qb::SkinnedMeshRenderer>();
                ASSERT_TRUE(r && r->mesh.get() && r->mesh.get()->footprint.size() >= 3) << d->name();
                collars.emplace_back(d->name(), footprintOn(*d, *r->mesh.get(), board));
            }
            ASSERT_GE(collars.size(), 3u) << b.scene << " " << root << layer;
            const std::string where = std::string(b.scene) + " " + root + layer + "/";
            for (std::size_t i = 0; i < collars.size(); ++i) {
                EXPECT_TRUE(inside(collars[i].second, face)) << where << collars[i].first << " reaches over the rim";
                for (std::size_t j = i + 1; j < collars.size(); ++j)
                    EXPECT_FALSE(overlap(collars[i].second, collars[j].second))
                        << where << collars[i].first << " and " << collars[j].first << " cut into each other";
            }
        }
    }
}

// The toy scenes of the build list (all but the menu).
std::vector<std::string> toyScenes() {
    const nlohmann::json j = nlohmann::json::parse(std::ifstream(QUIBBET_CONTENT_DIR "/build.json"));
    std::vector<std::string> out;
    for (std::size_t i = 1; i < j.at("scenes").size(); ++i) out.push_back(j["scenes"][i].get<std::string>());
    return out;
}

// The narrowest the convex outline of `pts` is across, which is where a finger has least room:
// the smallest extent over the normals of the hull's edges.
float silhouetteWidth(std::vector<glm::vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<glm::vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1);
    if (hull.size() < 3) return 0.0f;  // seen edge-on: no room at all
    float best = 1e9f;
    for (std::size_t i = 0; i < hull.size(); ++i) {
        const glm::vec2 e = hull[(i + 1) % hull.size()] - hull[i];
        const glm::vec2 n = glm::normalize(glm::vec2(-e.y, e.x));
        float lo = 1e9f, hi = -1e9f;
        for (glm::vec2 p : hull) lo = std::min(lo, glm::dot(p, n)), hi = std::max(hi, glm::dot(p, n));
        best = std::min(best, hi - lo);
    }
    return best;
}

// The buttons that show a toy another way: another camera or another board.
std::vector<std::string> viewButtons(qb::Engine& e) {
    static const std::vector<std::string> kOps = {"changeCam", "changecam", "ChangeCameraPosition", "change_shape"};
    std::vector<std::string> out;
    for (const std::string& path : qbtest::pathsWith<qb::Button>(*e.activeScene()))
        for (const auto& c : e.findPath(path)->getComponent<qb::Button>()->onClick)
            if (std::find(kOps.begin(), kOps.end(), c.operation) != kOps.end()) out.push_back(path);
    return out;
}

// The narrowest a collider's best-seen face is on the screen.
float smallestCollider(qb::Engine& e, std::string& which) {
    const qb::Camera* cam = qb::Camera::main();
    float smallest = 1e9f;
    for (const qb::BoxCollider* c : e.liveColliders()) {
        if (!c->isActiveAndEnabled()) continue;
        // Judged on the face the player sees best, not the whole box, whose depth seen at a
        // slant would count for room a finger does not have.
        float across = 0;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f}) {
                std::vector<glm::vec2> face;
                for (int k = 0; k < 4; ++k) {
                    glm::vec3 q(0);
                    q[axis] = side;
                    q[(axis + 1) % 3] = k & 1 ? 0.5f : -0.5f;
                    q[(axis + 2) % 3] = k & 2 ? 0.5f : -0.5f;
                    const glm::vec3 world = c->transform().transformPoint(c->center.get() + q * c->size.get());
                    face.emplace_back(cam->worldToScreenPoint(world, e.screenSize()));
                }
                across = std::max(across, silhouetteWidth(face));
            }
        if (across < smallest) smallest = across, which = c->gameObject().name();
    }
    return smallest;
}

// At 160 dpi (a dp is a pixel) every collider a finger can press is at least 48 dp across, seen
// through the main camera, in every view and board a toy offers: on the portrait screen the
// toys were laid out for, and on the other shapes with the banner on, landscape the tightest.
TEST(BoardLooks, EveryTappableColliderIsAFingerWide) {
    constexpr float kFinger = 48.0f;
    struct Shape {
        glm::vec2 size;
        bool banner;
    };
    const Shape kShapes[] = {{{720, 1280}, false}, {{1280, 720}, true}, {{1080, 2400}, true}, {{1536, 2048}, true}};
    const std::vector<std::string> scenes = toyScenes();
    ASSERT_GE(scenes.size(), 5u);
    for (const std::string& scene : scenes) {
        std::vector<std::string> views{""};
        {
            qbtest::ToyScene t(scene);
            for (const std::string& b : viewButtons(t.e)) views.push_back(b);
        }
        for (const Shape& shape : kShapes)
            for (const std::string& view : views) {
                qbtest::ToyScene t(scene);
                t.e.setScreenSize(shape.size);
                if (shape.banner) t.e.ads().showBanner(qb::BannerKind::SmartBanner, qb::BannerPosition::Bottom);
                if (!view.empty()) t.get<qb::Button>(view).click();
                t.frames(2);
                ASSERT_TRUE(qb::Camera::main()) << scene;
                std::string which;
                const float smallest = smallestCollider(t.e, which);
                EXPECT_GE(smallest, kFinger) << scene << " " << view << " at " << shape.size.x << "x" << shape.size.y << ": " << which;
                EXPECT_FALSE(which.empty()) << scene << ": nothing to press";
            }
    }
}

}  // namespace
