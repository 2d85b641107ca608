// Readers the turning-board tests add to ToyScene: poses, colliders, enabled sound sources
// and screen points.
#pragma once
#include <cmath>
#include <string>

#include "quibbet/MathUtil.h"
#include "ToyScene.h"

namespace qbtest {

class BoardScene : public ::testing::Test, public ToyScene {
public:
    explicit BoardScene(const std::string& scene) : ToyScene(scene) { frames(1); }

    using ToyScene::at;
    static std::string at(glm::vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
    glm::vec2 screenOf(const std::string& p) {
        glm::vec2 s;
        std::string err;
        if (!run.screenPointOf(p, s, err)) throw std::runtime_error(err);
        return s;
    }
    /// Whether the object's world rotation is the pose of these Euler angles (degrees).
    bool posed(const std::string& p, glm::vec3 euler, float tolDeg = 0.05f) {
        const float d = std::abs(glm::dot(obj(p).transform().rotation(), qb::quatFromEuler(euler)));
        return d >= std::cos(glm::radians(tolDeg) / 2);
    }
    bool collider(const std::string& p) { return get<qb::BoxCollider>(p).enabled(); }
    bool soundOn(const std::string& p) { return get<qb::AudioSource>(p).enabled(); }
    void setWeight(const std::string& p, float w) { get<qb::SkinnedMeshRenderer>(p).setBlendShapeWeight(0, w); }
};

}  // namespace qbtest
