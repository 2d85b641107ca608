// Surface look of a renderer slot: base colour, gloss and an optional procedural pattern.
#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

namespace qb {

struct Material {
    std::string name;
    glm::vec4 color{1, 1, 1, 1};
    /// 0 = chalky, 1 = wet glossy highlight.
    float gloss = 0.5f;
    /// "" for none; else the name of a procedural pattern ("stripes", "dots", "rainbow", ...).
    std::string pattern;
    glm::vec4 patternColor{1, 1, 1, 1};
    float patternScale = 1.0f;
    /// Bumped on every change so cached GPU state can be refreshed.
    unsigned revision = 0;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace qb
