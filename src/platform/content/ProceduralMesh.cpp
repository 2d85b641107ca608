// Procedural meshes: outlines, slabs, dimples, primitives and their JSON entry.
//
// Sections: bounds and normals | outline tools | outlines | slabs | dimples | primitives |
// JSON entry.
#include "platform/content/ProceduralMesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/content/BlendMeshes.h"

namespace qb {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// Keeps a bad parameter from asking for millions of vertices.
constexpr int kMaxSegments = 512;

}  // namespace

// =============================================================================================
// Bounds and normals
// =============================================================================================

void Mesh::computeBounds() {
    if (positions.empty()) {
        boundsMin = boundsMax = glm::vec3(0.0f);
        return;
    }
    boundsMin = boundsMax = positions.front();
    for (const glm::vec3& p : positions) {
        boundsMin = glm::min(boundsMin, p);
        boundsMax = glm::max(boundsMax, p);
    }
}

namespace {

// Area-weighted smooth normals: larger faces pull harder, which keeps thin fan triangles near a
// dome's apex from tilting it.
std::vector<glm::vec3> smoothNormals(const std::vector<glm::vec3>& pos,
                                     const std::vector<std::uint32_t>& idx) {
    std::vector<glm::vec3> n(pos.size(), glm::vec3(0.0f));
    for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const glm::vec3 a = pos[idx[t]], b = pos[idx[t + 1]], c = pos[idx[t + 2]];
        const glm::vec3 f = glm::cross(b - a, c - a);
        n[idx[t]] += f;
        n[idx[t + 1]] += f;
        n[idx[t + 2]] += f;
    }
    for (glm::vec3& v : n) {
        const float len = glm::length(v);
        v = len > 1e-12f ? v / len : glm::vec3(0.0f, 0.0f, 1.0f);
    }
    return n;
}

// UVs from the XY footprint, so a material's pattern lies flat on the board.
void planarUvs(Mesh& m) {
    if (m.positions.empty()) return;
    glm::vec2 lo(m.positions[0]), hi(m.positions[0]);
    for (const glm::vec3& p : m.positions) {
        lo = glm::min(lo, glm::vec2(p));
        hi = glm::max(hi, glm::vec2(p));
    }
    const glm::vec2 ext = glm::max(hi - lo, glm::vec2(1e-6f));
    m.uvs.resize(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) m.uvs[i] = (glm::vec2(m.positions[i]) - lo) / ext;
}

void addQuad(std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c,
             std::uint32_t d) {
    // a b c d counter-clockwise seen from outside.
    idx.insert(idx.end(), {a, b, c, a, c, d});
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

}  // namespace

// =============================================================================================
// Polygon tools
// =============================================================================================

float outlineSignedArea2(const Polygon& o) {
    float a = 0.0f;
    for (std::size_t i = 0, n = o.size(); i < n; ++i) a += cross2(o[i], o[(i + 1) % n]);
    return a;
}

namespace {

glm::vec2 outlineCentroid(const Polygon& o) {
    double cx = 0, cy = 0, a = 0;
    for (std::size_t i = 0, n = o.size(); i < n; ++i) {
        const glm::vec2 p = o[i], q = o[(i + 1) % n];
        const double c = cross2(p, q);
        a += c;
        cx += (p.x + q.x) * c;
        cy += (p.y + q.y) * c;
    }
    if (std::fabs(a) < 1e-12) return glm::vec2(0.0f);
    return glm::vec2(static_cast<float>(cx / (3 * a)), static_cast<float>(cy / (3 * a)));
}

void outlineBox(const Polygon& o, glm::vec2& lo, glm::vec2& hi) {
    lo = hi = o.empty() ? glm::vec2(0.0f) : o[0];
    for (glm::vec2 p : o) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
}

// Scales so the longer side of the bounding box is `size` and centres the box on the origin.
Polygon fitToSize(Polygon o, float size) {
    glm::vec2 lo, hi;
    outlineBox(o, lo, hi);
    const glm::vec2 c = (lo + hi) * 0.5f;
    const float ext = std::max(hi.x - lo.x, hi.y - lo.y);
    const float s = ext > 0.0f ? size / ext : 1.0f;
    for (glm::vec2& p : o) p = (p - c) * s;
    return o;
}

// Drops repeated points and makes the winding counter-clockwise.
Polygon cleanOutline(const Polygon& in) {
    Polygon o;
    glm::vec2 lo, hi;
    outlineBox(in, lo, hi);
    const float eps = 1e-6f * std::max(1e-6f, std::max(hi.x - lo.x, hi.y - lo.y));
    for (glm::vec2 p : in) {
        if (o.empty() || glm::length(p - o.back()) > eps) o.push_back(p);
    }
    while (o.size() > 1 && glm::length(o.front() - o.back()) <= eps) o.pop_back();
    if (outlineSignedArea2(o) < 0.0f) std::reverse(o.begin(), o.end());
    return o;
}

bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d) {
    const float d1 = cross2(b - a, c - a), d2 = cross2(b - a, d - a);
    const float d3 = cross2(d - c, a - c), d4 = cross2(d - c, b - c);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    auto onSeg = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {  // r on segment pq, given collinear
        return r.x >= std::min(p.x, q.x) && r.x <= std::max(p.x, q.x) && r.y >= std::min(p.y, q.y) &&
               r.y <= std::max(p.y, q.y);
    };
    return (d1 == 0 && onSeg(a, b, c)) || (d2 == 0 && onSeg(a, b, d)) ||
           (d3 == 0 && onSeg(c, d, a)) || (d4 == 0 && onSeg(c, d, b));
}

