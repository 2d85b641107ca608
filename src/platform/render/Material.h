// Surface look of a renderer slot: base colour, gloss and an optional procedural pattern.
#pragma once
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/scene/Drawn.h"

namespace qb {

struct Material {
    std::string name;
    Drawn<glm::vec4> color{glm::vec4(1)};
    /// 0 = chalky, 1 = wet glossy highlight.
    Drawn<float> gloss{0.5f};
    /// "" for none; else the name of a procedural pattern ("stripes", "dots", "rainbow", ...).
    Drawn<std::string> pattern;
    Drawn<glm::vec4> patternColor{glm::vec4(1)};
    Drawn<float> patternScale{1.0f};
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace qb
