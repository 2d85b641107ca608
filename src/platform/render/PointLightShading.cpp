/*
 * Carries point lights from the scene to the mesh shader. gather picks and orders the lights for
 * one frame, locate looks up the uniforms of a linked program, and upload copies the frame into
 * them while that program is current. The GLSL arrays are as long as POINT_LIGHTS, so frame and
 * program must agree on the count.
 */
#include "platform/render/PointLightShading.h"

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "quibbet/PointLight.h"
#include "quibbet/GameObject.h"

namespace qb {

// Half way to its range a light has a fade of 0.5, squared to 0.25. The wrap lets diffuse light
// reach past the side facing the light: it ends where dot(n, l) is -0.4, not 0.
const char* const kPointLightGlsl = R"(
#if POINT_LIGHTS > 0
uniform vec3 uPointPos[POINT_LIGHTS];
uniform vec3 uPointColor[POINT_LIGHTS];
uniform float uPointRange[POINT_LIGHTS];
#endif

// Wrapped diffuse and a soft sheen per light, fading smoothly to nothing at its range.
vec3 pointLighting(vec3 world, vec3 n, vec3 v, vec3 base, float gloss) {
    vec3 sum = vec3(0.0);
#if POINT_LIGHTS > 0
    for (int i = 0; i < POINT_LIGHTS; ++i) {
        vec3 d = uPointPos[i] - world;
        float dist = length(d);
        float fade = clamp(1.0 - dist / max(uPointRange[i], 1e-3), 0.0, 1.0);
        fade *= fade;
        vec3 l = d / max(dist, 1e-4);
        float diffuse = clamp((dot(n, l) + 0.4) / 1.4, 0.0, 1.0);
        float sheen = pow(max(dot(n, normalize(l + v)), 0.0), mix(8.0, 40.0, gloss)) * (0.2 + 0.5 * gloss);
        sum += uPointColor[i] * fade * (base * diffuse * 0.9 + sheen);
    }
#endif
    return sum;
}
)";

PointLightFrame PointLightFrame::gather(const std::vector<const PointLight*>& lights, glm::vec3 camera) {
    std::vector<const PointLight*> on;
    for (const PointLight* l : lights)
        if (l->isActiveAndEnabled() && l->intensity > 0.0f && l->range > 0.0f) on.push_back(l);
    // Stable, so lights equally far from the camera keep their list order and the same ones make
    // the cut from frame to frame.
    std::stable_sort(on.begin(), on.end(), [&](const PointLight* a, const PointLight* b) {
        return glm::distance(a->transform().position(), camera) < glm::distance(b->transform().position(), camera);
    });
    PointLightFrame f;
    for (const PointLight* l : on) {
        if (f.count == kMaxPointLights) break;
        f.position[f.count] = l->transform().position();
        f.color[f.count] = l->color * l->intensity;
        f.range[f.count] = l->range;
        ++f.count;
    }
    return f;
}

void PointLightUniforms::locate(GLuint program) {
    position = glGetUniformLocation(program, "uPointPos");
    color = glGetUniformLocation(program, "uPointColor");
    range = glGetUniformLocation(program, "uPointRange");
}

void PointLightUniforms::upload(const PointLightFrame& f) const {
    // A program built for no lights has none of these arrays.
    if (f.count == 0) return;
    glUniform3fv(position, f.count, glm::value_ptr(f.position[0]));
    glUniform3fv(color, f.count, glm::value_ptr(f.color[0]));
    glUniform1fv(range, f.count, f.range);
}

}  // namespace qb
