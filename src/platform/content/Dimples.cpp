// Dimples: pop-it bubbles of five shapes with their pressed form and an optional collar.
#include "platform/content/MeshTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qb {

using namespace meshtools;

std::optional<DimpleShape> parseDimpleShape(std::string_view name) {
    if (name == "circle") return DimpleShape::Circle;
    if (name == "cube" || name == "square") return DimpleShape::Square;
    if (name == "oval") return DimpleShape::Oval;
    if (name == "triangle") return DimpleShape::Triangle;
    if (name == "star") return DimpleShape::Star;
    return std::nullopt;
}

const char* dimpleShapeName(DimpleShape shape) {
    switch (shape) {
        case DimpleShape::Circle: return "circle";
        case DimpleShape::Square: return "cube";
        case DimpleShape::Oval: return "oval";
        case DimpleShape::Triangle: return "triangle";
        case DimpleShape::Star: return "star";
    }
    return "circle";
}

Polygon dimpleOutline(DimpleShape shape, float size, int points) {
    points = std::clamp(points, 12, kMaxSegments);
    Polygon o;
    switch (shape) {
        case DimpleShape::Circle: o = outlineCircle(0.5f, points); break;
        case DimpleShape::Oval:
            for (int i = 0; i < points; ++i) {
                const float a = 2 * kPi * static_cast<float>(i) / points;
                o.push_back(glm::vec2(0.5f * std::cos(a), 0.5f / 1.4f * std::sin(a)));
            }
            break;
        case DimpleShape::Square:
            o = roundedPolygon({{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}, {0.2f, 0.2f, 0.2f, 0.2f},
                               points);
            break;
        case DimpleShape::Triangle: {
            std::vector<glm::vec2> c;
            for (int i = 0; i < 3; ++i) {
                const float a = kPi * (0.5f + 2.0f * static_cast<float>(i) / 3.0f);
                c.push_back(glm::vec2(std::cos(a), std::sin(a)));
            }
            o = roundedPolygon(c, {0.22f, 0.22f, 0.22f}, points);
            break;
        }
        case DimpleShape::Star: {
            // A chubby five-point star, the way silicone stars are moulded.
            std::vector<glm::vec2> c;
            std::vector<float> r;
            for (int i = 0; i < 10; ++i) {
                const float a = kPi * (0.5f + static_cast<float>(i) / 5.0f);
                const bool tip = i % 2 == 0;
                c.push_back((tip ? 1.0f : 0.5f) * glm::vec2(std::cos(a), std::sin(a)));
                r.push_back(tip ? 0.14f : 0.12f);
            }
            o = roundedPolygon(c, r, points);
            break;
        }
    }
    return fitToSize(o, size);
}

namespace {

// Dome profile over the rim-to-centre scale s: a flat-ish top and steep but finite sides, so
// the up and pressed normals never cancel out while the renderer blends them.
float domeProfile(float s) {
    constexpr float kProfilePower = 2.6f;
    return 1.0f - std::pow(s, kProfilePower);
}

// The rings' scales, evenly spaced along the profile's arc length.
std::vector<float> domeRingScales(float reff, float height, int rings) {
    constexpr int kDense = 512;
    std::vector<float> acc(kDense + 1, 0.0f);
    for (int i = 1; i <= kDense; ++i) {
        const float s0 = 1.0f - static_cast<float>(i - 1) / kDense, s1 = 1.0f - static_cast<float>(i) / kDense;
        acc[i] = acc[i - 1] + glm::length(glm::vec2(reff * (s1 - s0), height * (domeProfile(s1) - domeProfile(s0))));
    }
    std::vector<float> scales;
    int j = 0;
    for (int k = 0; k < rings; ++k) {
        const float target = acc[kDense] * static_cast<float>(k) / rings;
        while (j < kDense && acc[j + 1] < target) ++j;
        const float f = acc[j + 1] > acc[j] ? (target - acc[j]) / (acc[j + 1] - acc[j]) : 0.0f;
        scales.push_back(1.0f - (static_cast<float>(j) + f) / kDense);
    }
    return scales;
}

// Inner rings round off towards a circle, so a square or triangle dome has no creases along
// its diagonals; the star keeps some of its ridges.
float domeRoundness(DimpleShape shape) {
    if (shape == DimpleShape::Square) return 0.9f;
    if (shape == DimpleShape::Triangle) return 0.8f;
    if (shape == DimpleShape::Star) return 0.35f;
    return 0.0f;
}

// The dome: the optional lip, one ring per scale and the apex, quads between the rings and a
// fan to the apex.
void addDome(Mesh& m, DimpleShape shape, const Polygon& o, const std::vector<glm::vec2>& miter, const DimpleParams& p) {
    const std::size_t n = o.size();
    const glm::vec2 c = outlineCentroid(o);
    const float reff = std::sqrt(std::fabs(outlineSignedArea2(o)) * 0.5f / kPi);
    const std::vector<float> scales = domeRingScales(reff, p.height, std::clamp(p.rings, 2, 64));
    const bool lip = p.rimWidth > 0.0f;
    if (lip)
        for (std::size_t i = 0; i < n; ++i) m.positions.emplace_back(o[i] + miter[i] * p.rimWidth, 0.0f);
    const float roundness = domeRoundness(shape);
    for (float s : scales) {
        const float a = roundness * (1.0f - s);
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec2 d = o[i] - c;
            const float len = glm::length(d);
            const glm::vec2 round = len > 0.0f ? d * (reff / len) : d;
            m.positions.emplace_back(c + s * glm::mix(d, round, a), p.height * domeProfile(s));
        }
    }
    m.positions.emplace_back(c, p.height);
    const auto apex = static_cast<std::uint32_t>(m.positions.size() - 1);
    const std::size_t ringCount = scales.size() + (lip ? 1 : 0);
    for (std::size_t k = 0; k + 1 < ringCount; ++k) {
        const auto outer = static_cast<std::uint32_t>(k * n), inner = static_cast<std::uint32_t>((k + 1) * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto i0 = static_cast<std::uint32_t>(i), i1 = static_cast<std::uint32_t>((i + 1) % n);
            addQuad(m.indices, outer + i0, outer + i1, inner + i1, inner + i0);
        }
    }
    const auto last = static_cast<std::uint32_t>((ringCount - 1) * n);
    for (std::size_t i = 0; i < n; ++i) {
        m.indices.insert(m.indices.end(), {last + static_cast<std::uint32_t>(i),
                                           last + static_cast<std::uint32_t>((i + 1) % n), apex});
    }
}

// The collar's profile below the rim as (outward offset, z): a steep straight wall that rounds
// off into the surface below, reaching `flare` out at z = -skirt. The wall leans out (never
// plumb), so seen from the front it never turns edge-on to the camera, where the silicone's rim
// light would draw a bright hairline round the dome.
std::vector<std::pair<float, float>> collarProfile(float skirt, float flare) {
    constexpr int kStraight = 1, kFillet = 5;  // as many rings as the plumb collar had
    constexpr float kWall = 72.0f * kPi / 180.0f;  // the wall's slope from the surface
    std::vector<std::pair<float, float>> profile;
    // The largest slope whose round still fits under the rim, and no shallower than a plain
    // straight wall to the foot.
    const float lo = std::atan2(skirt, flare) + 0.02f, hi = 2.0f * std::atan2(skirt, flare) - 0.02f;
    const float wall = lo <= hi ? std::clamp(kWall, lo, hi) : 0.5f * kPi;
    const float sn = std::sin(wall), cs = std::cos(wall);
    const float round = (flare * sn - skirt * cs) / (1.0f - cs);  // the round's radius
    if (wall >= 0.5f * kPi || !(round > 1e-5f)) {
        for (int k = 1; k <= kStraight + kFillet; ++k) {
            const float t = static_cast<float>(k) / (kStraight + kFillet);
            profile.emplace_back(flare * t, -skirt * t);
        }
        return profile;
    }
    const glm::vec2 centre(flare, -skirt + round);
    const glm::vec2 touch = centre - round * glm::vec2(sn, cs);  // where the wall meets the round
    for (int k = 1; k <= kStraight; ++k) {
        const float t = static_cast<float>(k) / kStraight;
        profile.emplace_back(touch.x * t, touch.y * t);
    }
    for (int k = 1; k <= kFillet; ++k) {
        const float a = wall * (1.0f - static_cast<float>(k) / kFillet);
        profile.emplace_back(centre.x - round * std::sin(a), centre.y - round * std::cos(a));
    }
    return profile;
}

// The collar: the profile round the outermost ring (the lip when there is one), so the dimple
// reads as moulded from the board. Returns the foot's outline.
Polygon addCollar(Mesh& m, const std::vector<glm::vec2>& miter, float skirt, float flare) {
    const std::size_t n = miter.size();
    std::uint32_t upper = 0;  // the outermost ring of the dome
    Polygon foot(n);
    for (const auto& [offset, z] : collarProfile(skirt, flare)) {
        const auto lower = static_cast<std::uint32_t>(m.positions.size());
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec2 rim(m.positions[i]);
            foot[i] = rim + miter[i] * offset;
            m.positions.emplace_back(foot[i], z);
        }
        for (std::size_t i = 0; i < n; ++i) {
            const auto i0 = static_cast<std::uint32_t>(i), i1 = static_cast<std::uint32_t>((i + 1) % n);
            addQuad(m.indices, lower + i0, lower + i1, upper + i1, upper + i0);
        }
        upper = lower;
    }
    return foot;
}

