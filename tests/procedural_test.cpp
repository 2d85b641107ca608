// Procedural meshes and synthesised sounds: geometry that renders right (closed, outward,
// pressed form sinking) and sounds that behave as the toys need (pitch drop, decay, headroom,
// seamless loop), plus the errors content authors see.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <tuple>

#include <nlohmann/json.hpp>

#include "platform/content/Synth.h"
#include "platform/content/MeshTools.h"
#include "platform/content/ProceduralMesh.h"

using namespace qb;
using nlohmann::json;

namespace {

// The board outlines as the content names them.
const json& boardOutlines() {
    // Parsed on the first call and kept for the whole run, so the returned reference stays valid.
    // A missing or malformed file makes the parser throw, which fails the test that asked first.
    static const json j = json::parse(std::ifstream(QUIBBET_CONTENT_DIR "/outlines.json"));
    return j;
}

// Turns a list of [x, y] pairs into a polygon in the same point order, which keeps the winding of
// the content. An unknown name throws from at().
Polygon boardOutline(const char* name) {
    Polygon o;
    for (const json& p : boardOutlines().at(name)) o.emplace_back(p[0].get<float>(), p[1].get<float>());
    return o;
}

// The order matters: the closed-mesh test pairs these with hole positions by index, and the pop
// test reads its settled pitches by the same index, 0 for circle up to 4 for star.
const DimpleShape kShapes[] = {DimpleShape::Circle, DimpleShape::Square, DimpleShape::Oval, DimpleShape::Triangle,
                               DimpleShape::Star};

// ---------------------------------------------------------------------------------------------
// Mesh checks
// ---------------------------------------------------------------------------------------------

void expectWellFormed(const Mesh& m, const std::string& what) {
    // Checks the basics that the other helpers rely on when they index without bounds checks. The
    // fatal checks come first since the lines after them read positions[0] and walk the arrays
    // together. A fatal failure leaves this helper but not the calling test.
    ASSERT_FALSE(m.positions.empty()) << what;
    ASSERT_EQ(m.indices.size() % 3, 0u) << what;
    ASSERT_EQ(m.normals.size(), m.positions.size()) << what;
    EXPECT_TRUE(m.uvs.empty() || m.uvs.size() == m.positions.size()) << what;
    // An index equal to the vertex count is already out of range, hence the strict comparison.
    for (std::uint32_t i : m.indices) ASSERT_LT(i, m.positions.size()) << what;
    for (const glm::vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f) << what;
    // Seeded from the first vertex rather than from zero, so a mesh lying wholly on one side of
    // the origin still gets its true box.
    glm::vec3 lo = m.positions[0], hi = m.positions[0];
    for (const glm::vec3& p : m.positions) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Compared exactly, not within a tolerance: the stored bounds must be the componentwise
    // minimum and maximum of the very floats in the mesh.
    EXPECT_EQ(m.boundsMin, lo) << what;
    EXPECT_EQ(m.boundsMax, hi) << what;
}

// Triangles whose geometric normal disagrees with their vertex normals: wound the wrong way.
int wrongWayTriangles(const std::vector<glm::vec3>& pos, const std::vector<glm::vec3>& nrm,
                      const std::vector<std::uint32_t>& idx) {
    // Positions and normals come as separate arrays so that a blended pose can be checked against
    // the mesh's unchanged index list.
    int bad = 0;
    for (std::size_t t = 0; t < idx.size(); t += 3) {
        const glm::vec3 f = glm::cross(pos[idx[t + 1]] - pos[idx[t]], pos[idx[t + 2]] - pos[idx[t]]);
        // The cross product's length is twice the triangle's area. Near zero its direction is
        // rounding noise, so slivers are not judged.
        if (glm::length(f) < 1e-9f) continue;
        // Just the sign matters, so nothing is normalised. For (0,0), (1,0), (0,1) at z = 0 the
        // cross product is (0,0,1); with three normals of (0,0,1) the dot product is 3, and with
        // two corners swapped it is -3. A product of exactly 0 counts as wrong too.
        if (glm::dot(f, nrm[idx[t]] + nrm[idx[t + 1]] + nrm[idx[t + 2]]) <= 0.0f) ++bad;
    }
    return bad;
}

// Welds vertices by position and counts edges not shared by exactly one opposite-wound
// neighbour: 0 for a closed, consistently wound surface (seams and hard edges are fine).
int openOrFlippedEdges(const Mesh& m) {
    // Maps each rounded position to a small id. Vertices doubled along a seam or hard edge share a
    // position but differ in normal or uv, and they must count as one point here or the seam would
    // look open.
    std::map<std::tuple<long, long, long>, std::uint32_t> ids;
    std::vector<std::uint32_t> weld(m.positions.size());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        // Puts positions on a grid of 0.0001. For example x = 0.50001 and x = 0.49999 become
        // 5000.1 and 4999.9, which both round to 5000.
        const glm::vec3 q = m.positions[i] * 1e4f;
        const auto key = std::make_tuple(std::lround(q.x), std::lround(q.y), std::lround(q.z));
        // emplace leaves an existing entry alone and returns it, so a repeated position gets its
        // first id back. The size is read before the insertion, which numbers new points 0, 1, 2
        // and so on.
        weld[i] = ids.emplace(key, static_cast<std::uint32_t>(ids.size())).first->second;
    }
    // Counts how often each edge is walked in each direction; (a, b) and (b, a) are separate keys.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t v[3] = {weld[m.indices[t]], weld[m.indices[t + 1]], weld[m.indices[t + 2]]};
        // A triangle with two corners welded together has no area, and its edges would add false
        // counts.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;  // collapsed at a pole
        for (int e = 0; e < 3; ++e) ++directed[{v[e], v[(e + 1) % 3]}];
    }
    int bad = 0;
    for (const auto& [edge, count] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        // Triangles (a, b, c) and (b, a, d) walk their common edge once each way, which is right.
        // With the second one flipped to (a, b, d) the edge a to b counts 2 and has no way back.
        // At a hole's border the reverse is missing. Each direction is tallied on its own, so a
        // lone triangle gives 3.
        if (count != 1 || back == directed.end() || back->second != 1) ++bad;
    }
    return bad;
}

// Sums the signed volumes of the tetrahedra between the origin and each triangle. For a closed
// surface the parts outside it cancel, wherever the origin lies, and the sum is positive when the
// triangles wind outward. The corner (1,0,0), (0,1,0), (0,0,1) adds 1/6.
float signedVolume(const Mesh& m) {
    // Summed in double because many small terms of both signs would lose digits in a float.
    double v = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        v += glm::dot(m.positions[m.indices[t]],
                      glm::cross(m.positions[m.indices[t + 1]], m.positions[m.indices[t + 2]])) / 6.0;
    }
    return static_cast<float>(v);
}

