// Surface look of a renderer slot: base colour, gloss and an optional procedural pattern.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "quibbet/Drawn.h"

namespace qb {

struct Material {
    std::string name;
    Drawn<glm::vec4> color{glm::vec4(1)};
    /// 0 = chalky, 1 = wet glossy highlight.
    Drawn<float> gloss{0.5f};
    /// A procedural pattern drawn in patternColor; the values are the shader's pattern codes.
    enum class Pattern : std::uint8_t { None, Stripes, Dots, Checker, Rainbow, Waves, Grid };
    Drawn<Pattern> pattern{Pattern::None};
    Drawn<glm::vec4> patternColor{glm::vec4(1)};
    Drawn<float> patternScale{1.0f};
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace qb