// Index of the first edge that crosses a later non-adjacent edge, or -1 for a simple polygon.
int firstCrossingEdge(const Polygon& o, int* other = nullptr) {
    const int n = static_cast<int>(o.size());
    for (int i = 0; i < n; ++i) {
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // adjacent through the closing edge
            if (segmentsCross(o[i], o[(i + 1) % n], o[j], o[(j + 1) % n])) {
                if (other) *other = j;
                return i;
            }
        }
    }
    return -1;
}

// Per-vertex outward directions of a CCW outline: `dir` is the unit smooth normal, `miter` the
// offset that moves both adjacent edges by one unit (clamped at sharp corners).
void outlineNormals(const Polygon& o, std::vector<glm::vec2>& dir, std::vector<glm::vec2>& miter) {
    const std::size_t n = o.size();
    dir.resize(n);
    miter.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 e0 = o[i] - o[(i + n - 1) % n], e1 = o[(i + 1) % n] - o[i];
        const glm::vec2 n0 = glm::normalize(glm::vec2(e0.y, -e0.x));
        const glm::vec2 n1 = glm::normalize(glm::vec2(e1.y, -e1.x));
        glm::vec2 m = n0 + n1;
        const float len = glm::length(m);
        m = len > 1e-6f ? m / len : n1;  // a hairpin: fall back to the next edge
        dir[i] = m;
        miter[i] = m / std::max(glm::dot(m, n1), 0.5f);
    }
}

Polygon insetOutline(const Polygon& o, const std::vector<glm::vec2>& miter, float d) {
    Polygon r(o.size());
    for (std::size_t i = 0; i < o.size(); ++i) r[i] = o[i] - miter[i] * d;
    return r;
}

// An inset is usable when no edge turned round and it is still a simple polygon.
bool insetValid(const Polygon& o, const std::vector<glm::vec2>& miter, float d) {
    const Polygon r = insetOutline(o, miter, d);
    const std::size_t n = o.size();
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 e0 = o[(i + 1) % n] - o[i], e1 = r[(i + 1) % n] - r[i];
        if (glm::dot(e0, e1) <= 0.0f) return false;
    }
    return outlineSignedArea2(r) > 0.0f && firstCrossingEdge(r) < 0;
}

float maxBevelOfClean(const Polygon& o, const std::vector<glm::vec2>& miter) {
    glm::vec2 lo, hi;
    outlineBox(o, lo, hi);
    float good = 0.0f, bad = 0.5f * std::min(hi.x - lo.x, hi.y - lo.y);
    if (bad <= 0.0f) return 0.0f;
    if (insetValid(o, miter, bad)) return bad;
    for (int it = 0; it < 24; ++it) {
        const float mid = 0.5f * (good + bad);
        (insetValid(o, miter, mid) ? good : bad) = mid;
    }
    return good;
}

// Ear clipping of a simple CCW polygon given as indices into `pts` (it may touch itself along the
// bridges to holes). Collinear runs give zero-area ears, which keeps every outline point on the
// cap's border so the slab stays watertight.
std::vector<std::uint32_t> triangulate(const std::vector<glm::vec2>& pts, std::vector<std::uint32_t> v) {
    std::vector<std::uint32_t> tris;
    auto isEar = [&](std::size_t k) {
        const std::size_t m = v.size();
        const glm::vec2 a = pts[v[(k + m - 1) % m]], b = pts[v[k]], c = pts[v[(k + 1) % m]];
        if (cross2(b - a, c - b) < 0.0f) return false;  // reflex
        for (std::size_t j = 0; j < m; ++j) {
            if (j == k || j == (k + 1) % m || j == (k + m - 1) % m) continue;
            const glm::vec2 p = pts[v[j]];
            if (p == a || p == b || p == c) continue;
            if (cross2(b - a, p - a) >= 0.0f && cross2(c - b, p - b) >= 0.0f && cross2(a - c, p - c) >= 0.0f)
                return false;
        }
        return true;
    };
    std::size_t k = 0, misses = 0;
    while (v.size() > 3) {
        const std::size_t m = v.size();
        k %= m;
        if (isEar(k) || misses > m) {
            // After a full pass without an ear (numerically stuck), clip anyway to finish.
            tris.insert(tris.end(), {v[(k + m - 1) % m], v[k], v[(k + 1) % m]});
            v.erase(v.begin() + static_cast<std::ptrdiff_t>(k));
            misses = 0;
            if (k > 0) --k;
        } else {
            ++k;
            ++misses;
        }
    }
    if (v.size() == 3) tris.insert(tris.end(), {v[0], v[1], v[2]});
    return tris;
}

bool pointInPolygon(glm::vec2 p, const Polygon& o) {
    bool in = false;
    for (std::size_t i = 0, n = o.size(), j = n - 1; i < n; j = i++) {
        if ((o[i].y > p.y) != (o[j].y > p.y) &&
            p.x < (o[j].x - o[i].x) * (p.y - o[i].y) / (o[j].y - o[i].y) + o[i].x)
            in = !in;
    }
    return in;
}

