// Mesh data shared by the renderer, the physics helpers and the content generators.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Drawn.h"

namespace qb {

/// A blend shape: per-vertex deltas added, scaled by weight/100, to the base mesh.
struct BlendShape {
    std::string name;
    std::vector<glm::vec3> deltaPositions;
    std::vector<glm::vec3> deltaNormals;
};

/// Triangle mesh in the object's own space. Winding is counter-clockwise seen from outside.
struct Mesh {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;  // may be empty
    std::vector<std::uint32_t> indices;
    std::vector<BlendShape> blendShapes;  // the first one is the pressed form of a dimple
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    /// No back face of it can be seen: a closed solid, or a surface that stands on one (a dimple
    /// on its board). The renderer then skips back faces; others are drawn from both sides.
    bool backFacesHidden = false;
    /// Where it meets what it stands on, in its own XY plane (counter-clockwise): a dimple's
    /// collar foot, or a board's flat face (where a dimple can stand). Empty when it has none.
    std::vector<glm::vec2> footprint;
    /// Bumped whenever the geometry changes so GPU copies can be refreshed.
    std::uint32_t revision = 0;

    /// Coarser forms of the same surface (with their own pressed forms), coarsest last, each
    /// drawn while the mesh's bounding sphere spans at most `maxPixels` on screen. They are
    /// used only while `revision` is still `lodsRevision`: changed geometry drops them.
    struct Lod {
        float maxPixels = 0.0f;
        std::shared_ptr<const Mesh> mesh;
    };
    std::vector<Lod> lods;
    std::uint32_t lodsRevision = 0;

    void computeBounds();
};

using MeshPtr = std::shared_ptr<Mesh>;
template <>
inline constexpr bool kDrawnShape<MeshPtr> = true;

}  // namespace qb
