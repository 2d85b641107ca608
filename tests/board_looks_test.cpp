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
#include "platform/physics/Physics.h"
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

// On a 720x1280 screen at 160 dpi (a dp is a pixel) every collider a finger can press spans
// at least 48 dp along both of its sides, seen through the main camera.
TEST(BoardLooks, EveryTappableColliderIsAFingerWide) {
    constexpr float kFinger = 48.0f;
    const std::vector<std::string> scenes = toyScenes();
    ASSERT_GE(scenes.size(), 5u);
    for (const std::string& scene : scenes) {
        qbtest::ToyScene t(scene);
        t.e.setScreenSize({720, 1280});
        t.frames(1);
        const qb::Camera* cam = qb::Camera::main();
        ASSERT_TRUE(cam) << scene;
        int seen = 0;
        for (const qb::BoxCollider* c : t.e.liveColliders()) {
            if (!c->isActiveAndEnabled()) continue;
            const qb::Transform& tr = c->transform();
            auto screen = [&](glm::vec3 local) {
                return glm::vec2(cam->worldToScreenPoint(tr.transformPoint(local), t.e.screenSize()));
            };
            const glm::vec3 mid = c->center + glm::vec3(0, 0, 0.5f * c->size.z);  // its face towards the player
            const glm::vec3 hx(0.5f * c->size.x, 0, 0), hy(0, 0.5f * c->size.y, 0);
            const float across = std::min(glm::length(screen(mid + hx) - screen(mid - hx)),
                                          glm::length(screen(mid + hy) - screen(mid - hy)));
            EXPECT_GE(across, kFinger) << scene << ": " << c->gameObject().name();
            ++seen;
        }
        EXPECT_GT(seen, 0) << scene;
    }
}

}  // namespace