bool outlinesCross(const Polygon& a, const Polygon& b) {
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < b.size(); ++j)
            if (segmentsCross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()])) return true;
    return false;
}

// Joins each hole to the outer polygon by a bridge from its rightmost point to a visible point
// further right, so one ear-clipping pass fills the face around the holes. Holes are CCW like
// the outer polygon and are walked the other way when spliced in.
std::vector<std::uint32_t> bridgeHoles(const std::vector<glm::vec2>& pts, std::size_t outerCount,
                                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& holeRanges) {
    std::vector<std::uint32_t> poly(outerCount);
    for (std::size_t i = 0; i < outerCount; ++i) poly[i] = static_cast<std::uint32_t>(i);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order = holeRanges;
    auto rightmost = [&](const std::pair<std::uint32_t, std::uint32_t>& h) {
        std::uint32_t best = h.first;
        for (std::uint32_t i = h.first; i < h.first + h.second; ++i)
            if (pts[i].x > pts[best].x) best = i;
        return best;
    };
    std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) { return pts[rightmost(a)].x > pts[rightmost(b)].x; });
    for (const auto& h : order) {
        const std::uint32_t mi = rightmost(h);
        const glm::vec2 mp = pts[mi];
        // Nearest crossing of the ray from M towards +x.
        float bestX = std::numeric_limits<float>::infinity();
        std::size_t bestK = 0;
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const glm::vec2 a = pts[poly[k]], b = pts[poly[(k + 1) % poly.size()]];
            if (a.y == b.y) continue;
            if ((a.y - mp.y) * (b.y - mp.y) > 0.0f) continue;
            const float x = a.x + (mp.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x < mp.x || x >= bestX) continue;
            bestX = x;
            bestK = a.x > b.x ? k : (k + 1) % poly.size();
        }
        if (!std::isfinite(bestX)) continue;  // cannot happen for a hole inside the face
        // A reflex vertex inside the triangle M, hit point, candidate would hide the candidate: take
        // the one closest in angle to the ray instead.
        const glm::vec2 hit(bestX, mp.y), cand = pts[poly[bestK]];
        float bestCos = -2.0f;
        std::size_t pick = bestK;
        const float side = cross2(hit - mp, cand - mp);
        for (std::size_t k = 0; k < poly.size(); ++k) {
            const std::size_t m = poly.size();
            const glm::vec2 r = pts[poly[k]];
            if (k == bestK || r == cand) continue;
            const glm::vec2 a = pts[poly[(k + m - 1) % m]], c = pts[poly[(k + 1) % m]];
            if (cross2(r - a, c - r) >= 0.0f) continue;  // not reflex
            // inside triangle (mp, hit, cand), either orientation
            const float d1 = cross2(hit - mp, r - mp), d2 = cross2(cand - hit, r - hit), d3 = cross2(mp - cand, r - cand);
            const bool inside = side >= 0.0f ? (d1 >= 0 && d2 >= 0 && d3 >= 0) : (d1 <= 0 && d2 <= 0 && d3 <= 0);
            if (!inside) continue;
            const glm::vec2 d = r - mp;
            const float len = glm::length(d);
            if (len <= 0.0f) continue;
            const float cosA = d.x / len;
            if (cosA > bestCos) {
                bestCos = cosA;
                pick = k;
            }
        }
        std::vector<std::uint32_t> splice;
        splice.reserve(poly.size() + h.second + 2);
        splice.insert(splice.end(), poly.begin(), poly.begin() + static_cast<std::ptrdiff_t>(pick) + 1);
        for (std::uint32_t s = 0; s <= h.second; ++s) {
            const std::uint32_t local = (mi - h.first + h.second - s % h.second) % h.second;
            splice.push_back(h.first + local);
        }
        splice.push_back(poly[pick]);
        splice.insert(splice.end(), poly.begin() + static_cast<std::ptrdiff_t>(pick) + 1, poly.end());
        poly = std::move(splice);
    }
    return poly;
}

