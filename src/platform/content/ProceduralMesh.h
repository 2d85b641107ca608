// Procedural meshes for the toys: boards, pop-it dimples with their pressed form, and simple
// primitives. Pure functions of their parameters; the same input always gives the same mesh.
//
// Conventions: world units; a board lies in the XY plane with its front face towards +Z (the
// player looks from +Z towards -Z), y up. Outlines are 2D, counter-clockwise seen from +Z.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "platform/content/Generate.h"
#include "quibbet/Mesh.h"

namespace qb {

// ---------------------------------------------------------------------------------------------
// Outlines
// ---------------------------------------------------------------------------------------------

/// A closed 2D polygon, counter-clockwise, without a repeated closing point.
using Polygon = std::vector<glm::vec2>;

Polygon outlineCircle(float radius, int segments = 64);
/// A width x height rectangle centred on the origin with quarter-circle corners of `radius`
/// (clamped to half the shorter side), `cornerSegments` chords per corner.
Polygon outlineRoundedRect(float width, float height, float radius, int cornerSegments = 8);
/// Twice the signed area: positive for counter-clockwise outlines.
float outlineSignedArea2(const Polygon& outline);

// ---------------------------------------------------------------------------------------------
// Boards
// ---------------------------------------------------------------------------------------------

struct RoundedBoardParams {
    float width = 6.0f;
    float height = 9.0f;
    float thickness = 0.5f;
    float radius = 1.2f;          // corner radius of the outline
    float bevel = 0.2f;           // roundness of the edges; at thickness/2 the rim is a half-round
    int cornerSegments = 10;      // chords per corner
    int bevelSegments = 6;        // chords per quarter of the edge round
    std::vector<Polygon> holes;   // through-holes for dimples, see makeOutlineSlab
};

/// A thick rounded slab centred on the origin: flat front face at z = +thickness/2, back face at
/// z = -thickness/2, both usable, soft rounded edges. Closed and watertight.
Mesh makeRoundedBoard(const RoundedBoardParams& params);

/// A slab with the given outline, faces at z = +-thickness/2 and rounded edges of `bevel`
/// (0 gives hard edges). The bevel is reduced where the outline's tightest convex bend or
/// narrowest neck cannot take it (see maxSlabBevel). An outline that is not a simple polygon of
/// at least 3 points gives an empty mesh.
///
/// `holes` (in the slab's own units) are cut straight through with hard edges: a pressed dimple
/// sinks below the face it sits on, so a board that shows it pushed in needs a hole under it,
/// the dimple's own outline placed where the dimple is (see placeOutline). The dimples of the
/// front and the back face share the hole. Holes that are not simple, leave the flat part of
/// the faces or overlap another hole are left out (slabHoleProblem says why).
Mesh makeOutlineSlab(const Polygon& outline, float thickness, float bevel, int bevelSegments = 6,
                     const std::vector<Polygon>& holes = {});

/// Why `hole` cannot be cut into a slab of `outline` with `bevel` next to the holes before it
/// (`earlier`), or an empty string when it can.
std::string slabHoleProblem(const Polygon& outline, float bevel, const std::vector<Polygon>& earlier,
                            const Polygon& hole);

/// The outline turned by `degrees` (counter-clockwise) about the origin, then moved to `at`.
Polygon placeOutline(Polygon outline, glm::vec2 at, float degrees = 0.0f);

/// The largest edge round the outline takes without its inset folding over (0 when none).
float maxSlabBevel(const Polygon& outline);

// ---------------------------------------------------------------------------------------------
// Dimples
// ---------------------------------------------------------------------------------------------

enum class DimpleShape { Circle, Square, Oval, Triangle, Star };

/// "circle", "cube" (also "square"), "oval", "triangle", "star".
std::optional<DimpleShape> parseDimpleShape(std::string_view name);
/// The scene name of the shape: "circle", "cube", "oval", "triangle", "star".
const char* dimpleShapeName(DimpleShape shape);

struct DimpleParams {
    float size = 1.0f;         // the outline's longer side fits this
    float height = 0.25f;      // dome height above the rim
    float pressedDepth = 0.6f; // how far the pressed form sinks, as a fraction of height
    float rimWidth = 0.0f;     // optional flat lip around the dome at z = 0
    /// Optional collar: a wall from the rim down to z = -skirt that flares into the surface it
    /// stands on. Raise the dimple by `skirt` above a board so the pressed form (which sinks
    /// below the rim) stays in sight instead of vanishing into the board. The press leaves the
    /// collar where it is.
    float skirt = 0.0f;
    /// How far the collar's foot reaches out beyond the rim; negative: half the skirt. Boards
    /// with close neighbours or a near rim take a narrower foot.
    float flare = -1.0f;
    int outlinePoints = 72;
    int rings = 10;
};

/// The shape's rim outline, fitted so its longer side is `size`, centred on the origin.
Polygon dimpleOutline(DimpleShape shape, float size, int points = 72);

/// A pop-it bubble: rim at z = 0, dome rising to `height` at the shape's centroid, smooth
/// normals. blendShapes[0] ("pressed") inverts the dome to about -height*pressedDepth, with the
/// matching normal deltas, so weight 100 reads as pushed in. Its `footprint` is the collar's
/// foot (the rim, without a collar).
Mesh makeDimple(DimpleShape shape, const DimpleParams& params = {});

// ---------------------------------------------------------------------------------------------
// Primitives
// ---------------------------------------------------------------------------------------------

/// UV sphere centred on the origin, poles on the y axis; `segments` around, segments/2 from pole
/// to pole.
Mesh makeSphere(float radius, int segments = 32);
/// Axis-aligned box centred on the origin, hard edges.
Mesh makeBox(const glm::vec3& size);
/// A width x height quad in the XY plane facing +Z, centred on the origin.
Mesh makeQuad(float width, float height);
/// A cylinder along the z axis (like a button standing on a board), caps at z = +-height/2,
/// with an optional rounded edge of `bevel`.
Mesh makeCylinder(float radius, float height, int segments = 48, float bevel = 0.0f);

// ---------------------------------------------------------------------------------------------
// From content
// ---------------------------------------------------------------------------------------------

/// Builds a mesh from a JSON description, "gen" choosing the generator:
///   {"gen":"dimple", "shape":"star", "size":1, "height":0.25, "pressed":0.6, "rim":0,
///    "skirt":0, "flare":skirt/2, "points":72, "rings":10}
///   {"gen":"roundedBoard", "width":6, "height":9, "thickness":0.5, "radius":1.2, "bevel":0.2,
///    "segments":10, "bevelSegments":6, "holes":[...]}
///   {"gen":"outlineSlab", "outline":"circle"|NAME|[[x,y],...] (NAME: one of `outlines`),
///    "scale":4 or [sx,sy], "thickness":0.5, "bevel":0.4*thickness or what fits,
///    "bevelSegments":6, "points":160, "holes":[...]}
///     a hole: {"shape":"star", "size":1, "at":[x,y], "angle":0, "points":72} (a dimple's
///     footprint, matching {"gen":"dimple"} with the same shape, size and points) or
///     {"outline":[[x,y],...]}; in board units, after "scale"
///   {"gen":"sphere", "radius":0.5, "segments":32}
///   {"gen":"box", "size":[1,1,1] or 1}
///   {"gen":"cylinder", "radius":0.5, "height":0.3, "segments":48, "bevel":0}
///   {"gen":"quad", "width":1, "height":1}
///   {"gen":"petal", ...}, {"gen":"ripple", ...}: meshes with an animated form, BlendMeshes.h
/// Every key but "gen" is optional; "name" names the mesh. On bad input (unknown generator or
/// key, wrong type, number out of range) returns an empty pointer and sets `error` to a message
/// naming the key and the reason.
/// `outlines` names board outlines (content/outlines.json: name -> [[x, y], ...]).
MeshPtr makeMesh(const nlohmann::json& spec, std::string& error, const nlohmann::json* outlines = nullptr);

}  // namespace qb
