/*
 * Turns a camera's state into view and projection matrices, converts between screen pixels and
 * world space, and edits the material and blend-weight lists of mesh renderers. Both pixel
 * conversions build on the same two matrices, so a lens shift moves picking and drawing alike.
 * Pixels start at the top left while clip space has y up, hence the flips in both directions.
 */
#include "quibbet/Components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/SceneHost.h"
#include "quibbet/GameObject.h"

namespace qb {

glm::mat4 Camera::view() const {
    const Transform& t = transform();
    // Built from position and rotation alone, so a scale on the camera's object does not distort
    // the picture.
    return glm::inverse(glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
}

glm::mat4 Camera::projection(float aspect) const {
    const glm::mat4 p = glm::perspective(glm::radians(fieldOfView.get()), aspect, nearClip.get(), farClip.get());
    const glm::vec2 shift = lensShift.get();
    if (shift == glm::vec2(0)) return p;
    // Applied after the perspective, the shift is multiplied by w and survives the divide as a
    // constant: 0.5 moves the picture a quarter of the screen's width at every depth, without
    // turning the view.
    return glm::translate(glm::mat4(1.0f), glm::vec3(shift, 0.0f)) * p;
}

Ray Camera::screenPointToRay(glm::vec2 p, glm::vec2 screen) const {
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    const glm::vec2 ndc{2.0f * p.x / screen.x - 1.0f, 1.0f - 2.0f * p.y / screen.y};
    const glm::mat4 inv = glm::inverse(projection(aspect) * view());
    glm::vec4 a = inv * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inv * glm::vec4(ndc, 1.0f, 1.0f);
    a /= a.w;
    b /= b.w;
    Ray r;
    // The ray starts at the camera's position, through the near-plane point.
    r.origin = transform().position();
    r.direction = glm::normalize(glm::vec3(b) - glm::vec3(a));
    return r;
}

glm::vec3 Camera::worldToScreenPoint(const glm::vec3& w, glm::vec2 screen) const {
    const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    const glm::vec4 v = view() * glm::vec4(w, 1);
    glm::vec4 c = projection(aspect) * v;
    // A point level with the camera has w near 0 and no place on the screen.
    if (std::abs(c.w) < 1e-9f) return {0, 0, 0};
    c /= c.w;
    return {(c.x + 1.0f) * 0.5f * screen.x, (1.0f - c.y) * 0.5f * screen.y, -v.z};
}

Camera* Camera::main() {
    SceneHost* e = SceneHost::current();
    if (!e) return nullptr;
    for (Camera* c : e->liveCameras())
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

void MeshRenderer::setMaterial(const MaterialPtr& m) {
    if (!materials.empty() && materials[0] == m) return;
    auto& slots = materials.edit();
    if (slots.empty()) slots.resize(1);
    slots[0] = m;
}

float SkinnedMeshRenderer::getBlendShapeWeight(int i) const {
    return i >= 0 && i < static_cast<int>(weights.size()) ? weights[static_cast<std::size_t>(i)] : 0.0f;
}

void SkinnedMeshRenderer::setBlendShapeWeight(int i, float w) {
    if (i < 0) return;
    const auto k = static_cast<std::size_t>(i);
    if (k < weights.size() && weights[k] == w) return;
    auto& all = weights.edit();
    // Skipped slots become 0: setting index 3 on an empty list leaves four weights.
    if (k >= all.size()) all.resize(k + 1, 0.0f);
    all[k] = w;
}

float firstBlendWeight(const GameObject& o) {
    auto* s = o.getComponent<SkinnedMeshRenderer>();
    return s ? s->getBlendShapeWeight(0) : 0.0f;
}

}  // namespace qb
