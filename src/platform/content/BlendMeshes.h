// Procedural meshes whose first blend shape is an animated form rather than a pressed one:
// a flower petal that opens and a rippled disc whose ripples swap crests and troughs.
// Pure functions of their parameters, like ProceduralMesh.h's.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include "platform/content/ProceduralMesh.h"
#include "quibbet/Mesh.h"

namespace qb {

struct PetalParams {
    float length = 1.6f;       // from the base (the origin) to the tip, along +y when open
    float width = 0.8f;        // at its widest
    float cup = 0.12f;         // how far the middle rises above the edges
    float closedAngle = 80.0f; // degrees the tip is curled up towards +z when closed
    int lengthSegments = 14;
    int widthSegments = 8;
};

/// A single-sided petal sheet, curled up closed (weight 0); blendShapes[0] ("open") lays it
/// flat along +y, facing +z (weight 100).
Mesh makePetal(const PetalParams& params = {});

struct RippleParams {
    float radius = 5.0f;
    float waves = 4.0f;      // crests from the centre to the edge
    float amplitude = 0.12f;
    int rings = 48;
    int segments = 72;
};

/// A disc in the XY plane facing +z with concentric ripples that calm towards the centre and
/// the edge; blendShapes[0] ("swapped") turns every crest into a trough, so a weight swinging
/// 0..100..0 makes the water breathe.
Mesh makeRipple(const RippleParams& params = {});

/// The content entries: {"gen":"petal", "length", "width", "cup", "closed", "lengthSegments",
/// "widthSegments"} and {"gen":"ripple", "radius", "waves", "amplitude", "rings", "segments"}.
MeshPtr buildPetal(GenParamReader& r);
MeshPtr buildRipple(GenParamReader& r);

}  // namespace qb