// The vertices and normals of a mesh at one blend weight. The triangles stay those of the mesh, so
// its indices are used with these arrays.
struct Blended {
    std::vector<glm::vec3> pos, nrm;
};
// The weight is a percentage: 50 adds half of each delta. The normals are left unnormalised on
// purpose of the checks, since the callers measure how long the plain sum is. A mesh without a
// blend shape throws from at().
Blended blend(const Mesh& m, float weight) {
    Blended b{m.positions, m.normals};
    const BlendShape& s = m.blendShapes.at(0);
    for (std::size_t i = 0; i < b.pos.size(); ++i) {
        b.pos[i] += s.deltaPositions[i] * (weight / 100.0f);
        b.nrm[i] += s.deltaNormals[i] * (weight / 100.0f);
    }
    return b;
}

// Collects the vertices at z = 0 and drops their z. Points come in mesh order and repeats are
// kept, so a dome with a lip yields two rings and its count doubles.
std::vector<glm::vec2> rimPoints(const Mesh& m) {
    std::vector<glm::vec2> rim;
    for (const glm::vec3& p : m.positions)
        if (std::fabs(p.z) < 1e-6f) rim.emplace_back(p);
    return rim;
}

// How far the farthest point of `a` lies from `b`.
float hausdorff(const std::vector<glm::vec2>& a, const std::vector<glm::vec2>& b) {
    // One-way: with a = {(0,0)} and b = {(0,0), (5,0)} the result is 0, but with the arguments
    // swapped it is 5. A small value therefore does not prove the outlines alike, while a large
    // one in either direction proves them different. It compares vertices, not the edges between
    // them.
    float worst = 0.0f;
    for (glm::vec2 p : a) {
        float best = 1e9f;
        for (glm::vec2 q : b) best = std::min(best, glm::length(p - q));
        worst = std::max(worst, best);
    }
    return worst;
}

}  // namespace

// =============================================================================================
// Closed meshes
// =============================================================================================

// Points in a line are in a line on every processor: a multiply-add fused into one rounding
// (the default of arm64 compilers) leaves the error of one product, of either sign, and the ear
// clipping then turns triangles over. A point and its multiple by a power of two are exactly
// parallel.
TEST(ProceduralMesh, SideOfLineIsExactForPointsInALine) {
    // Each factor is a power of two, so the scaled point is exact and just the rounding inside
    // cross2 is under test. Negative factors put the second point on the opposite side of the
    // origin, and 0.5 and 0.125 shrink it.
    const struct { glm::vec2 p; float k; } cases[] = {
        {{0.1f, 0.7f}, 2.0f}, {{1.3f, -2.9f}, -2.0f}, {{3.3333333f, 0.1f}, 8.0f}, {{-0.45f, 2.6f}, 0.5f}, {{7.1f, 1.7f}, -0.125f}};
    for (const auto& c : cases) {
        EXPECT_EQ(meshtools::cross2(c.p, c.p * c.k), 0.0f) << c.p.x << "," << c.p.y << " times " << c.k;
        // Swapping the arguments changes which point enters first in the products, so an error
        // that happens to vanish in one order can still show in the other.
        EXPECT_EQ(meshtools::cross2(c.p * c.k, c.p), 0.0f) << c.p.x << "," << c.p.y << " times " << c.k;
    }
}

TEST(ProceduralMesh, ClosedMeshesAreWatertightOutwardAndOfTheRightVolume) {
    const float kPi = 3.14159265f;
    RoundedBoardParams sharp;
    // Without a bevel the board is a plain prism, so its volume is face area times thickness and
    // can be compared with a number.
    sharp.bevel = 0.0f;
    RoundedBoardParams halfRound;
    // The roundings from the front and the back meet in the middle at half the thickness, the
    // largest bevel that the thickness permits.
    halfRound.bevel = halfRound.thickness * 0.5f;  // no straight wall left
    RoundedBoardParams squareCorners;
    squareCorners.radius = 0.0f;
    // Area 2 * 2 - 1 * 1 = 3. The case below feeds it in reverse, so it arrives clockwise and the
    // generator has to turn it round; at thickness 0.2 the volume is 0.6.
    const Polygon lShape = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};  // concave, with collinear runs
    // A shape board: one hole per dimple; with hard edges the volume is exact.
    RoundedBoardParams holed = sharp;
    // Hole centres, paired with kShapes by index. The nearest two are 2.8 apart, which leaves
    // solid board between outlines of size 1.6.
    const glm::vec2 at[5] = {{-1.4f, 2.6f}, {1.4f, 2.6f}, {0, 0}, {-1.4f, -2.6f}, {1.4f, -2.6f}};
    float holeArea2 = 0.0f;
    for (int i = 0; i < 5; ++i) {
        // The angle grows with the index, 0, 30, 60, 90 and 120, so the holes are not all lined up
        // with the board's axes.
        holed.holes.push_back(placeOutline(dimpleOutline(kShapes[i], 1.6f), at[i], 30.0f * i));
        // Adds up twice the area of each hole, the form in which the outline function returns it.
        // The halving is done once, in the expected volume.
        holeArea2 += outlineSignedArea2(holed.holes.back());
    }
    // Uses the same number of corner segments as the mesh, so this is the area of the actual
    // polygon and not of ideal round corners. That is why the case with holes can demand 1e-4
    // where the plain sharp board, compared with true arcs, allows 1%.
    const float boardArea2 = outlineSignedArea2(outlineRoundedRect(6, 9, 1.2f, holed.cornerSegments));
    RoundedBoardParams holedRound = holed;
    holedRound.bevel = 0.2f;
    Polygon turtle = boardOutline("turtle");
    // The content's outlines are one unit long at most, so this makes a turtle of 4 units with
    // room for the two holes below.
    for (glm::vec2& q : turtle) q *= 4.0f;
    struct Case {
        const char* name;
        Mesh mesh;
        float volume;    // expected, or 0 for "just positive"
        float tolerance; // relative
    };
    // Volumes are given where a formula exists. The sharp board loses (4 - pi) * r * r at its
    // corners, with r * r = 1.44, so about 52.76 * 0.5 = 26.38. In the board with holes the first
    // 0.5 halves the doubled areas and the last is the thickness. Sphere and cylinder are faceted
    // and fall a little short of the true solids, hence their 1 to 2%.
    const Case cases[] = {
        {"board", makeRoundedBoard({}), 0.0f, 0.0f},
        {"board sharp edges", makeRoundedBoard(sharp), (6 * 9 - (4 - kPi) * 1.44f) * 0.5f, 0.01f},
        {"board half-round edges", makeRoundedBoard(halfRound), 0.0f, 0.0f},
        {"board square corners", makeRoundedBoard(squareCorners), 0.0f, 0.0f},
        {"board with holes", makeRoundedBoard(holed), 0.5f * (boardArea2 - holeArea2) * 0.5f, 1e-4f},
        {"board with holes, rounded", makeRoundedBoard(holedRound), 0.0f, 0.0f},
        {"turtle with holes", makeOutlineSlab(turtle, 0.5f, 0.15f, 6,
                                              {placeOutline(dimpleOutline(DimpleShape::Star, 1.0f), {0.3f, 0.4f}),
                                               placeOutline(dimpleOutline(DimpleShape::Circle, 0.8f), {-0.6f, -0.5f})}),
         0.0f, 0.0f},
        {"slab flame", makeOutlineSlab(boardOutline("flame"), 0.5f, 0.04f), 0.0f, 0.0f},
        {"slab foot", makeOutlineSlab(boardOutline("foot"), 0.5f, 0.03f), 0.0f, 0.0f},
        {"slab turtle", makeOutlineSlab(boardOutline("turtle"), 0.5f, 0.04f), 0.0f, 0.0f},
        {"slab L, clockwise input", makeOutlineSlab(Polygon(lShape.rbegin(), lShape.rend()), 0.2f, 0.0f), 3 * 0.2f, 1e-4f},
        {"sphere", makeSphere(0.5f, 48), 4.0f / 3.0f * kPi * 0.125f, 0.02f},
        {"box", makeBox({1, 2, 3}), 6.0f, 1e-5f},
        {"cylinder", makeCylinder(0.5f, 0.3f, 96), kPi * 0.25f * 0.3f, 0.01f},
        {"cylinder bevelled", makeCylinder(0.5f, 0.3f, 48, 0.1f), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectWellFormed(c.mesh, c.name);
        // Needs the index checks above to have held, since the weld reads positions through the
        // indices.
        EXPECT_EQ(openOrFlippedEdges(c.mesh), 0);
        EXPECT_EQ(wrongWayTriangles(c.mesh.positions, c.mesh.normals, c.mesh.indices), 0);
        EXPECT_TRUE(c.mesh.backFacesHidden) << "a closed solid's back faces are never seen";
        const float v = signedVolume(c.mesh);
        // A solid turned wholly inside out still pairs its edges correctly and passes the edge
        // check; it is the sign of the volume that gives it away.
        EXPECT_GT(v, 0.0f);
        if (c.volume > 0.0f) {
            EXPECT_NEAR(v, c.volume, c.volume * c.tolerance);
        }
    }
}

