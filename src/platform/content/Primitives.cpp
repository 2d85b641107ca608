// Primitives: sphere, box, quad and cylinder.
#include "platform/content/MeshTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qb {

using namespace meshtools;

// Lays a grid of (rings + 1) x (segments + 1) vertices. The last column repeats the positions of
// the first so that u can reach 1 at the seam, and each pole is a full row of coinciding vertices.
// With 32 segments there are 16 rings and 17 x 33 = 561 vertices.
Mesh makeSphere(float radius, int segments) {
    Mesh m;
    m.name = "sphere";
    segments = std::clamp(segments, 3, kMaxSegments);
    // At least 2 rings are needed: 3 segments would give 3 / 2 = 1, leaving just the two pole rows
    // and no triangles between them.
    const int rings = std::max(2, segments / 2);
    for (int i = 0; i <= rings; ++i) {
        const float th = kPi * static_cast<float>(i) / rings;
        for (int j = 0; j <= segments; ++j) {
            const float ph = 2 * kPi * static_cast<float>(j) / segments;
            const glm::vec3 n(std::sin(th) * std::sin(ph), std::cos(th), std::sin(th) * std::cos(ph));
            m.positions.push_back(n * radius);
            m.normals.push_back(n);
            m.uvs.emplace_back(static_cast<float>(j) / segments, 1.0f - static_cast<float>(i) / rings);
        }
    }
    const auto row = static_cast<std::uint32_t>(segments + 1);
    for (int i = 0; i < rings; ++i) {
        for (int j = 0; j < segments; ++j) {
            const std::uint32_t tl = static_cast<std::uint32_t>(i) * row + static_cast<std::uint32_t>(j);
            const std::uint32_t tr = tl + 1, bl = tl + row, br = bl + 1;
            // Next to a pole one side of the grid cell shrinks to a point, so the triangle lying
            // on that side is left out: the upper one in the first row, the lower one in the last.
            if (i > 0) m.indices.insert(m.indices.end(), {tl, bl, tr});
            if (i < rings - 1) m.indices.insert(m.indices.end(), {tr, bl, br});
        }
    }
    m.computeBounds();
    // The surface is closed and wound outwards, so its back faces cannot be seen from outside.
    // makeQuad leaves this unset, being an open sheet.
    m.backFacesHidden = true;
    return m;
}

Mesh makeBox(const glm::vec3& size) {
    Mesh m;
    m.name = "box";
    const glm::vec3 h = size * 0.5f;
    // Each face: normal, and two in-face axes with u x v = normal.
    const glm::vec3 faces[6][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                   {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                   {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    for (const auto& f : faces) {
        // Each face gets its own 4 vertices, 24 in all, because shared corners could not carry
        // three different normals.
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
            // The sum in brackets is +1 or -1 on every axis, so scaling by h lands on a box
            // corner. For size (2, 4, 6), the +X face with c = (-1, 1) gives (1, -1, 1) and then
            // (1, -2, 3).
            m.positions.push_back(h * (f[0] + c.x * f[1] + c.y * f[2]));
            m.normals.push_back(f[0]);
            m.uvs.push_back(c * 0.5f + 0.5f);
        }
        addQuad(m.indices, base, base + 1, base + 2, base + 3);
    }
    m.computeBounds();
    m.backFacesHidden = true;
    return m;
}

Mesh makeQuad(float width, float height) {
    Mesh m;
    m.name = "quad";
    const float hw = width * 0.5f, hh = height * 0.5f;
    // Corners run counter-clockwise seen from +Z; the two triangles below share the diagonal from
    // corner 0 to corner 2 and rely on this order.
    m.positions = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.computeBounds();
    return m;
}

Mesh makeCylinder(float radius, float height, int segments, float bevel) {
    // The slab maker does the work, so its bevel rules hold here too: a bevel the circle cannot
    // take is reduced.
    Mesh m = makeOutlineSlab(outlineCircle(radius, segments), height, bevel, 4);
    m.name = "cylinder";
    return m;
}

}  // namespace qb