// A polygon with a circular fillet of radius[i] at each corner, about `points` points in all;
// curved parts get a larger share so small roundings stay round.
Polygon roundedPolygon(const std::vector<glm::vec2>& corners, const std::vector<float>& radius, int points) {
    const std::size_t n = corners.size();
    struct Corner {
        glm::vec2 t1, t2, centre;
        float r = 0, a1 = 0, sweep = 0;
    };
    std::vector<Corner> cs(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::vec2 p = corners[i], a = corners[(i + n - 1) % n], b = corners[(i + 1) % n];
        const glm::vec2 u = glm::normalize(a - p), w = glm::normalize(b - p);
        const float phi = std::acos(std::clamp(glm::dot(u, w), -1.0f, 1.0f));
        Corner& c = cs[i];
        float r = radius[i];
        float t = r / std::tan(phi * 0.5f);
        const float tmax = 0.49f * std::min(glm::length(a - p), glm::length(b - p));
        if (t > tmax) {
            t = tmax;
            r = t * std::tan(phi * 0.5f);
        }
        c.r = r;
        c.t1 = p + u * t;
        c.t2 = p + w * t;
        if (r <= 1e-7f) {
            c.t1 = c.t2 = c.centre = p;
            continue;
        }
        c.centre = p + glm::normalize(u + w) * (r / std::sin(phi * 0.5f));
        c.a1 = std::atan2(c.t1.y - c.centre.y, c.t1.x - c.centre.x);
        float a2 = std::atan2(c.t2.y - c.centre.y, c.t2.x - c.centre.x);
        float s = a2 - c.a1;
        while (s > kPi) s -= 2 * kPi;
        while (s <= -kPi) s += 2 * kPi;
        c.sweep = s;
    }
    constexpr float kArcWeight = 3.0f;
    float total = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        total += kArcWeight * cs[i].r * std::fabs(cs[i].sweep) + glm::length(cs[(i + 1) % n].t1 - cs[i].t2);
    }
    Polygon o;
    for (std::size_t i = 0; i < n; ++i) {
        const Corner& c = cs[i];
        if (c.r > 1e-7f) {
            const float share = kArcWeight * c.r * std::fabs(c.sweep) / total;
            const int na = std::max(2, static_cast<int>(std::lround(points * share)));
            for (int k = 0; k < na; ++k) {
                const float a = c.a1 + c.sweep * static_cast<float>(k) / na;
                o.push_back(c.centre + c.r * glm::vec2(std::cos(a), std::sin(a)));
            }
        }
        const glm::vec2 from = c.t2, to = cs[(i + 1) % n].t1;
        const int ne = std::max(1, static_cast<int>(std::lround(points * glm::length(to - from) / total)));
        for (int k = 0; k < ne; ++k) o.push_back(from + (to - from) * (static_cast<float>(k) / ne));
    }
    return cleanOutline(o);
}

}  // namespace

// =============================================================================================
// Outlines
// =============================================================================================

Polygon outlineCircle(float radius, int segments) {
    segments = std::clamp(segments, 3, kMaxSegments);
    Polygon o(static_cast<std::size_t>(segments));
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / segments;
        o[static_cast<std::size_t>(i)] = radius * glm::vec2(std::cos(a), std::sin(a));
    }
    return o;
}

Polygon outlineRoundedRect(float width, float height, float radius, int cornerSegments) {
    cornerSegments = std::clamp(cornerSegments, 1, kMaxSegments);
    const float hw = width * 0.5f, hh = height * 0.5f;
    radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    Polygon o;
    const glm::vec2 centres[4] = {{hw - radius, -hh + radius}, {hw - radius, hh - radius},
                                  {-hw + radius, hh - radius}, {-hw + radius, -hh + radius}};
    for (int c = 0; c < 4; ++c) {
        const float start = kPi * (static_cast<float>(c) * 0.5f - 0.5f);  // -90, 0, 90, 180 degrees
        for (int k = 0; k <= cornerSegments; ++k) {
            const float a = start + 0.5f * kPi * static_cast<float>(k) / cornerSegments;
            o.push_back(centres[c] + radius * glm::vec2(std::cos(a), std::sin(a)));
        }
    }
    return cleanOutline(o);  // a zero radius or a full half-round repeats points
}

// =============================================================================================
// Slabs
// =============================================================================================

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
    bevelSegments = std::clamp(bevelSegments, 1, 64);

    // The edge profile from the front face round to the back face: each ring is the outline moved
    // in by `inset` at height z, with its normal tilted between outward and +-z.
    struct Ring {
        float inset, z, nOut, nZ;
        bool joinPrev;
    };
    std::vector<Ring> rings;
    if (bevel > 1e-6f) {
        const float wall = half - bevel;
        for (int k = 0; k <= bevelSegments; ++k) {
            const float t = 0.5f * kPi * static_cast<float>(k) / bevelSegments;
            rings.push_back({bevel * (1 - std::sin(t)), wall + bevel * std::cos(t), std::sin(t), std::cos(t), k > 0});
        }
        for (int k = wall > 1e-6f ? 0 : 1; k <= bevelSegments; ++k) {
            const float t = 0.5f * kPi * (1.0f + static_cast<float>(k) / bevelSegments);
            rings.push_back({bevel * (1 - std::sin(t)), -wall + bevel * std::cos(t), std::sin(t), std::cos(t), true});
        }
    } else {
        // Hard edges: the faces and the wall do not share vertices.
        rings = {{0, half, 0, 1, false}, {0, half, 1, 0, false}, {0, -half, 1, 0, true}, {0, -half, 0, -1, false}};
    }

    const std::size_t n = o.size();
    for (const Ring& r : rings) {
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

    // The faces: the inset outline with the holes, one triangulation for both, the back one wound
    // the other way. `front`/`back` map the triangulation's points to vertices.
    const Polygon face = insetOutline(o, miter, rings.front().inset);
    std::vector<glm::vec2> pts(face.begin(), face.end());
    std::vector<std::uint32_t> front(n), back(n);
    const auto backRing = static_cast<std::uint32_t>((rings.size() - 1) * n);
    for (std::size_t i = 0; i < n; ++i) {
        front[i] = static_cast<std::uint32_t>(i);
        back[i] = backRing + static_cast<std::uint32_t>(i);
    }
    std::vector<Polygon> cut;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
    for (const Polygon& raw : holes) {
        const Polygon h = cleanOutline(raw);
        if (!holeProblem(face, cut, h).empty()) continue;
        cut.push_back(h);
        ranges.emplace_back(static_cast<std::uint32_t>(pts.size()), static_cast<std::uint32_t>(h.size()));
        // Four rings with hard edges: front face, wall top, wall bottom, back face. The wall
        // faces into the hole.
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
            pts.push_back(h[i]);
            front.push_back(base + i0);
            back.push_back(base + static_cast<std::uint32_t>(3 * hn) + i0);
        }
    }
    const std::vector<std::uint32_t> cap = triangulate(pts, bridgeHoles(pts, n, ranges));
    for (std::size_t t = 0; t + 2 < cap.size(); t += 3) {
        m.indices.insert(m.indices.end(), {front[cap[t]], front[cap[t + 1]], front[cap[t + 2]]});
        m.indices.insert(m.indices.end(), {back[cap[t]], back[cap[t + 2]], back[cap[t + 1]]});
    }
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