// The pressed form: the same footprint with the dome (its first `domeVertices`) turned inside
// out, scaled by `depthRatio`; the collar stays.
void addPressedForm(Mesh& m, std::size_t domeVertices, float depthRatio) {
    std::vector<glm::vec3> pressed = m.positions;
    for (std::size_t i = 0; i < domeVertices; ++i) pressed[i].z = -pressed[i].z * depthRatio;
    const std::vector<glm::vec3> pressedNormals = smoothNormals(pressed, m.indices);
    BlendShape bs;
    bs.name = "pressed";
    bs.deltaPositions.resize(m.positions.size());
    bs.deltaNormals.resize(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        bs.deltaPositions[i] = pressed[i] - m.positions[i];
        bs.deltaNormals[i] = pressedNormals[i] - m.normals[i];
    }
    m.blendShapes.push_back(std::move(bs));
}

}  // namespace

Mesh makeDimple(DimpleShape shape, const DimpleParams& p) {
    Mesh m;
    m.name = std::string("dimple.") + dimpleShapeName(shape);
    if (!(p.size > 0.0f) || !(p.height > 0.0f)) return m;
    const Polygon o = dimpleOutline(shape, p.size, p.outlinePoints);
    std::vector<glm::vec2> dir, miter;
    outlineNormals(o, dir, miter);
    addDome(m, shape, o, miter, p);
    const std::size_t domeVertices = m.positions.size();
    if (p.skirt > 0.0f) {
        m.footprint = addCollar(m, miter, p.skirt, p.flare < 0.0f ? 0.5f * p.skirt : p.flare);
    } else {
        for (std::size_t i = 0; i < o.size(); ++i) m.footprint.emplace_back(m.positions[i]);
    }
    m.normals = smoothNormals(m.positions, m.indices);
    const float depth = p.height * p.pressedDepth;
    addPressedForm(m, domeVertices, depth / p.height);
    planarUvs(m);
    m.computeBounds();
    m.backFacesHidden = true;  // its underside faces the board it stands on
    return m;
}

}  // namespace qb
