// Procedural meshes from content: {"gen": ...} descriptions read with checked parameters and
// built by the generator they name (the makers live in Polygons, Slabs, Dimples, Primitives
// and BlendMeshes).
#include "platform/content/ProceduralMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/content/BlendMeshes.h"
#include "platform/content/MeshTools.h"

namespace qb {

using namespace meshtools;

// JSON entry

namespace {

// "scale": a number or [sx, sy].
bool readScale2(GenParamReader& r, const char* key, glm::vec2& scale) {
    // An absent key is no error: scale keeps the caller's default. One number applies to both
    // axes.
    const nlohmann::json* j = r.find(key);
    if (!j || !r.ok()) return r.ok();
    if (j->is_number()) {
        const double v = j->get<double>();
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // numbers.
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
    // Problems come back as text, with an empty string for success, because each caller puts its
    // own context in front: the outline's name, or the hole's item number.
    if (!j.is_array()) return "must be a list of [x, y] points (got " + std::string(j.type_name()) + ")";
    for (std::size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& p = j[i];
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>())) {
            return "point " + std::to_string(i) + " must be [x, y] (got " + p.dump() + ")";
        }
        out.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    // The checks run on a copy without consecutive repeats or a closing point equal to the first,
    // since zero-length edges would confuse them. The list (0,0), (1,0), (0,0) shrinks to 2 points
    // and is refused. The points in out stay as read.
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
    // The absolute value lets clockwise lists through; only the size of the area matters here.
    if (std::fabs(outlineSignedArea2(given)) < 1e-12f) return "encloses no area";
    return {};
}

bool readOutline(GenParamReader& r, Polygon& out, int points) {
    // Accepts the built-in circle, a name looked up in r.named, or a literal list. The points
    // argument affects the circle alone, as lists bring their own points.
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
            // Radius 0.5 makes the circle 1 unit across, so a later scale of 4 gives a board 4
            // units wide.
            out = outlineCircle(0.5f, points);
            return true;
        }
        // The "comment" entry is treated as a note, not an outline, both here and in the list of
        // known names. contains() must come before the lookup, because [] with a missing key on a
        // const JSON object is undefined behaviour.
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
    // The hole gets a reader of its own, so its keys are checked apart from those of the board.
    // Its error is returned as text for readHoles to report under the item number.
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
    // Tested before the unknown-shape case, so that a missing "shape" gets a hint about what to
    // write instead of a complaint about an empty name.
    if (shapeName.empty()) return "needs \"shape\" (a dimple shape) or \"outline\" (a list of [x, y] points)";
    if (!shape) return "\"shape\" names no shape: \"" + shapeName + "\" (known: circle, cube, oval, triangle, star)";
    float size = 1.0f, angle = 0.0f;
    // Taken from DimpleParams so that a hole without "points" has the same outline as a dimple
    // without it. The default size of 1 matches for the same reason.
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
    // The footprint turns about its own centre before it moves. With "at" [2, 1] and angle 90, the
    // rim point (0.5, 0) becomes (0, 0.5) and then (2, 1.5).
    out = placeOutline(dimpleOutline(*shape, size, points), at, angle);
    return {};
}

// "holes": a list of holes, checked against the face they are cut into.
bool readHoles(GenParamReader& r, const Polygon& outline, float bevel, std::vector<Polygon>& holes) {
    // The outline must already be in its final scale, and bevel must be the one the slab will
    // really get, since holes have to stay on the flat part of the face.
    const nlohmann::json* j = r.find("holes");
    if (!j || !r.ok()) return r.ok();
    if (!j->is_array()) {
        r.fail("holes", "must be a list (got " + std::string(j->type_name()) + ")");
        return false;
    }
    for (std::size_t i = 0; i < j->size(); ++i) {
        Polygon h;
        std::string why = parseHole((*j)[i], h);
        // holes contains just the items accepted so far, so when two overlap, the later one is
        // reported. The new hole is added only after this test; otherwise it would be compared
        // with itself.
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
        // Only forms coarser than the full mesh are useful: a 48-point dimple gets the 36 and 24
        // point forms, and one with 24 points or fewer gets none.
        if (points >= p.outlinePoints) continue;
        DimpleParams coarse = p;
        coarse.outlinePoints = points;
        coarse.rings = std::min(p.rings, rings);
        // The rim's radius in pixels at which its polygon strays kRimError from the true curve.
        const float rimPixels = kRimError / (1.0f - std::cos(kPi / static_cast<float>(points)));
        Mesh::Lod lod;
        // Converts the limit from the rim's radius, half of p.size, to the diameter of the whole
        // mesh. With size 1 and a diameter of 1.5, the 24-point limit of 29.2 becomes about 88
        // pixels.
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
    // The reader's state is tested first, so a "shape" of the wrong type keeps its own message.
    // Once the later check of r.ok() passes, shape is known to hold a value.
    if (r.ok() && !shape) r.fail("shape", "names no shape: \"" + shapeName + "\" (known: circle, cube, oval, triangle, star)");
    DimpleParams p;
    r.number("size", p.size, 0.0f, 1000.0f, true);
    r.number("height", p.height, 0.0f, 1000.0f, true);
    r.number("pressed", p.pressedDepth, 0.0f, 2.0f);
    r.number("rim", p.rimWidth, 0.0f, 1000.0f);
    r.number("skirt", p.skirt, 0.0f, 1000.0f);
    // Has to follow the reading of "skirt", whose value it uses: a skirt of 0.4 gives a flare of
    // 0.2 unless the next line finds the key.
    p.flare = 0.5f * p.skirt;
    r.number("flare", p.flare, 0.0f, 1000.0f);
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
    // Defaults are shrunk to fit a small board, while a given value past the limit is an error.
    // Thickness 0.2 lowers the default bevel from 0.2 to 0.1, and a 1 x 2 board lowers the default
    // radius from 1.2 to 0.5. The three sizes must be read before this.
    p.bevel = std::min(p.bevel, p.thickness * 0.5f);
    p.radius = std::min(p.radius, 0.5f * std::min(p.width, p.height));
    r.number("radius", p.radius, 0.0f, 0.5f * std::min(p.width, p.height));
    r.number("bevel", p.bevel, 0.0f, std::min(p.thickness, std::min(p.width, p.height)) * 0.5f);
    r.integer("segments", p.cornerSegments, 1, 64);
    r.integer("bevelSegments", p.bevelSegments, 1, 32);
    if (!r.ok()) return nullptr;
    // This outline serves only to check the holes; makeRoundedBoard receives the parameters
    // instead. It must be built from the same values, or holes would be judged against a different
    // board.
    const Polygon outline = outlineRoundedRect(p.width, p.height, p.radius, p.cornerSegments);
    if (!readHoles(r, outline, std::min(p.bevel, maxSlabBevel(outline)), p.holes)) return nullptr;
    return std::make_shared<Mesh>(makeRoundedBoard(p));
}

MeshPtr buildOutlineSlab(GenParamReader& r) {
    int points = 160;
    // Read ahead of the outline because a circle is built with this many points straight away.
    r.integer("points", points, 8, 512);
    Polygon outline;
    glm::vec2 scale(1.0f);
    float thickness = 0.5f, bevel = -1.0f;
    int bevelSegments = 6;
    if (!readOutline(r, outline, points)) return nullptr;
    readScale2(r, "scale", scale);
    r.number("thickness", thickness, 0.0f, 10000.0f, true);
    // Only the key's presence matters at this point. Its value is read further down, when the
    // scaled outline and the thickness have set the limit.
    const nlohmann::json* bevelKey = r.find("bevel");
    r.integer("bevelSegments", bevelSegments, 1, 32);
    if (!r.ok()) return nullptr;
    // Scaling comes before the bevel limit and the hole checks, as both are measured in board
    // units.
    for (glm::vec2& p : outline) p *= scale;
    const float safe = std::min(maxSlabBevel(outline), thickness * 0.5f);
    if (bevelKey) {
        r.number("bevel", bevel, 0.0f, thickness * 0.5f);
        // The small margin accepts a bevel that equals the limit apart from float rounding. A
        // bevel given in the content is refused when too large, not reduced, so the author of the
        // content learns of it.
        if (r.ok() && bevel > safe * 1.0001f) {
            r.fail("bevel", "is too large for this outline at this scale (got " + formatNumber(bevel) +
                                ", at most " + formatNumber(safe) + ")");
        }
        if (!r.ok()) return nullptr;
    } else {
        // Without the key the bevel adapts: thickness 0.5 gives 0.2, but an outline that can take
        // only 0.12 gets 0.12.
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
    // An out-of-range count is reported here, whereas makeSphere would clamp it without a word.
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
        // One test of the sum covers all three axes: with every term positive, infinities cannot
        // cancel out, so a single infinite size makes the sum infinite.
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
    // The limit depends on height and radius, so both are read first. Height 0.3 with radius 0.5
    // allows a bevel up to 0.15; radius 0.1 lowers that to 0.1.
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
    // Maps the value of "gen" to its builder. The builders defined above return null only after
    // recording a failure in the reader, which is where the error text comes from; a new one must
    // do the same, or a null mesh would come without a reason.
    static const Generator<MeshPtr> generators[] = {
        {"dimple", buildDimple}, {"roundedBoard", buildRoundedBoard}, {"outlineSlab", buildOutlineSlab},
        {"sphere", buildSphere}, {"box", buildBox},                   {"cylinder", buildCylinder},
        {"quad", buildQuad},     {"petal", buildPetal},               {"ripple", buildRipple}};
    return generate(spec, "mesh", "gen", generators, error, outlines);
}

}  // namespace qb
