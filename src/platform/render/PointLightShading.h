// How the mesh shader adds the scene's point lights: the GLSL it includes and the uniforms
// the renderer fills once per frame. At most kMaxPointLights are used (the nearest to the
// camera win; a toy has one or two).
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"

namespace qb {

class Engine;
class PointLight;

inline constexpr int kMaxPointLights = 4;

/// Declares `vec3 pointLighting(vec3 world, vec3 n, vec3 v, vec3 base, float gloss)` for
/// POINT_LIGHTS lights (a #define, 0 to kMaxPointLights: a program per count, so no pixel runs
/// the loop for lights that are not there); goes between the fragment shader's precision line
/// and its main().
extern const char* const kPointLightGlsl;

struct PointLightFrame {
    int count = 0;
    glm::vec3 position[kMaxPointLights]{};
    glm::vec3 color[kMaxPointLights]{};  // colour times intensity
    float range[kMaxPointLights]{};

    /// The active, enabled point lights of the running scenes, nearest to `camera` first.
    static PointLightFrame gather(const std::vector<const PointLight*>& lights, glm::vec3 camera);
};

struct PointLightUniforms {
    GLint position = -1, color = -1, range = -1;
    void locate(GLuint program);
    /// For a program built for f.count lights.
    void upload(const PointLightFrame& f) const;
};

}  // namespace qb
