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
//   "image:PATH"    a PNG file under the content folder's pictures/ (PATH ends in .png),
//                   decoded once per run, off the frame where it can be
// Glyph names: home, camera, eye, eye-off, back, next, lock, play, video, close, check, plus,
// star, gear, coin.
//
// A scene file's unknown name is an error when the scene is built; a name set in code that is
// unknown draws a plain rectangle (so a typo is visible, not invisible).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qb {

/// A picture name, parsed once when it is set.
class Picture {
public:
    enum class Shape : std::uint8_t { Rect, RoundRect, Pill, Circle, Ring, Chip, Coin, Icon, Glyph, File };
    enum class Glyph : std::uint8_t { None, Home, Camera, Eye, EyeOff, Back, Next, Lock, Play, Video, Close, Check, Plus, Star, Gear, Coin };

    Picture() = default;  // "": a plain rectangle
    Picture(const std::string& name);
    Picture(const char* name) : Picture(std::string(name)) {}
    /// The picture of a known name, else nothing and `why` says what is wrong and what is valid.
    static std::optional<Picture> parse(const std::string& name, std::string* why = nullptr);

    const std::string& name() const { return name_; }
    operator const std::string&() const { return name_; }
    Shape shape() const { return shape_; }
    Glyph glyph() const { return glyph_; }
    bool plain() const { return shape_ == Shape::Rect; }
    /// The file of an "image:" picture, relative to the content folder's pictures/ ("" otherwise).
    std::string file() const { return shape_ == Shape::File ? name_.substr(6) : std::string(); }

    friend bool operator==(const Picture& a, const Picture& b) { return a.name_ == b.name_; }
    friend bool operator==(const Picture& a, const std::string& b) { return a.name_ == b; }
    friend bool operator==(const Picture& a, const char* b) { return a.name_ == b; }

private:
    std::string name_;
    Shape shape_ = Shape::Rect;
    Glyph glyph_ = Glyph::None;
};

namespace pictures {

/// Whether `name` is one of the pictures above.
bool known(const std::string& name);

/// Every picture name, for tests and tools.
std::vector<std::string> allNames();

/// Whether the picture is a plain rectangle, drawn without a texture.
bool isPlain(const Picture& picture);

/// Draws the picture into premultiplied RGBA8, `w` x `h` pixels, rows from the top.
/// `unit` is pixels per canvas unit (it sets the corner radius of "roundrect").
void raster(const Picture& picture, int w, int h, float unit, std::vector<std::uint8_t>& rgba);

}  // namespace pictures
}  // namespace qb