TEST(ProceduralMesh, BoardHasFlatFacesOnBothSidesAndRoundedEdges) {
    RoundedBoardParams p;
    // The three sizes are set here so that the numbers expected below do not depend on the
    // defaults.
    p.width = 6;
    p.height = 9;
    p.thickness = 0.5f;
    const Mesh m = makeRoundedBoard(p);
    EXPECT_NEAR(m.boundsMax.x - m.boundsMin.x, 6.0f, 1e-4f);
    EXPECT_NEAR(m.boundsMax.y - m.boundsMin.y, 9.0f, 1e-4f);
    // The board is centred on z = 0, so a thickness of 0.5 reaches from -0.25 to 0.25.
    EXPECT_NEAR(m.boundsMax.z, 0.25f, 1e-5f);
    EXPECT_NEAR(m.boundsMin.z, -0.25f, 1e-5f);
    // The outermost vertices (on the wall) face sideways; the faces point straight out.
    int front = 0, back = 0, slanted = 0;
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        const glm::vec3 n = m.normals[i];
        // Sorts the vertices by how far the normal leans towards z. Above 0.999 it is within about
        // 2.6 degrees of straight out and belongs to a face. Between 0.2 and 0.9 it is neither
        // face nor wall, so it can only come from a rounded edge.
        if (n.z > 0.999f) ++front;
        else if (n.z < -0.999f) ++back;
        else if (std::fabs(n.z) > 0.2f && std::fabs(n.z) < 0.9f) ++slanted;
    }
    EXPECT_GT(front, 0);
    // Both faces carry the same layout of vertices, so the counts match exactly.
    EXPECT_EQ(front, back);
    EXPECT_GT(slanted, 0) << "the edges should be rounded, not a hard step";
}

