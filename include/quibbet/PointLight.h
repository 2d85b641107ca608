// A light at a point that fades out over its range: the glow of a lit button. Lights the
// meshes around it on top of the scene's key light; switch it with its object's active flag
// or its own enabled flag.
#pragma once
#include <glm/glm.hpp>

#include "quibbet/Component.h"
#include "quibbet/Drawn.h"

namespace qb {

class PointLight : public Component {
public:
    Drawn<glm::vec3> color{glm::vec3(1.0f, 0.9f, 0.7f)};
    Drawn<float> intensity{1.0f};
    Drawn<float> range{4.0f};  // world units; nothing is lit beyond it
};

}  // namespace qb