// =============================================================================================
// Dimples
// =============================================================================================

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

Mesh makeDimple(DimpleShape shape, const DimpleParams& p) {
    Mesh m;
    m.name = std::string("dimple.") + dimpleShapeName(shape);
    if (!(p.size > 0.0f) || !(p.height > 0.0f)) return m;
    const Polygon o = dimpleOutline(shape, p.size, p.outlinePoints);
    const std::size_t n = o.size();
    const int rings = std::clamp(p.rings, 2, 64);
    const glm::vec2 c = outlineCentroid(o);
    const float reff = std::sqrt(std::fabs(outlineSignedArea2(o)) * 0.5f / kPi);

    // Dome profile over the rim-to-centre scale s: a flat-ish top and steep but finite sides, so
    // the up and pressed normals never cancel out while the renderer blends them.
    constexpr float kProfilePower = 2.6f;
    auto profile = [&](float s) { return 1.0f - std::pow(s, kProfilePower); };
    // Rings evenly spaced along the profile's arc length.
    std::vector<float> scales;
    {
        constexpr int kDense = 512;
        std::vector<float> acc(kDense + 1, 0.0f);
        for (int i = 1; i <= kDense; ++i) {
            const float s0 = 1.0f - static_cast<float>(i - 1) / kDense, s1 = 1.0f - static_cast<float>(i) / kDense;
            acc[i] = acc[i - 1] + glm::length(glm::vec2(reff * (s1 - s0), p.height * (profile(s1) - profile(s0))));
        }
        int j = 0;
        for (int k = 0; k < rings; ++k) {
            const float target = acc[kDense] * static_cast<float>(k) / rings;
            while (j < kDense && acc[j + 1] < target) ++j;
            const float f = acc[j + 1] > acc[j] ? (target - acc[j]) / (acc[j + 1] - acc[j]) : 0.0f;
            scales.push_back(1.0f - (static_cast<float>(j) + f) / kDense);
        }
    }

    std::vector<glm::vec2> dir, miter;
    outlineNormals(o, dir, miter);
    const bool lip = p.rimWidth > 0.0f;
    std::vector<glm::vec3> pressed;
    const float depth = p.height * p.pressedDepth;
    if (lip) {
        for (std::size_t i = 0; i < n; ++i) m.positions.emplace_back(o[i] + miter[i] * p.rimWidth, 0.0f);
    }
    // Inner rings round off towards a circle, so a square or triangle dome has no creases along
    // its diagonals; the star keeps some of its ridges.
    float roundness = 0.0f;
    if (shape == DimpleShape::Square) roundness = 0.9f;
    if (shape == DimpleShape::Triangle) roundness = 0.8f;
    if (shape == DimpleShape::Star) roundness = 0.35f;
    for (float s : scales) {
        const float a = roundness * (1.0f - s);
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec2 d = o[i] - c;
            const float len = glm::length(d);
            const glm::vec2 round = len > 0.0f ? d * (reff / len) : d;
            m.positions.emplace_back(c + s * glm::mix(d, round, a), p.height * profile(s));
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
    const std::size_t domeVertices = m.positions.size();
    if (p.skirt > 0.0f) {
        // The collar: straight down from the outermost ring, then a quarter-round fillet that
        // flares out onto the surface below, so the dimple reads as moulded from the board.
        const float fillet = 0.5f * p.skirt;
        constexpr int kStraight = 2, kFillet = 4;
        std::vector<std::pair<float, float>> profile;  // (outward offset, z) below the rim
        for (int k = 1; k <= kStraight; ++k)
            profile.emplace_back(0.0f, -(p.skirt - fillet) * static_cast<float>(k) / kStraight);
        for (int k = 1; k <= kFillet; ++k) {
            const float th = 0.5f * kPi * static_cast<float>(k) / kFillet;
            profile.emplace_back(fillet * (1.0f - std::cos(th)), -(p.skirt - fillet) - fillet * std::sin(th));
        }
        std::uint32_t upper = 0;  // the outermost ring of the dome (the lip when there is one)
        for (const auto& [offset, z] : profile) {
            const auto lower = static_cast<std::uint32_t>(m.positions.size());
            for (std::size_t i = 0; i < n; ++i) {
                const glm::vec2 rim(m.positions[i]);
                m.positions.emplace_back(rim + miter[i] * offset, z);
            }
            for (std::size_t i = 0; i < n; ++i) {
                const auto i0 = static_cast<std::uint32_t>(i), i1 = static_cast<std::uint32_t>((i + 1) % n);
                addQuad(m.indices, lower + i0, lower + i1, upper + i1, upper + i0);
            }
            upper = lower;
        }
    }
    m.normals = smoothNormals(m.positions, m.indices);

    // The pressed form: the same footprint with the dome turned inside out; the collar stays.
    pressed = m.positions;
    for (std::size_t i = 0; i < domeVertices; ++i) pressed[i].z = -pressed[i].z * (depth / p.height);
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
    planarUvs(m);
    m.computeBounds();
    m.backFacesHidden = true;  // its underside faces the board it stands on
    return m;
}

// =============================================================================================
// Primitives
// =============================================================================================

Mesh makeSphere(float radius, int segments) {
    Mesh m;
    m.name = "sphere";
    segments = std::clamp(segments, 3, kMaxSegments);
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
            if (i > 0) m.indices.insert(m.indices.end(), {tl, bl, tr});
            if (i < rings - 1) m.indices.insert(m.indices.end(), {tr, bl, br});
        }
    }
    m.computeBounds();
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
        const auto base = static_cast<std::uint32_t>(m.positions.size());
        const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const glm::vec2& c : corners) {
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
    m.positions = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    m.normals.assign(4, glm::vec3(0, 0, 1));
    m.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m.indices = {0, 1, 2, 0, 2, 3};
    m.computeBounds();
    return m;
}