TEST(ProceduralMesh, SlabBevelIsLimitedByTheOutline) {
    // A thin 0.2-wide strip cannot take a 0.15 round: the slab falls back to what fits and stays closed.
    const Polygon strip = outlineRoundedRect(4.0f, 0.2f, 0.1f);
    // Insets from the two long sides of a strip 0.2 wide meet after 0.1, so no larger round fits.
    EXPECT_LE(maxSlabBevel(strip), 0.1f + 1e-3f);
    // The thickness of 0.4 would take a bevel up to 0.2, so it is the outline that cuts the
    // requested 0.15 down here.
    const Mesh m = makeOutlineSlab(strip, 0.4f, 0.15f);
    EXPECT_EQ(openOrFlippedEdges(m), 0);
    // Where an inset goes past the middle, the bevel's faces cross over and turn round, which this
    // count picks up.
    EXPECT_EQ(wrongWayTriangles(m.positions, m.normals, m.indices), 0) << "a folded face";
    EXPECT_GT(signedVolume(m), 0.0f);
    // A self-crossing outline gives nothing rather than a broken mesh.
    EXPECT_TRUE(makeOutlineSlab({{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 0.5f, 0.1f).positions.empty());
}

TEST(ProceduralMesh, HolesThatDoNotFitAreLeftOut) {
    RoundedBoardParams p;
    // The circle reaches 0.5 from the board's centre and is the one hole that fits. The star is
    // centred just 0.5 away and runs into it. The square spans x 2.4 to 3.4 and crosses the side
    // of a board 6 wide, at x = 3. The oval at x = 10 misses the board altogether.
    const Polygon good = placeOutline(dimpleOutline(DimpleShape::Circle, 1.0f), {0, 0});
    const Polygon overlapping = placeOutline(dimpleOutline(DimpleShape::Star, 1.0f), {0.5f, 0});
    const Polygon onTheEdge = placeOutline(dimpleOutline(DimpleShape::Square, 1.0f), {2.9f, 0});
    const Polygon outside = placeOutline(dimpleOutline(DimpleShape::Oval, 1.0f), {10, 0});
    // Built from the same parameters as the board, so the direct checks below judge the holes
    // against the outline that the mesh uses.
    const Polygon outline = outlineRoundedRect(p.width, p.height, p.radius, p.cornerSegments);
    // An empty text means the hole fits. The third argument lists the holes already accepted, and
    // a refusal gives the index in that list of the one it hits.
    EXPECT_EQ(slabHoleProblem(outline, p.bevel, {}, good), "");
    EXPECT_NE(slabHoleProblem(outline, p.bevel, {good}, overlapping).find("overlaps hole 0"), std::string::npos);
    EXPECT_NE(slabHoleProblem(outline, p.bevel, {}, onTheEdge).find("flat part"), std::string::npos);
    EXPECT_NE(slabHoleProblem(outline, p.bevel, {}, outside).find("flat part"), std::string::npos);

    p.holes = {good};
    const Mesh one = makeRoundedBoard(p);
    // The order matters: the good hole is placed first, so the star is the one refused for the
    // overlap.
    p.holes = {good, overlapping, onTheEdge, outside};
    const Mesh tried = makeRoundedBoard(p);
    // Equal vertex counts show that the three refused holes left nothing behind in the mesh.
    EXPECT_EQ(tried.positions.size(), one.positions.size());
    EXPECT_EQ(openOrFlippedEdges(tried), 0);
}

TEST(ProceduralMesh, BoardOutlinesAreDistinctAndFitTheUnitBox) {
    const Polygon outlines[] = {boardOutline("flame"), boardOutline("foot"), boardOutline("turtle")};
    for (const Polygon& o : outlines) {
        EXPECT_GT(outlineSignedArea2(o), 0.0f) << "counter-clockwise";
        // Starting with the low corner far up and the high corner far down lets the first point
        // set both.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (glm::vec2 p : o) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        // The longer side is exactly 1 and the shorter is free, so a uniform scale of 4 gives a
        // board 4 units long whatever its proportions.
        EXPECT_NEAR(std::max(hi.x - lo.x, hi.y - lo.y), 1.0f, 1e-4f);
        // Scaled to a board of 4, a soft edge of 0.12 must fit.
        EXPECT_GT(maxSlabBevel(o), 0.03f);
    }
    // The distance is one-way, but a gap above 0.05 in one direction is enough to prove that two
    // outlines differ.
    EXPECT_GT(hausdorff(outlines[0], outlines[1]), 0.05f);
    EXPECT_GT(hausdorff(outlines[1], outlines[2]), 0.05f);
    EXPECT_GT(hausdorff(outlines[0], outlines[2]), 0.05f);
}

// =============================================================================================
// Dimples
// =============================================================================================

TEST(ProceduralMesh, EveryDimpleSinksWhenPressed) {
    // Each shape is checked raised, fully pressed and halfway, all from one mesh and its blend
    // shape, with the same triangles throughout.
    DimpleParams p;
    p.size = 1.2f;
    p.height = 0.3f;
    for (DimpleShape shape : kShapes) {
        SCOPED_TRACE(dimpleShapeName(shape));
        const Mesh m = makeDimple(shape, p);
        expectWellFormed(m, dimpleShapeName(shape));
        // A ceiling on the cost, since a board carries many dimples.
        EXPECT_LT(m.positions.size(), 2000u);
        // The size is the longer side of the outline; an oval's other side is shorter.
        EXPECT_NEAR(std::max(m.boundsMax.x - m.boundsMin.x, m.boundsMax.y - m.boundsMin.y), p.size, 1e-4f);
        EXPECT_NEAR(m.boundsMax.z, p.height, 1e-5f);
        // No skirt is set here, so nothing may reach below the rim at z = 0.
        EXPECT_GE(m.boundsMin.z, 0.0f);
        EXPECT_EQ(wrongWayTriangles(m.positions, m.normals, m.indices), 0);
        EXPECT_TRUE(m.backFacesHidden) << "its underside faces the board";

        ASSERT_FALSE(m.blendShapes.empty());
        const BlendShape& s = m.blendShapes[0];
        EXPECT_EQ(s.name, "pressed");
        // One delta per vertex, or the blend would read past the end of these arrays.
        ASSERT_EQ(s.deltaPositions.size(), m.positions.size());
        ASSERT_EQ(s.deltaNormals.size(), m.positions.size());

        const Blended down = blend(m, 100.0f);
        // Finds the tip on the raised mesh and keeps its index, so the same vertex can be followed
        // into the pressed pose.
        std::size_t top = 0;
        for (std::size_t i = 0; i < m.positions.size(); ++i)
            if (m.positions[i].z > m.positions[top].z) top = i;
        float lowest = 0.0f;
        for (const glm::vec3& q : down.pos) {
            EXPECT_LE(q.z, 1e-6f) << "nothing of a pressed dimple stands above its rim";
            lowest = std::min(lowest, q.z);
        }
        // The press carries the tip 0.6 of the height below the rim: with a height of 0.3 that is
        // z = -0.18, give or take 0.006. The next check asks the same of the lowest point, so
        // nothing sinks deeper than the tip.
        EXPECT_NEAR(down.pos[top].z, -0.6f * p.height, 0.02f * p.height);
        EXPECT_NEAR(lowest, -0.6f * p.height, 0.02f * p.height);
        // At full weight the stored deltas must lead exactly to the pressed shape's own unit
        // normals, not merely in their direction.
        for (const glm::vec3& n : down.nrm) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
        // The triangles are shared by both poses, so the winding has to agree with the normals in
        // the cup as well as on the dome.
        EXPECT_EQ(wrongWayTriangles(down.pos, down.nrm, m.indices), 0);

        // On the dome's slope the normals lean out when up and in when pressed (the cup's inside).
        const glm::vec2 centre(m.positions[top]);
        int outUp = 0, inDown = 0, slope = 0;
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            const glm::vec3 q = m.positions[i];
            // Keeps the raised heights from 0.03 to 0.18 out of 0.3. Close to the rim and near the
            // tip the sideways part of a normal says little about which way the slope faces.
            if (q.z < 0.1f * p.height || q.z > 0.6f * p.height) continue;
            ++slope;
            const glm::vec2 away = glm::vec2(q) - centre;
            // Away points from the tip's place outwards. The raised normal must have a part along
            // it, and the pressed normal of the same vertex a part against it.
            if (glm::dot(glm::vec2(m.normals[i]), away) > 0.0f) ++outUp;
            if (glm::dot(glm::vec2(down.nrm[i]), away) < 0.0f) ++inDown;
        }
        // Without this guard a mesh with no vertices in the band would pass the two comparisons
        // below as 0 equals 0.
        ASSERT_GT(slope, 0);
        EXPECT_EQ(outUp, slope);
        EXPECT_EQ(inDown, slope);
        // Halfway the blended normal must still be usable (the renderer normalises it).
        const Blended half = blend(m, 50.0f);
        // Opposite normals could cancel to nothing halfway through the press, and normalising a
        // vector near zero gives garbage. Above 0.3 the direction is still well defined.
        for (const glm::vec3& n : half.nrm) ASSERT_GT(glm::length(n), 0.3f);
    }
}

TEST(ProceduralMesh, DimpleShapesHaveDistinctOutlines) {
    std::vector<std::vector<glm::vec2>> rims;
    for (DimpleShape shape : kShapes) rims.push_back(rimPoints(makeDimple(shape)));
    for (std::size_t a = 0; a < rims.size(); ++a) {
        // The comparison is between vertices, so a coarse rim would make the distances between
        // shapes unreliable.
        ASSERT_GE(rims[a].size(), 48u);
        // Starts after a, so each of the ten pairs of shapes is compared once and no shape with
        // itself.
        for (std::size_t b = a + 1; b < rims.size(); ++b) {
            // The distance is one-way, so both directions are taken and the larger one decides.
            EXPECT_GT(std::max(hausdorff(rims[a], rims[b]), hausdorff(rims[b], rims[a])), 0.05f)
                << dimpleShapeName(kShapes[a]) << " vs " << dimpleShapeName(kShapes[b]);
        }
    }
}

TEST(ProceduralMesh, DimpleCollarStaysWhenPressed) {
    DimpleParams p;
    // The skirt hangs below the rim, so the mesh now reaches down to z = -0.15.
    p.skirt = 0.15f;
    const Mesh m = makeDimple(DimpleShape::Triangle, p);
    expectWellFormed(m, "collar");
    EXPECT_NEAR(m.boundsMin.z, -p.skirt, 1e-5f);
    EXPECT_EQ(wrongWayTriangles(m.positions, m.normals, m.indices), 0);
    const Blended down = blend(m, 100.0f);
    // The triangles joining the rim to the fixed collar are checked in the pressed pose too, when
    // the dome side of the rim has turned downwards.
    EXPECT_EQ(wrongWayTriangles(down.pos, down.nrm, m.indices), 0);
    int collar = 0;
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        // In the raised mesh the dome stays at or above zero, so a negative z marks a collar
        // vertex.
        if (m.positions[i].z < 0.0f) {
            ++collar;
            // Exact equality: the deltas of the collar must be zero, as even a tiny movement would
            // lift its foot off the board.
            EXPECT_EQ(down.pos[i], m.positions[i]);
        }
    }
    // Makes sure there was a collar to check; otherwise the loop would have passed without testing
    // anything.
    EXPECT_GT(collar, 0);
}

