// Polygons: the tools every mesh maker shares (normals, UVs, winding, insets, ear clipping,
// holes, fillets) and the generic outlines.
#include "platform/content/MeshTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace qb {

using namespace meshtools;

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

namespace meshtools {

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
int firstCrossingEdge(const Polygon& o, int* other) {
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

}  // namespace meshtools

float outlineSignedArea2(const Polygon& o) {
    float a = 0.0f;
    for (std::size_t i = 0, n = o.size(); i < n; ++i) a += cross2(o[i], o[(i + 1) % n]);
    return a;
}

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

}  // namespace qb