Mesh makeCylinder(float radius, float height, int segments, float bevel) {
    Mesh m = makeOutlineSlab(outlineCircle(radius, segments), height, bevel, 4);
    m.name = "cylinder";
    return m;
}

// =============================================================================================
// JSON entry
// =============================================================================================

namespace {

// "scale": a number or [sx, sy].
bool readScale2(GenParamReader& r, const char* key, glm::vec2& scale) {
    const nlohmann::json* j = r.find(key);
    if (!j || !r.ok()) return r.ok();
    if (j->is_number()) {
        const double v = j->get<double>();
        if (!(v > 0.0) || !std::isfinite(v)) {
            r.fail(key, "must be > 0 (got " + formatNumber(v) + ")");
            return false;
        }
        scale = glm::vec2(static_cast<float>(v));
        return true;
    }
    if (j->is_array() && j->size() == 2 && (*j)[0].is_number() && (*j)[1].is_number()) {
        const double x = (*j)[0].get<double>(), y = (*j)[1].get<double>();
        if (!(x > 0.0) || !(y > 0.0) || !std::isfinite(x) || !std::isfinite(y)) {
            r.fail(key, "must be > 0 on both axes (got " + j->dump() + ")");
            return false;
        }
        scale = glm::vec2(static_cast<float>(x), static_cast<float>(y));
        return true;
    }
    r.fail(key, "must be a number or [x, y] (got " + j->dump() + ")");
    return false;
}

// A list of [x, y]; checked as given (before any reordering), so point numbers match the file.
std::string parsePoints(const nlohmann::json& j, Polygon& out) {
    if (!j.is_array()) return "must be a list of [x, y] points (got " + std::string(j.type_name()) + ")";
    for (std::size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& p = j[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>())) {
            return "point " + std::to_string(i) + " must be [x, y] (got " + p.dump() + ")";
        }
        out.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    Polygon given;
    for (glm::vec2 p : out)
        if (given.empty() || p != given.back()) given.push_back(p);
    if (given.size() > 1 && given.front() == given.back()) given.pop_back();
    if (given.size() < 3) return "needs at least 3 distinct points (got " + std::to_string(given.size()) + ")";
    int other = -1;
    const int e = firstCrossingEdge(given, &other);
    if (e >= 0) {
        return "crosses itself (the edge after point " + std::to_string(e) + " meets the edge after point " +
               std::to_string(other) + ")";
    }
    if (std::fabs(outlineSignedArea2(given)) < 1e-12f) return "encloses no area";
    return {};
}

bool readOutline(GenParamReader& r, Polygon& out, int points) {
    const nlohmann::json* j = r.find("outline");
    if (!r.ok()) return false;
    if (!j) {
        r.fail("outline", "is missing (a name: circle or one of outlines.json, or a list of [x, y] points)");
        return false;
    }
    if (j->is_string()) {
        // "circle", or a board outline the content names (outlines.json).
        const std::string name = j->get<std::string>();
        if (name == "circle") {
            out = outlineCircle(0.5f, points);
            return true;
        }
        const nlohmann::json* named = r.named && r.named->is_object() && r.named->contains(name) && name != "comment"
                                          ? &(*r.named)[name]
                                          : nullptr;
        if (!named) {
            std::string known = "circle";
            if (r.named && r.named->is_object())
                for (auto it = r.named->begin(); it != r.named->end(); ++it)
                    if (it.key() != "comment") known += ", " + it.key();
            r.fail("outline", "names no outline: \"" + name + "\" (known: " + known + ")");
            return false;
        }
        const std::string why = parsePoints(*named, out);
        if (!why.empty()) r.fail("outline", "\"" + name + "\" " + why);
        return why.empty();
    }
    if (!j->is_array()) {
        r.fail("outline", "must be a name or a list of [x, y] points (got " + std::string(j->type_name()) + ")");
        return false;
    }
    std::string why = parsePoints(*j, out);
    if (!why.empty()) r.fail("outline", why);
    return why.empty();
}

// A hole: a dimple's footprint {"shape", "size", "at", "angle", "points"} or {"outline": points}.
std::string parseHole(const nlohmann::json& j, Polygon& out) {
    if (!j.is_object()) return "must be an object with \"shape\" or \"outline\" (got " + j.dump() + ")";
    GenParamReader r(j, "");
    if (const nlohmann::json* pts = r.find("outline")) {
        const std::string why = parsePoints(*pts, out);
        if (!why.empty()) return "\"outline\" " + why;
        r.rejectUnknown();
        return r.error();
    }
    std::string shapeName;
    r.string("shape", shapeName);
    if (!r.ok()) return r.error();
    const std::optional<DimpleShape> shape = parseDimpleShape(shapeName);
    if (shapeName.empty()) return "needs \"shape\" (a dimple shape) or \"outline\" (a list of [x, y] points)";
    if (!shape) return "\"shape\" names no shape: \"" + shapeName + "\" (known: circle, cube, oval, triangle, star)";
    float size = 1.0f, angle = 0.0f;
    int points = DimpleParams{}.outlinePoints;
    glm::vec2 at(0.0f);
    r.number("size", size, 0.0f, 1000.0f, true);
    r.number("angle", angle, -360.0f, 360.0f);
    r.integer("points", points, 12, 256);
    if (const nlohmann::json* a = r.find("at"); a && r.ok()) {
        if (!a->is_array() || a->size() != 2 || !(*a)[0].is_number() || !(*a)[1].is_number())
            r.fail("at", "must be [x, y] (got " + a->dump() + ")");
        else
            at = glm::vec2((*a)[0].get<float>(), (*a)[1].get<float>());
    }
    r.rejectUnknown();
    if (!r.ok()) return r.error();
    out = placeOutline(dimpleOutline(*shape, size, points), at, angle);
    return {};
}

// "holes": a list of holes, checked against the face they are cut into.
bool readHoles(GenParamReader& r, const Polygon& outline, float bevel, std::vector<Polygon>& holes) {
    const nlohmann::json* j = r.find("holes");
    if (!j || !r.ok()) return r.ok();
    if (!j->is_array()) {
        r.fail("holes", "must be a list (got " + std::string(j->type_name()) + ")");
        return false;
    }
    for (std::size_t i = 0; i < j->size(); ++i) {
        Polygon h;
        std::string why = parseHole((*j)[i], h);
        if (why.empty()) why = slabHoleProblem(outline, bevel, holes, h);
        if (!why.empty()) {
            r.fail("holes", "item " + std::to_string(i) + ": " + why);
            return false;
        }
        holes.push_back(std::move(h));
    }
    return true;
}


// Round dimples far from the camera need fewer points around: each coarser form is used while
// its polygon stays within a quarter pixel of the true rim. Corners (squares, triangles, stars)
// would move with fewer points, so those keep theirs.
void addDimpleLods(Mesh& m, DimpleShape shape, const DimpleParams& p) {
    if ((shape != DimpleShape::Circle && shape != DimpleShape::Oval) || m.positions.empty()) return;
    constexpr float kRimError = 0.25f;  // pixels
    const float sphere = glm::length(m.boundsMax - m.boundsMin);  // its diameter, as the renderer sees it
    for (const auto& [points, rings] : {std::pair{48, 10}, std::pair{36, 8}, std::pair{24, 7}}) {
        if (points >= p.outlinePoints) continue;
        DimpleParams coarse = p;
        coarse.outlinePoints = points;
        coarse.rings = std::min(p.rings, rings);
        // The rim's radius in pixels at which its polygon strays kRimError from the true curve.
        const float rimPixels = kRimError / (1.0f - std::cos(kPi / static_cast<float>(points)));
        Mesh::Lod lod;
        lod.maxPixels = rimPixels * sphere / (0.5f * p.size);
        lod.mesh = std::make_shared<Mesh>(makeDimple(shape, coarse));
        m.lods.push_back(std::move(lod));
    }
    m.lodsRevision = m.revision;
}

MeshPtr buildDimple(GenParamReader& r) {
    std::string shapeName = "circle";
    r.string("shape", shapeName);
    const std::optional<DimpleShape> shape = parseDimpleShape(shapeName);
    if (r.ok() && !shape) r.fail("shape", "names no shape: \"" + shapeName + "\" (known: circle, cube, oval, triangle, star)");
    DimpleParams p;
    r.number("size", p.size, 0.0f, 1000.0f, true);
    r.number("height", p.height, 0.0f, 1000.0f, true);
    r.number("pressed", p.pressedDepth, 0.0f, 2.0f);
    r.number("rim", p.rimWidth, 0.0f, 1000.0f);
    r.number("skirt", p.skirt, 0.0f, 1000.0f);
    r.integer("points", p.outlinePoints, 12, 256);
    r.integer("rings", p.rings, 2, 32);
    if (!r.ok()) return nullptr;
    auto m = std::make_shared<Mesh>(makeDimple(*shape, p));
    addDimpleLods(*m, *shape, p);
    return m;
}

MeshPtr buildRoundedBoard(GenParamReader& r) {
    RoundedBoardParams p;
    r.number("width", p.width, 0.0f, 10000.0f, true);
    r.number("height", p.height, 0.0f, 10000.0f, true);
    r.number("thickness", p.thickness, 0.0f, 10000.0f, true);
    p.bevel = std::min(p.bevel, p.thickness * 0.5f);
    p.radius = std::min(p.radius, 0.5f * std::min(p.width, p.height));
    r.number("radius", p.radius, 0.0f, 0.5f * std::min(p.width, p.height));
    r.number("bevel", p.bevel, 0.0f, std::min(p.thickness, std::min(p.width, p.height)) * 0.5f);
    r.integer("segments", p.cornerSegments, 1, 64);
    r.integer("bevelSegments", p.bevelSegments, 1, 32);
    if (!r.ok()) return nullptr;
    const Polygon outline = outlineRoundedRect(p.width, p.height, p.radius, p.cornerSegments);
    if (!readHoles(r, outline, std::min(p.bevel, maxSlabBevel(outline)), p.holes)) return nullptr;
    return std::make_shared<Mesh>(makeRoundedBoard(p));
}

MeshPtr buildOutlineSlab(GenParamReader& r) {
    int points = 160;
    r.integer("points", points, 8, 512);
    Polygon outline;
    glm::vec2 scale(1.0f);
    float thickness = 0.5f, bevel = -1.0f;
    int bevelSegments = 6;
    if (!readOutline(r, outline, points)) return nullptr;
    readScale2(r, "scale", scale);
    r.number("thickness", thickness, 0.0f, 10000.0f, true);
    const nlohmann::json* bevelKey = r.find("bevel");
    r.integer("bevelSegments", bevelSegments, 1, 32);
    if (!r.ok()) return nullptr;
    for (glm::vec2& p : outline) p *= scale;
    const float safe = std::min(maxSlabBevel(outline), thickness * 0.5f);
    if (bevelKey) {
        r.number("bevel", bevel, 0.0f, thickness * 0.5f);
        if (r.ok() && bevel > safe * 1.0001f) {
            r.fail("bevel", "is too large for this outline at this scale (got " + formatNumber(bevel) +
                                ", at most " + formatNumber(safe) + ")");
        }
        if (!r.ok()) return nullptr;
    } else {
        bevel = std::min(thickness * 0.4f, safe);
    }
    std::vector<Polygon> holes;
    if (!readHoles(r, outline, bevel, holes)) return nullptr;
    return std::make_shared<Mesh>(makeOutlineSlab(outline, thickness, bevel, bevelSegments, holes));
}

MeshPtr buildSphere(GenParamReader& r) {
    float radius = 0.5f;
    int segments = 32;
    r.number("radius", radius, 0.0f, 10000.0f, true);
    r.integer("segments", segments, 3, 256);
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makeSphere(radius, segments));
}