// The collar's foot is `flare` out from the rim at z = -skirt, and its wall leans out all the
// way down (a plumb wall turns edge-on to the camera and the rim light draws a bright hairline
// round the dome). A board's footprint is its flat face, inside the rounded edge.
TEST(ProceduralMesh, FootprintsAreWhereMeshesStand) {
    // From nearly plumb to widely spread, since the narrow flares are the ones in which a wall is
    // most likely to turn edge-on.
    for (float flare : {0.02f, 0.06f, 0.15f, 0.4f}) {
        SCOPED_TRACE(flare);
        DimpleParams p;
        p.skirt = 0.3f;
        p.flare = flare;
        const Mesh m = makeDimple(DimpleShape::Circle, p);
        expectWellFormed(m, "collar");
        EXPECT_EQ(wrongWayTriangles(m.positions, m.normals, m.indices), 0);
        EXPECT_NEAR(m.boundsMin.z, -p.skirt, 1e-5f);
        // One point per rim step of the circle, a single ring without repeats along seams.
        ASSERT_EQ(m.footprint.size(), 72u);
        // The default circle has a radius of 0.5, so a flare of 0.06 puts its foot at 0.56.
        for (glm::vec2 q : m.footprint) EXPECT_NEAR(glm::length(q), 0.5f + flare, 2e-3f);
        for (std::size_t i = 0; i < m.positions.size(); ++i) {
            if (m.positions[i].z >= 0.0f) continue;
            // The wall never bulges past its foot on the way down, so the footprint covers the
            // whole collar.
            EXPECT_LE(glm::length(glm::vec2(m.positions[i])), 0.5f + flare + 2e-3f);
            // A normal with z = 0.03 is tilted up by about 1.7 degrees, the least lean accepted
            // for a collar vertex.
            EXPECT_GT(m.normals[i].z, 0.03f) << "a collar vertex at z " << m.positions[i].z << " faces sideways";
        }
    }
    // The comparison below covers the order of the points as well as their values, so the
    // footprint must list the rim as the mesh does.
    const Mesh bare = makeDimple(DimpleShape::Star);
    EXPECT_EQ(bare.footprint, rimPoints(bare)) << "without a collar it stands on its rim";

    RoundedBoardParams b;
    // The bevel takes 0.2 off each side, so a board of 6 by 9 stands on a flat face of 5.6 by 8.6.
    b.bevel = 0.2f;
    const Mesh board = makeRoundedBoard(b);
    ASSERT_GE(board.footprint.size(), 4u);
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (glm::vec2 q : board.footprint) {
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    EXPECT_NEAR(hi.x - lo.x, b.width - 2 * b.bevel, 1e-4f);
    EXPECT_NEAR(hi.y - lo.y, b.height - 2 * b.bevel, 1e-4f);
}

TEST(ProceduralMesh, DimpleRimLipStaysFlatWhenPressed) {
    DimpleParams p;
    // The lip widens the star on both sides, so the whole width grows by about 2 * 0.1 = 0.2.
    p.rimWidth = 0.1f;
    const Mesh m = makeDimple(DimpleShape::Star, p);
    const Mesh bare = makeDimple(DimpleShape::Star);
    EXPECT_NEAR(m.boundsMax.x - m.boundsMin.x, (bare.boundsMax.x - bare.boundsMin.x) + 0.2f, 0.03f);
    // The lip adds a second ring at z = 0; the press moves neither.
    EXPECT_EQ(rimPoints(m).size(), 2 * rimPoints(bare).size());
    const Blended down = blend(m, 100.0f);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        // Picks the rim and the lip by an exact z of 0. They must then stay exactly where they
        // were, which asks for deltas of zero and not just small ones.
        if (m.positions[i].z == 0.0f) {
            EXPECT_EQ(down.pos[i], m.positions[i]);
        }
    }
}

TEST(ProceduralMesh, ShapeNamesParse) {
    // Null stands for a name that must be refused. Matching is case-sensitive, so "Star" is
    // unknown while "star" is not, and "cube" is a second name for the square.
    const std::pair<const char*, std::optional<DimpleShape>> cases[] = {
        {"circle", DimpleShape::Circle}, {"cube", DimpleShape::Square},       {"square", DimpleShape::Square},
        {"oval", DimpleShape::Oval},     {"triangle", DimpleShape::Triangle}, {"star", DimpleShape::Star},
        {"Star", std::nullopt},          {"", std::nullopt},                  {"hexagon", std::nullopt}};
    for (const auto& [name, shape] : cases) EXPECT_EQ(parseDimpleShape(name), shape) << name;
    // The round trip keeps the two functions in step: a shape added with a name that the parser
    // does not know would fail here.
    for (DimpleShape s : kShapes) EXPECT_EQ(parseDimpleShape(dimpleShapeName(s)), s);
}

// =============================================================================================
// Other primitives
// =============================================================================================

TEST(ProceduralMesh, QuadFacesThePlayer) {
    const Mesh q = makeQuad(2.0f, 1.0f);
    expectWellFormed(q, "quad");
    EXPECT_EQ(wrongWayTriangles(q.positions, q.normals, q.indices), 0);
    // The front looks along +z, towards the player, which the winding check above ties to the
    // order of the triangles.
    EXPECT_EQ(q.normals[0], glm::vec3(0, 0, 1));
    EXPECT_FALSE(q.backFacesHidden) << "a quad may be seen from behind";
    // Halves of 2 and 1 are exact in a float, so the size can be compared without a tolerance.
    EXPECT_EQ(q.boundsMax - q.boundsMin, glm::vec3(2, 1, 0));
}

