#include "platform/content/BlendMeshes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qb {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Smooth normals of a grid of (cols+1) x (rows+1) points, from the triangles around each.
std::vector<glm::vec3> gridNormals(const std::vector<glm::vec3>& p, const std::vector<std::uint32_t>& idx) {
    std::vector<glm::vec3> n(p.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const glm::vec3 a = p[idx[t]], b = p[idx[t + 1]], c = p[idx[t + 2]];
        const glm::vec3 f = glm::cross(b - a, c - a);  // area-weighted
        for (int k = 0; k < 3; ++k) n[idx[t + static_cast<std::size_t>(k)]] += f;
    }
    for (auto& v : n) {
        const float l = glm::length(v);
        v = l > 1e-12f ? v / l : glm::vec3(0, 0, 1);
    }
    return n;
}

// Two triangles per cell, counter-clockwise seen from +z for a grid laid out x right, y up.
std::vector<std::uint32_t> gridIndices(int cols, int rows) {
    std::vector<std::uint32_t> idx;
    const auto at = [cols](int c, int r) { return static_cast<std::uint32_t>(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            idx.insert(idx.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1)});
            idx.insert(idx.end(), {at(c, r), at(c + 1, r + 1), at(c, r + 1)});
        }
    return idx;
}

Mesh withBlend(std::string name, std::string shapeName, std::vector<glm::vec3> rest, const std::vector<glm::vec3>& target,
               std::vector<glm::vec2> uvs, std::vector<std::uint32_t> idx) {
    Mesh m;
    m.name = std::move(name);
    m.normals = gridNormals(rest, idx);
    const std::vector<glm::vec3> targetNormals = gridNormals(target, idx);
    BlendShape b;
    b.name = std::move(shapeName);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        b.deltaPositions.push_back(target[i] - rest[i]);
        b.deltaNormals.push_back(targetNormals[i] - m.normals[i]);
    }
    m.positions = std::move(rest);
    m.uvs = std::move(uvs);
    m.indices = std::move(idx);
    m.blendShapes.push_back(std::move(b));
    m.computeBounds();
    return m;
}

}  // namespace

Mesh makePetal(const PetalParams& p) {
    const int cols = std::max(2, p.widthSegments), rows = std::max(2, p.lengthSegments);
    const float curl = std::max(1e-3f, p.closedAngle * kPi / 180.0f);
    std::vector<glm::vec3> closed, open;
    std::vector<glm::vec2> uvs;
    for (int r = 0; r <= rows; ++r) {
        const float u = static_cast<float>(r) / rows;  // base to tip
        // Rounded towards the tip, narrow at the base.
        const float half = 0.5f * p.width * std::pow(std::sin(kPi * std::pow(u, 0.75f)), 0.7f);
        for (int c = 0; c <= cols; ++c) {
            const float v = 2.0f * static_cast<float>(c) / cols - 1.0f;  // -1..1 across
            const float lift = p.cup * (1.0f - v * v) * std::sin(kPi * std::min(1.0f, u * 1.2f));
            const glm::vec3 flat(v * half, p.length * u, lift);
            open.push_back(flat);
            // Closed: the length rolled along an arc that ends `closedAngle` up, the cup
            // following the sheet's turned normal, a little narrower.
            const float a = curl * u, radius = p.length / curl;
            const glm::vec3 onArc(0.0f, radius * std::sin(a), radius * (1.0f - std::cos(a)));
            const glm::vec3 normal(0.0f, -std::sin(a), std::cos(a));
            closed.push_back(onArc + glm::vec3(v * half * 0.82f, 0, 0) + normal * lift);
            uvs.emplace_back((v + 1.0f) * 0.5f, u);
        }
    }
    return withBlend("petal", "open", std::move(closed), open, std::move(uvs), gridIndices(cols, rows));
}

Mesh makeRipple(const RippleParams& p) {
    const int rings = std::max(2, p.rings), segs = std::max(8, p.segments);
    std::vector<glm::vec3> rest, swapped;
    std::vector<glm::vec2> uvs;
    // A polar grid; the centre ring has zero radius, so its points coincide.
    for (int r = 0; r <= rings; ++r) {
        const float s = static_cast<float>(r) / rings;
        const float rad = p.radius * s;
        // Calm at the centre (under the button) and at the rim.
        const float env = std::sin(kPi * std::min(1.0f, s * 1.05f)) * (1.0f - std::exp(-s * 6.0f));
        const float z = p.amplitude * env * std::cos(2.0f * kPi * p.waves * s);
        for (int c = 0; c <= segs; ++c) {
            const float a = -2.0f * kPi * static_cast<float>(c) / segs;
            const glm::vec2 xy(rad * std::cos(a), rad * std::sin(a));
            rest.emplace_back(xy, z);
            swapped.emplace_back(xy, -z);
            uvs.emplace_back(0.5f + 0.5f * s * std::cos(a), 0.5f + 0.5f * s * std::sin(a));
        }
    }
    // Rows run outwards and columns clockwise, so the grid's winding faces +z.
    return withBlend("ripple", "swapped", std::move(rest), swapped, std::move(uvs), gridIndices(segs, rings));
}

MeshPtr buildPetal(GenParamReader& r) {
    PetalParams p;
    r.number("length", p.length, 0.0f, 1000.0f, true);
    r.number("width", p.width, 0.0f, 1000.0f, true);
    r.number("cup", p.cup, -100.0f, 100.0f);
    r.number("closed", p.closedAngle, 0.0f, 180.0f, true);
    r.integer("lengthSegments", p.lengthSegments, 2, 256);
    r.integer("widthSegments", p.widthSegments, 2, 256);
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makePetal(p));
}

MeshPtr buildRipple(GenParamReader& r) {
    RippleParams p;
    r.number("radius", p.radius, 0.0f, 10000.0f, true);
    r.number("waves", p.waves, 0.0f, 100.0f);
    r.number("amplitude", p.amplitude, 0.0f, 1000.0f);
    r.integer("rings", p.rings, 2, 512);
    r.integer("segments", p.segments, 8, 1024);
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makeRipple(p));
}

}  // namespace qb