MeshPtr buildBox(GenParamReader& r) {
    glm::vec3 size(1.0f);
    if (const nlohmann::json* j = r.find("size"); j && r.ok()) {
        const bool arr = j->is_array() && j->size() == 3 && (*j)[0].is_number() && (*j)[1].is_number() &&
                         (*j)[2].is_number();
        if (j->is_number()) size = glm::vec3(j->get<float>());
        else if (arr) size = glm::vec3((*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>());
        else r.fail("size", "must be a number or [x, y, z] (got " + j->dump() + ")");
        if (r.ok() && !(size.x > 0 && size.y > 0 && size.z > 0 && std::isfinite(size.x + size.y + size.z)))
            r.fail("size", "must be > 0 on every axis (got " + j->dump() + ")");
    }
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makeBox(size));
}

MeshPtr buildCylinder(GenParamReader& r) {
    float radius = 0.5f, height = 0.3f, bevel = 0.0f;
    int segments = 48;
    r.number("radius", radius, 0.0f, 10000.0f, true);
    r.number("height", height, 0.0f, 10000.0f, true);
    r.number("bevel", bevel, 0.0f, std::min(height * 0.5f, radius));
    r.integer("segments", segments, 3, 256);
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makeCylinder(radius, height, segments, bevel));
}

MeshPtr buildQuad(GenParamReader& r) {
    float width = 1.0f, height = 1.0f;
    r.number("width", width, 0.0f, 10000.0f, true);
    r.number("height", height, 0.0f, 10000.0f, true);
    if (!r.ok()) return nullptr;
    return std::make_shared<Mesh>(makeQuad(width, height));
}

}  // namespace

MeshPtr makeMesh(const nlohmann::json& spec, std::string& error, const nlohmann::json* outlines) {
    static const Generator<MeshPtr> generators[] = {
        {"dimple", buildDimple}, {"roundedBoard", buildRoundedBoard}, {"outlineSlab", buildOutlineSlab},
        {"sphere", buildSphere}, {"box", buildBox},                   {"cylinder", buildCylinder},
        {"quad", buildQuad},     {"petal", buildPetal},               {"ripple", buildRipple}};
    return generate(spec, "mesh", "gen", generators, error, outlines);
}

}  // namespace qb