// =============================================================================================
// JSON entry
// =============================================================================================

TEST(ProceduralMesh, JsonBuildsEachGeneratorWithItsKeys) {
    // A spec and the size of the box it should fill. An extent of 0 means that the axis is not
    // checked, as for the star's height, which has no simple number.
    struct Case {
        const char* spec;
        glm::vec3 extent;
    };
    const Case cases[] = {
        {R"({"gen":"dimple","shape":"star","size":1.0,"height":0.25})", {1.0f, 0.0f, 0.25f}},
        {R"({"gen":"dimple","shape":"oval","size":2})", {2.0f, 2.0f / 1.4f, 0.25f}},
        {R"({"gen":"roundedBoard","width":6,"height":9,"thickness":0.5,"radius":1.2})", {6, 9, 0.5f}},
        {R"({"gen":"outlineSlab","outline":"flame","scale":4,"thickness":0.5})", {0.0f, 4.0f, 0.5f}},
        {R"({"gen":"outlineSlab","outline":"circle","scale":[2,3],"thickness":0.2,"bevel":0.05})", {2, 3, 0.2f}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[2,0],[2,1],[0,1]],"thickness":0.1,"bevel":0})", {2, 1, 0.1f}},
        {R"({"gen":"sphere","radius":0.5})", {1, 1, 1}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"star","size":1.5,"at":[1,2],"angle":10},{"outline":[[-1,-1],[0,-1],[0,0]]}]})",
         {6, 9, 0.5f}},
        {R"({"gen":"box","size":[1,2,3]})", {1, 2, 3}},
        {R"({"gen":"box","size":2})", {2, 2, 2}},
        {R"({"gen":"cylinder","radius":0.4,"height":0.2,"bevel":0.05})", {0.8f, 0.8f, 0.2f}},
        {R"({"gen":"quad","width":3,"height":2})", {3, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spec);
        std::string error;
        // The outlines are passed in so that names such as "flame" resolve. On failure the result
        // is null and the error holds the reason; on success the error stays empty.
        const MeshPtr m = makeMesh(json::parse(c.spec), error, &boardOutlines());
        ASSERT_TRUE(m) << error;
        EXPECT_TRUE(error.empty());
        const glm::vec3 ext = m->boundsMax - m->boundsMin;
        for (int a = 0; a < 3; ++a) {
            if (c.extent[a] > 0.0f) {
                // The tolerance grows with the size but never falls below 2e-3: an extent of 9
                // allows 0.018 and one of 0.25 allows 0.002.
                EXPECT_NEAR(ext[a], c.extent[a], 2e-3f * std::max(1.0f, c.extent[a])) << "axis " << a;
            }
        }
    }
    std::string error;
    // No outlines are passed here, as a dimple does not look any up. The "name" key sets the
    // mesh's own name and leaves the blend shape's name alone.
    const MeshPtr named = makeMesh(json{{"gen", "dimple"}, {"name", "starDimple"}}, error);
    ASSERT_TRUE(named) << error;
    EXPECT_EQ(named->name, "starDimple");
    EXPECT_EQ(named->blendShapes.at(0).name, "pressed");
}

TEST(ProceduralMesh, JsonErrorsNameTheKey) {
    // Each spec comes with pieces of text that must all appear in its error: the key in quotes and
    // usually the bad value or the limit. The rest of the wording is free. For faults inside a
    // hole the error names "holes" and the item's position as well, counted from 0.
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {R"([1,2])", {"object"}},
        {R"({})", {"\"gen\"", "missing"}},
        {R"({"gen":3})", {"\"gen\"", "string"}},
        {R"({"gen":"teapot"})", {"\"gen\"", "teapot", "dimple"}},
        {R"({"gen":"dimple","shape":"heart"})", {"\"shape\"", "heart"}},
        {R"({"gen":"dimple","shape":7})", {"\"shape\"", "string"}},
        {R"({"gen":"dimple","size":-1})", {"\"size\"", "-1"}},
        {R"({"gen":"dimple","size":"big"})", {"\"size\"", "number"}},
        {R"({"gen":"dimple","rings":2.5})", {"\"rings\"", "whole"}},
        {R"({"gen":"dimple","skirt":0.2,"flare":-0.1})", {"\"flare\"", "-0.1"}},
        {R"({"gen":"dimple","points":100000})", {"\"points\"", "100000"}},
        {R"({"gen":"roundedBoard","radius":10})", {"\"radius\"", "10"}},
        {R"({"gen":"roundedBoard","bevel":0.3})", {"\"bevel\"", "0.3"}},
        {R"({"gen":"outlineSlab"})", {"\"outline\"", "missing"}},
        {R"({"gen":"outlineSlab","outline":"cloud"})", {"\"outline\"", "cloud"}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[1,1],[1,0],[0,1]]})", {"\"outline\"", "crosses"}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[2,0],[2,2],[1,-1],[0,2]]})", {"\"outline\"", "point 0", "point 2"}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[1,0],[2,0]]})", {"\"outline\"", "area"}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[1,0]]})", {"\"outline\"", "3"}},
        {R"({"gen":"outlineSlab","outline":[[0,0],[1,0],[1,"a"]]})", {"\"outline\"", "point 2"}},
        {R"({"gen":"outlineSlab","outline":"flam"})", {"\"outline\"", "\"flam\"", "known: circle, flame, foot, turtle"}},
        {R"({"gen":"outlineSlab","outline":"flame","scale":[1,0]})", {"\"scale\""}},
        {R"({"gen":"outlineSlab","outline":"flame","scale":4,"bevel":0.24})", {"\"bevel\"", "too large"}},
        {R"({"gen":"roundedBoard","holes":{"shape":"star"}})", {"\"holes\"", "list"}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"star","at":[0,0]},{"shape":"circle","at":[0.3,0]}]})",
         {"\"holes\"", "item 1", "overlaps hole 0"}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"star","at":[2.9,0]}]})", {"\"holes\"", "item 0", "flat part"}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"blob"}]})", {"\"holes\"", "item 0", "blob"}},
        {R"({"gen":"roundedBoard","holes":[{"size":1}]})", {"\"holes\"", "item 0", "\"shape\""}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"oval","size":-2}]})", {"\"holes\"", "\"size\"", "-2"}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"oval","at":[1]}]})", {"\"holes\"", "\"at\""}},
        {R"({"gen":"roundedBoard","holes":[{"shape":"oval","pos":[1,1]}]})", {"\"holes\"", "\"pos\""}},
        {R"({"gen":"outlineSlab","outline":"turtle","scale":4,"holes":[{"outline":[[0,0],[1,0]]}]})",
         {"\"holes\"", "item 0", "\"outline\"", "3"}},
        {R"({"gen":"box","size":[1,2]})", {"\"size\""}},
        {R"({"gen":"box","size":[1,-2,1]})", {"\"size\"", "> 0"}},
        {R"({"gen":"sphere","radius":0.5,"segmnts":16})", {"\"segmnts\"", "segments"}},
        {R"({"gen":"cylinder","height":0})", {"\"height\"", "0"}},
        {R"({"gen":"quad","name":5})", {"\"name\""}},
    };
    for (const auto& [spec, needles] : cases) {
        // A new string for each spec, so that text from the previous one cannot satisfy this one's
        // needles.
        std::string error;
        EXPECT_FALSE(makeMesh(json::parse(spec), error, &boardOutlines())) << spec;
        for (const char* needle : needles) EXPECT_NE(error.find(needle), std::string::npos) << spec << " -> " << error;
    }
}

