// Cameras, lights and mesh renderers: what the scene shows.
#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Physics.h"
#include "quibbet/Material.h"
#include "quibbet/Mesh.h"
#include "quibbet/Component.h"
#include "quibbet/Drawn.h"

namespace qb {

class Camera : public Component {
public:
    Drawn<float> fieldOfView{60.0f};  // vertical, degrees
    Drawn<float> nearClip{0.3f};
    Drawn<float> farClip{1000.0f};
    Drawn<glm::vec4> backgroundTop{glm::vec4(0.93f, 0.90f, 1.0f, 1)};
    Drawn<glm::vec4> backgroundBottom{glm::vec4(0.80f, 0.88f, 1.0f, 1)};
    /// Where the picture's centre sits, in normalised screen units (the screen is 2 across):
    /// a shifted lens draws off-centre without turning the view, so what it frames is seen
    /// head-on wherever it lands on the screen.
    Drawn<glm::vec2> lensShift{glm::vec2(0)};

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    /// Ray from the camera through a screen point (pixels, origin top-left), depth 0.
    Ray screenPointToRay(glm::vec2 point, glm::vec2 screen) const;
    /// Screen point (pixels, origin top-left) of a world point; z is the view depth.
    glm::vec3 worldToScreenPoint(const glm::vec3& world, glm::vec2 screen) const;

    /// The active, enabled camera on the first object tagged "MainCamera", if any.
    static Camera* main();
};

class Light : public Component {
public:
    Drawn<glm::vec3> color{glm::vec3(1)};
    Drawn<float> intensity{1.0f};
};

class MeshRenderer : public Component {
public:
    Drawn<MeshPtr> mesh;
    Drawn<std::vector<MaterialPtr>> materials;  // one per slot, shared by reference

    /// Slot 0's material. The engine does not copy materials behind your back: what is
    /// assigned is the very material shared with whoever else holds it.
    MaterialPtr material() const { return materials.empty() ? nullptr : materials[0]; }
    void setMaterial(const MaterialPtr& m);
    MaterialPtr sharedMaterial() const { return material(); }
    void setSharedMaterial(const MaterialPtr& m) { setMaterial(m); }
    const std::vector<MaterialPtr>& sharedMaterials() const { return materials.get(); }
    void setSharedMaterials(const std::vector<MaterialPtr>& m) { materials = m; }

protected:
    bool drawsShape() const override { return true; }
};

/// A mesh with blend shapes; the first blend shape of a dimple is its pressed form.
class SkinnedMeshRenderer : public MeshRenderer {
public:
    Drawn<std::vector<float>> weights;  // per blend shape, 0..100 by convention, applied unchanged

    float getBlendShapeWeight(int index) const;
    void setBlendShapeWeight(int index, float weight);
};

/// The first blend-shape weight of the skinned mesh on `o` (0 when it has none).
float firstBlendWeight(const GameObject& o);

}  // namespace qb
