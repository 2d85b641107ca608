// The mesh makers' shared tools (Polygons.cpp): internal to the procedural meshes.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/content/ProceduralMesh.h"

namespace qb::meshtools {

inline constexpr float kPi = 3.14159265358979323846f;
// Keeps a bad parameter from asking for millions of vertices.
inline constexpr int kMaxSegments = 512;

// Area-weighted smooth normals: larger faces pull harder, which keeps thin fan triangles near a
// dome's apex from tilting it.
std::vector<glm::vec3> smoothNormals(const std::vector<glm::vec3>& pos,
                                     const std::vector<std::uint32_t>& idx);

// UVs from the XY footprint, so a material's pattern lies flat on the board.
void planarUvs(Mesh& m);

void addQuad(std::vector<std::uint32_t>& idx, std::uint32_t a, std::uint32_t b, std::uint32_t c,
             std::uint32_t d);

float cross2(glm::vec2 a, glm::vec2 b);

glm::vec2 outlineCentroid(const Polygon& o);

void outlineBox(const Polygon& o, glm::vec2& lo, glm::vec2& hi);

// Scales so the longer side of the bounding box is `size` and centres the box on the origin.
Polygon fitToSize(Polygon o, float size);

// Drops repeated points and makes the winding counter-clockwise.
Polygon cleanOutline(const Polygon& in);

bool segmentsCross(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec2 d);

// Index of the first edge that crosses a later non-adjacent edge, or -1 for a simple polygon.
int firstCrossingEdge(const Polygon& o, int* other = nullptr);

// Per-vertex outward directions of a CCW outline: `dir` is the unit smooth normal, `miter` the
// offset that moves both adjacent edges by one unit (clamped at sharp corners).
void outlineNormals(const Polygon& o, std::vector<glm::vec2>& dir, std::vector<glm::vec2>& miter);

Polygon insetOutline(const Polygon& o, const std::vector<glm::vec2>& miter, float d);

// An inset is usable when no edge turned round and it is still a simple polygon.
bool insetValid(const Polygon& o, const std::vector<glm::vec2>& miter, float d);

float maxBevelOfClean(const Polygon& o, const std::vector<glm::vec2>& miter);

// Ear clipping of a simple CCW polygon given as indices into `pts` (it may touch itself along the
// bridges to holes). Collinear runs give zero-area ears, which keeps every outline point on the
// cap's border so the slab stays watertight.
std::vector<std::uint32_t> triangulate(const std::vector<glm::vec2>& pts, std::vector<std::uint32_t> v);

bool pointInPolygon(glm::vec2 p, const Polygon& o);

bool outlinesCross(const Polygon& a, const Polygon& b);

// Joins each hole to the outer polygon by a bridge from its rightmost point to a visible point
// further right, so one ear-clipping pass fills the face around the holes. Holes are CCW like
// the outer polygon and are walked the other way when spliced in.
std::vector<std::uint32_t> bridgeHoles(const std::vector<glm::vec2>& pts, std::size_t outerCount,
                                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& holeRanges);

// A polygon with a circular fillet of radius[i] at each corner, about `points` points in all;
// curved parts get a larger share so small roundings stay round.
Polygon roundedPolygon(const std::vector<glm::vec2>& corners, const std::vector<float>& radius, int points);

}  // namespace qb::meshtools