// =============================================================================================
// Sounds
// =============================================================================================

namespace {

// Zero crossings per second / 2: the frequency of a clean tone.
double zcrHz(const std::vector<float>& s, double t0, double t1) {
    // A tone crosses zero twice per cycle. At 700 Hz a window of 0.03 s sees about 42 crossings,
    // and 42 / 2 / 0.03 = 700. The end is clipped to the clip's length, but the window must start
    // before that end, since the span is divided by.
    const auto a = static_cast<std::size_t>(t0 * AudioClip::kSampleRate);
    const auto b = std::min(s.size(), static_cast<std::size_t>(t1 * AudioClip::kSampleRate));
    int z = 0;
    for (std::size_t i = a + 1; i < b; ++i)
        if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++z;
    return z / 2.0 / (static_cast<double>(b - a) / AudioClip::kSampleRate);
}

// Root mean square, the level over a window. The end is clipped to the clip's length, and a window
// that is empty or starts past the end gives 0, so callers may pass a generous t1.
double rms(const std::vector<float>& s, double t0, double t1) {
    const auto a = static_cast<std::size_t>(t0 * AudioClip::kSampleRate);
    const auto b = std::min(s.size(), static_cast<std::size_t>(t1 * AudioClip::kSampleRate));
    double e = 0;
    for (std::size_t i = a; i < b; ++i) e += static_cast<double>(s[i]) * s[i];
    return b > a ? std::sqrt(e / static_cast<double>(b - a)) : 0.0;
}

// The largest swing in either direction; a clip without samples gives 0.
float peak(const AudioClip& c) {
    float p = 0.0f;
    for (float v : c.samples) p = std::max(p, std::fabs(v));
    return p;
}

}  // namespace

TEST(Synth, EachShapesPopDropsInPitchDecaysAndKeepsHeadroom) {
    std::vector<double> settled;
    for (DimpleShape shape : kShapes) {
        SCOPED_TRACE(dimpleShapeName(shape));
        // The parameters are kept because the settled pitch is compared with the one asked for.
        const PopParams p = popParamsForShape(shape);
        const AudioClip c = synthPop(p);
        const double len = c.lengthSeconds();
        EXPECT_GE(len, 0.06);
        EXPECT_LE(len, 0.3);
        EXPECT_LE(peak(c), kSynthMaxPeak);
        // A floor next to the ceiling: a silent or very faint clip would satisfy the headroom
        // check alone.
        EXPECT_GT(peak(c), 0.2f);
        // The early window leaves out the first 3 ms, where the click's noise would add crossings.
        // The late one starts at 30 ms, when the drop in pitch should be over.
        const double early = zcrHz(c.samples, 0.003, 0.010), late = zcrHz(c.samples, 0.030, 0.060);
        EXPECT_GT(early, 1.3 * late) << "the pitch should fall towards an octave below the start";
        // The pitch parameter is the note the pop settles on, not the one it starts from.
        EXPECT_NEAR(late, p.pitch, 0.08 * p.pitch);
        // The last fifth must hold less than 2% of the level of the first 20 ms.
        EXPECT_LT(rms(c.samples, 0.8 * len, len), 0.02 * rms(c.samples, 0.0, 0.02));
        // A last sample away from zero would be heard as a tick when playback stops.
        EXPECT_LT(std::fabs(c.samples.back()), 1e-3f);
        settled.push_back(late);
    }
    // Bigger dimples are lower: oval < square < circle < triangle < star.
    EXPECT_LT(settled[2], settled[1]);
    EXPECT_LT(settled[1], settled[0]);
    EXPECT_LT(settled[0], settled[3]);
    EXPECT_LT(settled[3], settled[4]);
}

TEST(Synth, PopStartsWithAClickAndBodyMakesItLonger) {
    PopParams thin;
    thin.body = 0.0f;
    // Copied from the thin one, so the two differ in body alone and the longer sound must come
    // from it.
    PopParams full = thin;
    full.body = 1.0f;
    const AudioClip a = synthPop(thin), b = synthPop(full);
    EXPECT_GT(b.lengthSeconds(), a.lengthSeconds());
    // Sample-to-sample change relative to level: about 2*pi*f/rate for a tone, far more for the
    // click's noise. The tone alone, an octave up at the start, would give about twice the later value.
    auto roughness = [&](double t0, double t1) {
        const auto i0 = static_cast<std::size_t>(t0 * AudioClip::kSampleRate);
        const auto i1 = static_cast<std::size_t>(t1 * AudioClip::kSampleRate);
        double e = 0, d = 0;
        // Starts one past the window's first sample because each step looks back at its
        // predecessor. The window is not clipped here, so the clip has to last as long as the
        // latest time asked for.
        for (std::size_t i = i0 + 1; i < i1; ++i) {
            e += static_cast<double>(a.samples[i]) * a.samples[i];
            d += static_cast<double>(a.samples[i] - a.samples[i - 1]) * (a.samples[i] - a.samples[i - 1]);
        }
        // Dividing by the energy takes the loudness out, so the loud start and the fading tail can
        // be compared.
        return std::sqrt(d / e);
    };
    EXPECT_GT(roughness(0.0, 0.0015), 3.0 * roughness(0.02, 0.03));
}

TEST(Synth, WhooshSweepsUpThenDownWithSoftEnds) {
    WhooshParams p;
    // Set here because the windows below rely on it: 0.3 to 0.5 s lies around the middle of 0.9 s.
    p.duration = 0.9f;
    const AudioClip c = synthWhoosh(p);
    EXPECT_NEAR(c.lengthSeconds(), 0.9, 1e-3);
    EXPECT_LE(peak(c), kSynthMaxPeak);
    const double d = c.lengthSeconds();
    // Splits the clip into thirds of 0.3 s. With the sweep peaking in the middle, that third must
    // cross zero at least half as often again as either neighbour.
    const double first = zcrHz(c.samples, 0.0, d / 3), mid = zcrHz(c.samples, d / 3, 2 * d / 3),
                 last = zcrHz(c.samples, 2 * d / 3, d);
    EXPECT_GT(mid, 1.5 * first);
    EXPECT_GT(mid, 1.5 * last);
    const double body = rms(c.samples, 0.3, 0.5);
    // The first and the last 10 ms must stay under 5% of the body's level, so the sound neither
    // starts nor stops with a tick.
    EXPECT_LT(rms(c.samples, 0.0, 0.01), 0.05 * body);
    EXPECT_LT(rms(c.samples, d - 0.01, d), 0.05 * body);
}

