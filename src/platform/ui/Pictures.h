// Procedural pictures for UI images (Image::picture), drawn from simple shapes at the exact pixel
// size they show at, so they stay sharp on every screen.
//
//   ""  or "rect"   a plain rectangle (the tint gives its colour)
//   "roundrect"     a rectangle with rounded corners (radius 30% of the short side, at most 60
//                   canvas units)
//   "pill"          a rectangle with fully round ends
//   "circle"        a disc filling the short side
//   "ring"          a circle's outline, for selection markers
//   "chip"          a colour swatch: a disc with a soft highlight and a darker edge
//   "coin"          a gold coin with a star
//   "icon:NAME"     a round white button with the glyph NAME on it in the UI's ink colour
//   "glyph:NAME"    the glyph NAME alone, in white (tint it)
// Glyph names: home, camera, eye, eye-off, back, next, lock, play, video, close, check, plus,
// star, coin.
//
// An unknown name draws a plain rectangle (so a typo is visible, not invisible).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qb::pictures {

/// Whether `name` is one of the pictures above.
bool known(const std::string& name);

/// Every picture name, for tests and tools.
std::vector<std::string> allNames();

/// Whether the picture is a plain rectangle, drawn without a texture.
bool isPlain(const std::string& name);

/// Draws the picture into premultiplied RGBA8, `w` x `h` pixels, rows from the top.
/// `unit` is pixels per canvas unit (it sets the corner radius of "roundrect").
void raster(const std::string& name, int w, int h, float unit, std::vector<std::uint8_t>& rgba);

}  // namespace qb::pictures
