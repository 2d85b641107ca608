// Slabs: boards of any outline with rounded edges and holes cut through for dimples.
#include "platform/content/MeshTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qb {

using namespace meshtools;

float maxSlabBevel(const Polygon& outline) {
    const Polygon o = cleanOutline(outline);
    if (o.size() < 3 || firstCrossingEdge(o) >= 0) return 0.0f;
    std::vector<glm::vec2> dir, miter;
    outlineNormals(o, dir, miter);
    return maxBevelOfClean(o, miter);
}

namespace {

// The flat part of a slab's faces: the outline moved in by the edge round.
Polygon slabFace(const Polygon& cleanOuter, float bevel) {
    std::vector<glm::vec2> dir, miter;
    outlineNormals(cleanOuter, dir, miter);
    return insetOutline(cleanOuter, miter, bevel);
}

std::string holeProblem(const Polygon& face, const std::vector<Polygon>& earlier, const Polygon& hole) {
    if (hole.size() < 3) return "needs at least 3 distinct points";
    if (firstCrossingEdge(hole) >= 0) return "crosses itself";
    if (outlinesCross(face, hole) || !pointInPolygon(hole[0], face)) return "is not inside the flat part of the face";
    for (std::size_t k = 0; k < earlier.size(); ++k) {
        if (outlinesCross(earlier[k], hole) || pointInPolygon(hole[0], earlier[k]) || pointInPolygon(earlier[k][0], hole))
            return "overlaps hole " + std::to_string(k);
    }
    return {};
}

}  // namespace

std::string slabHoleProblem(const Polygon& outline, float bevel, const std::vector<Polygon>& earlier,
                            const Polygon& hole) {
    const Polygon o = cleanOutline(outline);
    if (o.size() < 3 || firstCrossingEdge(o) >= 0) return "the slab's outline is not a simple polygon";
    std::vector<Polygon> before;
    for (const Polygon& e : earlier) before.push_back(cleanOutline(e));
    return holeProblem(slabFace(o, std::max(bevel, 0.0f)), before, cleanOutline(hole));
}

Polygon placeOutline(Polygon outline, glm::vec2 at, float degrees) {
    const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    for (glm::vec2& p : outline) p = glm::vec2(c * p.x - s * p.y, s * p.x + c * p.y) + at;
    return outline;
}

namespace {

// One ring of a slab's edge profile: the outline moved in by `inset` at height z, with its
// normal tilted between outward (nOut) and +-z (nZ).
struct SlabRing {
    float inset, z, nOut, nZ;
    bool joinPrev;
};

// The edge profile from the front face round to the back face.
std::vector<SlabRing> slabProfile(float half, float bevel, int bevelSegments) {
    std::vector<SlabRing> rings;
    if (bevel <= 1e-6f) {
        // Hard edges: the faces and the wall do not share vertices.
        return {{0, half, 0, 1, false}, {0, half, 1, 0, false}, {0, -half, 1, 0, true}, {0, -half, 0, -1, false}};
    }
    const float wall = half - bevel;
    for (int k = 0; k <= bevelSegments; ++k) {
        const float t = 0.5f * kPi * static_cast<float>(k) / bevelSegments;
        rings.push_back({bevel * (1 - std::sin(t)), wall + bevel * std::cos(t), std::sin(t), std::cos(t), k > 0});
    }
    for (int k = wall > 1e-6f ? 0 : 1; k <= bevelSegments; ++k) {
        const float t = 0.5f * kPi * (1.0f + static_cast<float>(k) / bevelSegments);
        rings.push_back({bevel * (1 - std::sin(t)), -wall + bevel * std::cos(t), std::sin(t), std::cos(t), true});
    }
    return rings;
}

// The rim: every ring of the profile around the outline, joined ring to ring.
void addRim(Mesh& m, const Polygon& o, const std::vector<glm::vec2>& dir, const std::vector<glm::vec2>& miter,
            const std::vector<SlabRing>& rings) {
    const std::size_t n = o.size();
    for (const SlabRing& r : rings) {
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec2 p = o[i] - miter[i] * r.inset;
            m.positions.emplace_back(p, r.z);
            m.normals.push_back(glm::normalize(glm::vec3(dir[i] * r.nOut, r.nZ)));
        }
    }
    for (std::size_t k = 1; k < rings.size(); ++k) {
        if (!rings[k].joinPrev) continue;
        const auto top = static_cast<std::uint32_t>((k - 1) * n), bot = static_cast<std::uint32_t>(k * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto i0 = static_cast<std::uint32_t>(i), i1 = static_cast<std::uint32_t>((i + 1) % n);
            addQuad(m.indices, bot + i0, bot + i1, top + i1, top + i0);
        }
    }
}