TEST(Synth, ClickIsShortAndDry) {
    const AudioClip c = synthClick({});
    EXPECT_LT(c.lengthSeconds(), 0.05);
    EXPECT_LE(peak(c), kSynthMaxPeak);
    // The end of 1.0 s lies far past the clip and is cut back to its length. A click shorter than
    // 10 ms has nothing in this window, which counts as 0 and passes.
    EXPECT_LT(rms(c.samples, 0.010, 1.0), 0.05 * rms(c.samples, 0.0, 0.003));
}

TEST(Synth, WaterLoopJoinsWithoutAJump) {
    // The noise differs from seed to seed, so a join that is smooth for one might be luck.
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        WaterParams p;
        p.seed = seed;
        const AudioClip c = synthWaterLoop(p);
        ASSERT_TRUE(c.loopable);
        EXPECT_NEAR(c.lengthSeconds(), p.duration, 1e-3);
        EXPECT_LE(peak(c), kSynthMaxPeak);
        const std::vector<float>& s = c.samples;
        double step = 0;
        // Measures the usual change from one sample to the next, as a root mean square over the
        // whole clip.
        for (std::size_t i = 1; i < s.size(); ++i) step += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
        step = std::sqrt(step / static_cast<double>(s.size() - 1));
        // In a loop the last sample is followed by the first, so the seam is one more step. With a
        // usual step of 0.01 the two ends may differ by less than 0.04; a bigger jump would click
        // at each turn.
        EXPECT_LT(std::fabs(s.front() - s.back()), 4.0 * step) << "seed " << seed;
        // The seam's loudness matches too: no dip or swell where the crossfade sits.
        EXPECT_NEAR(rms(s, 0.0, 0.25), rms(s, p.duration - 0.25, p.duration), 0.6 * rms(s, 0.0, p.duration));
        // Filtered, not hiss: far fewer crossings than white noise (~24 kHz here).
        EXPECT_LT(zcrHz(s, 0.0, p.duration), 3000.0);
    }
}

TEST(Synth, SameSpecGivesSameSamples) {
    std::string error;
    const json specs[] = {json{{"synth", "pop"}, {"shape", "star"}}, json{{"synth", "whoosh"}},
                          json{{"synth", "click"}}, json{{"synth", "water"}, {"duration", 1}}};
    for (const json& spec : specs) {
        // Two separate builds are compared sample by sample and exactly, so a clip may not depend
        // on what was built before it.
        const AudioClipPtr a = makeClip(spec, error), b = makeClip(spec, error);
        ASSERT_TRUE(a && b) << error;
        EXPECT_EQ(a->samples, b->samples) << spec.dump();
        json other = spec;
        // Adds the seed to a copy, which leaves the rest of the spec the same; a difference in the
        // samples then comes from the seed.
        other["seed"] = 99;
        const AudioClipPtr c = makeClip(other, error);
        ASSERT_TRUE(c) << error;
        EXPECT_NE(a->samples, c->samples) << "the seed should matter: " << spec.dump();
    }
}

TEST(Synth, JsonBuildsClipsWithItsKeys) {
    std::string error;
    const AudioClipPtr star = makeClip(json::parse(R"({"synth":"pop","shape":"star"})"), error);
    ASSERT_TRUE(star) << error;
    // Without a "name" key the clip is named after its kind and shape.
    EXPECT_EQ(star->name, "pop.star");
    // A spec that gives just the shape must lead to the same samples as the direct call with that
    // shape's parameters.
    EXPECT_EQ(star->samples, synthPop(popParamsForShape(DimpleShape::Star)).samples);

    const AudioClipPtr custom = makeClip(json::parse(R"({"synth":"pop","pitch":700,"body":0.4,"decay":0.09})"), error);
    ASSERT_TRUE(custom) << error;
    // Measured in the late window, after the drop, where the pitch has reached the value given.
    EXPECT_NEAR(zcrHz(custom->samples, 0.03, 0.06), 700.0, 50.0);

    const AudioClipPtr whoosh = makeClip(json::parse(R"({"synth":"whoosh","duration":0.5,"name":"flip"})"), error);
    ASSERT_TRUE(whoosh) << error;
    EXPECT_NEAR(whoosh->lengthSeconds(), 0.5, 1e-3);
    EXPECT_EQ(whoosh->name, "flip");

    const AudioClipPtr water = makeClip(json::parse(R"({"synth":"water"})"), error);
    ASSERT_TRUE(water) << error;
    EXPECT_TRUE(water->loopable);
    const AudioClipPtr click = makeClip(json::parse(R"({"synth":"click","level":0.2})"), error);
    ASSERT_TRUE(click) << error;
    // The level is the peak itself, so the finished sound is scaled to reach 0.2 whatever its raw
    // strength.
    EXPECT_NEAR(peak(*click), 0.2f, 1e-4f);
}

TEST(Synth, JsonErrorsNameTheKey) {
    // As with the meshes, the needles are the parts an author needs: the key, the bad value and
    // the way out. A level of 0.9 must be answered with the limit of 0.5, an upper sweep limit
    // below the lower one must mention both, and the unknown key "volume" must bring up "level".
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {R"("pop")", {"object"}},
        {R"({})", {"\"synth\"", "missing"}},
        {R"({"synth":"boom"})", {"\"synth\"", "boom", "pop"}},
        {R"({"synth":"pop","shape":"hexagon"})", {"\"shape\"", "hexagon"}},
        {R"({"synth":"pop","pitch":-5})", {"\"pitch\"", "-5"}},
        {R"({"synth":"pop","body":2})", {"\"body\"", "2"}},
        {R"({"synth":"pop","level":0.9})", {"\"level\"", "0.5"}},
        {R"({"synth":"pop","pitch":"high"})", {"\"pitch\"", "number"}},
        {R"({"synth":"whoosh","duration":"long"})", {"\"duration\"", "number"}},
        {R"({"synth":"whoosh","low":3000,"high":1000})", {"\"high\"", "low"}},
        {R"({"synth":"water","seed":-1})", {"\"seed\"", "-1"}},
        {R"({"synth":"water","seed":1.5})", {"\"seed\""}},
        {R"({"synth":"click","volume":1})", {"\"volume\"", "level"}},
    };
    for (const auto& [spec, needles] : cases) {
        // Fresh for each spec, so an error left over from the one before cannot match.
        std::string error;
        EXPECT_FALSE(makeClip(json::parse(spec), error)) << spec;
        for (const char* needle : needles) EXPECT_NE(error.find(needle), std::string::npos) << spec << " -> " << error;
    }
}