// The faces' outline and holes, one triangulation for both faces: `front`/`back` map the
// triangulation's points to vertices.
struct SlabFaces {
    std::vector<glm::vec2> pts;
    std::vector<std::uint32_t> front, back;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;  // each hole's first point and count
};

// A hole's wall, four rings with hard edges (front face, wall top, wall bottom, back face), the
// wall facing into the hole; its points join the faces' triangulation.
void addHole(Mesh& m, SlabFaces& f, const Polygon& h, float half) {
    f.ranges.emplace_back(static_cast<std::uint32_t>(f.pts.size()), static_cast<std::uint32_t>(h.size()));
    std::vector<glm::vec2> hdir, hmiter;
    outlineNormals(h, hdir, hmiter);
    const auto base = static_cast<std::uint32_t>(m.positions.size());
    const std::size_t hn = h.size();
    const float zs[4] = {half, half, -half, -half};
    for (int r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < hn; ++i) {
            m.positions.emplace_back(h[i], zs[r]);
            m.normals.push_back(r == 0 ? glm::vec3(0, 0, 1) : r == 3 ? glm::vec3(0, 0, -1) : glm::vec3(-hdir[i], 0.0f));
        }
    }
    const auto wallTop = base + static_cast<std::uint32_t>(hn), wallBot = base + static_cast<std::uint32_t>(2 * hn);
    for (std::size_t i = 0; i < hn; ++i) {
        const auto i0 = static_cast<std::uint32_t>(i), i1 = static_cast<std::uint32_t>((i + 1) % hn);
        addQuad(m.indices, wallTop + i0, wallTop + i1, wallBot + i1, wallBot + i0);
        f.pts.push_back(h[i]);
        f.front.push_back(base + i0);
        f.back.push_back(base + static_cast<std::uint32_t>(3 * hn) + i0);
    }
}

}  // namespace

Mesh makeOutlineSlab(const Polygon& outline, float thickness, float bevel, int bevelSegments,
                     const std::vector<Polygon>& holes) {
    Mesh m;
    m.name = "slab";
    const Polygon o = cleanOutline(outline);
    if (o.size() < 3 || !(thickness > 0.0f) || firstCrossingEdge(o) >= 0) return m;
    std::vector<glm::vec2> dir, miter;
    outlineNormals(o, dir, miter);
    const float half = thickness * 0.5f;
    bevel = std::clamp(bevel, 0.0f, half);
    if (bevel > 0.0f && !insetValid(o, miter, bevel)) bevel = maxBevelOfClean(o, miter);
    const std::vector<SlabRing> rings = slabProfile(half, bevel, std::clamp(bevelSegments, 1, 64));
    addRim(m, o, dir, miter, rings);

    // The faces: the inset outline with the holes, the back one wound the other way.
    const std::size_t n = o.size();
    const Polygon face = insetOutline(o, miter, rings.front().inset);
    SlabFaces f;
    f.pts.assign(face.begin(), face.end());
    const auto backRing = static_cast<std::uint32_t>((rings.size() - 1) * n);
    for (std::size_t i = 0; i < n; ++i) {
        f.front.push_back(static_cast<std::uint32_t>(i));
        f.back.push_back(backRing + static_cast<std::uint32_t>(i));
    }
    std::vector<Polygon> cut;
    for (const Polygon& raw : holes) {
        const Polygon h = cleanOutline(raw);
        if (!holeProblem(face, cut, h).empty()) continue;
        cut.push_back(h);
        addHole(m, f, h, half);
    }
    const std::vector<std::uint32_t> cap = triangulate(f.pts, bridgeHoles(f.pts, n, f.ranges));
    for (std::size_t t = 0; t + 2 < cap.size(); t += 3) {
        m.indices.insert(m.indices.end(), {f.front[cap[t]], f.front[cap[t + 1]], f.front[cap[t + 2]]});
        m.indices.insert(m.indices.end(), {f.back[cap[t]], f.back[cap[t + 2]], f.back[cap[t + 1]]});
    }
    m.footprint = face;
    planarUvs(m);
    m.computeBounds();
    m.backFacesHidden = true;  // a closed solid
    return m;
}

Mesh makeRoundedBoard(const RoundedBoardParams& p) {
    Mesh m = makeOutlineSlab(outlineRoundedRect(p.width, p.height, p.radius, p.cornerSegments), p.thickness,
                             p.bevel, p.bevelSegments, p.holes);
    m.name = "roundedBoard";
    return m;
}

}  // namespace qb
