// Procedural pictures: signed distance functions of simple shapes, composed in layers and
// antialiased by their distance to the edge in pixels.
#include "quibbet/Pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/glm.hpp>

namespace qb {
namespace pictures {

namespace {

using glm::vec2;
using glm::vec3;

// ---------------------------------------------------------------------------------------------
// Distance functions (negative inside; y down)
// ---------------------------------------------------------------------------------------------

float circle(vec2 p, vec2 c, float r) { return glm::length(p - c) - r; }

float roundBox(vec2 p, vec2 c, vec2 half, float r) {
    const vec2 q = glm::abs(p - c) - half + r;
    return glm::length(glm::max(q, vec2(0.0f))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// `h` is the place along a to b nearest to `p`, held to 0..1 so the ends come out round. The two
// points must differ: equal ones would divide by zero.
float capsule(vec2 p, vec2 a, vec2 b, float r) {
    const vec2 pa = p - a, ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - r;
}

// Takes the least squared distance to the edges and leaves the square root for the end. The sign
// starts as outside and flips at each edge that a horizontal ray from `p` crosses, so either
// winding works. `v` must not be empty, and neighbouring points must differ.
float polygon(vec2 p, const std::vector<vec2>& v) {
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        d = std::min(d, glm::dot(b, b));
        // One end of the edge is compared with >= and the other with <, so a ray through a corner
        // shared by two edges doesn't count it twice. All three true is a crossing for an edge
        // running one way, all three false for the other way.
        const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// Ten points, 36 degrees apart, alternate between the two radii. The first lies at -90 degrees,
// (0, -outer), which points up because y runs down.
std::vector<vec2> starPoints(float outer, float inner) {
    std::vector<vec2> v;
    for (int i = 0; i < 10; ++i) {
        const float a = 3.14159265f * (-0.5f + static_cast<float>(i) / 5.0f);
        const float r = i % 2 == 0 ? outer : inner;
        v.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return v;
}

// The smaller distance wins, so a point inside either shape is negative.
float unite(float a, float b) { return std::min(a, b); }
// Negating `b` swaps its inside and outside, which leaves the part of `a` that lies outside `b`.
// The sign is exact, but near corners the value can be less than the true distance.
float cut(float a, float b) { return std::max(a, -b); }

// ---------------------------------------------------------------------------------------------
// Glyphs, in a box from -1 to 1
// ---------------------------------------------------------------------------------------------

using GlyphFn = float (*)(vec2);

// The almond is where two large circles overlap. It is 1.133 - 0.533 = 0.6 high on each side of
// the middle and meets the axis at about x = 1 and -1. A hole of 0.5 with a pupil of 0.3 in it
// leaves a clear ring between them.
float eyeShape(vec2 p) {
    const float almond = std::max(circle(p, {0, 0.533f}, 1.133f), circle(p, {0, -0.533f}, 1.133f));
    return unite(cut(almond, circle(p, {0, 0}, 0.5f)), circle(p, {0, 0}, 0.3f));
}

using G = Picture::Glyph;
// One row ties a glyph's name, its enum value and its drawing together: parse looks up by name and
// raster by value. The row order is also the order in error messages and in allNames.
const struct {
    const char* name;
    G glyph;
    GlyphFn fn;
} kGlyphs[] = {
    {"home", G::Home,
     [](vec2 p) {
         // Subtracting a constant from a distance grows the shape by that much and rounds its
         // outer corners. The other polygon glyphs use this too.
         const float roof = polygon(p, {{-0.86f, -0.05f}, {0.0f, -0.82f}, {0.86f, -0.05f}}) - 0.08f;
         const float body = roundBox(p, {0, 0.4f}, {0.6f, 0.48f}, 0.1f);
         // The door reaches down to 0.6 + 0.34 = 0.94, past the body's lower edge at 0.88, so it
         // is open at the bottom.
         return cut(unite(roof, body), roundBox(p, {0, 0.6f}, {0.17f, 0.34f}, 0.06f));
     }},
    {"camera", G::Camera,
     [](vec2 p) {
         const float body = unite(roundBox(p, {0, 0.12f}, {0.95f, 0.6f}, 0.2f), roundBox(p, {-0.1f, -0.55f}, {0.36f, 0.2f}, 0.08f));
         return unite(cut(body, circle(p, {0, 0.14f}, 0.42f)), circle(p, {0, 0.14f}, 0.25f));
     }},
    {"eye", G::Eye, eyeShape},
    {"eye-off", G::EyeOff,
     [](vec2 p) {
         // The wide stroke is cut out first and the thin one laid in its place, leaving a gap of
         // 0.22 - 0.1 = 0.12 on each side of the slash.
         return unite(cut(eyeShape(p), capsule(p, {-0.85f, -0.85f}, {0.85f, 0.85f}, 0.22f)),
                      capsule(p, {-0.85f, -0.85f}, {0.85f, 0.85f}, 0.1f));
     }},
    {"back", G::Back,
     [](vec2 p) {
         return unite(capsule(p, {-0.68f, 0}, {0.7f, 0}, 0.13f),
                      unite(capsule(p, {-0.68f, 0}, {-0.12f, -0.56f}, 0.13f), capsule(p, {-0.68f, 0}, {-0.12f, 0.56f}, 0.13f)));
     }},
    {"next", G::Next,
     [](vec2 p) {
         // Mirrors the point, so the strokes below, the same as those of "back", come out pointing
         // right.
         p.x = -p.x;
         return unite(capsule(p, {-0.68f, 0}, {0.7f, 0}, 0.13f),
                      unite(capsule(p, {-0.68f, 0}, {-0.12f, -0.56f}, 0.13f), capsule(p, {-0.68f, 0}, {-0.12f, 0.56f}, 0.13f)));
     }},
    {"lock", G::Lock,
     [](vec2 p) {
         const float body = roundBox(p, {0, 0.38f}, {0.66f, 0.52f}, 0.14f);
         // fabs of a circle's distance less 0.12 is a ring, here from radius 0.28 to 0.52. The max
         // with p.y + 0.22 keeps its upper half.
         const float arc = std::max(std::fabs(circle(p, {0, -0.22f}, 0.4f)) - 0.12f, p.y + 0.22f);
         // The legs carry on from the arc's ends at x = 0.4 and -0.4 with the same thickness, and
         // run down into the body, whose top is at -0.14.
         const float legs = unite(capsule(p, {-0.4f, -0.22f}, {-0.4f, 0.0f}, 0.12f), capsule(p, {0.4f, -0.22f}, {0.4f, 0.0f}, 0.12f));
         const float hole = unite(circle(p, {0, 0.3f}, 0.14f), roundBox(p, {0, 0.5f}, {0.06f, 0.18f}, 0.03f));
         return cut(unite(body, unite(arc, legs)), hole);
     }},
    {"play", G::Play, [](vec2 p) { return polygon(p, {{-0.42f, -0.68f}, {0.72f, 0.0f}, {-0.42f, 0.68f}}) - 0.1f; }},
    {"video", G::Video,
     [](vec2 p) {
         return unite(roundBox(p, {-0.24f, 0}, {0.6f, 0.5f}, 0.14f),
                      polygon(p, {{0.3f, 0.0f}, {0.9f, -0.42f}, {0.9f, 0.42f}}) - 0.06f);
     }},
    {"close", G::Close,
     [](vec2 p) {
         return unite(capsule(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.14f), capsule(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.14f));
     }},
    {"check", G::Check,
     [](vec2 p) {
         return unite(capsule(p, {-0.68f, 0.05f}, {-0.22f, 0.52f}, 0.14f), capsule(p, {-0.22f, 0.52f}, {0.72f, -0.52f}, 0.14f));
     }},
    {"plus", G::Plus,
     [](vec2 p) { return unite(capsule(p, {-0.7f, 0}, {0.7f, 0}, 0.14f), capsule(p, {0, -0.7f}, {0, 0.7f}, 0.14f)); }},
    {"star", G::Star, [](vec2 p) { return polygon(p, starPoints(0.95f, 0.45f)) - 0.04f; }},
    {"gear", G::Gear,
     [](vec2 p) {
         // Eight flat-topped teeth on a wheel with a hole.
         const float tooth = std::clamp(std::cos(8.0f * std::atan2(p.y, p.x)) * 2.5f, -1.0f, 1.0f) * 0.5f + 0.5f;
         // The rim lies at 0.6 between the teeth and 0.84 on them. The distance is taken along the
         // radius, so beside a tooth's slope it is more than the true one.
         return cut(glm::length(p) - (0.6f + 0.24f * tooth), circle(p, {0, 0}, 0.27f));
     }},
    {"coin", G::Coin,
     [](vec2 p) { return unite(std::fabs(circle(p, {0, 0}, 0.78f)) - 0.13f, polygon(p, starPoints(0.45f, 0.21f)) - 0.02f); }},
};

// Null for a value without a row; the callers test for it before drawing.
GlyphFn glyphFn(G glyph) {
    for (const auto& g : kGlyphs)
        if (glyph == g.glyph) return g.fn;
    return nullptr;
}

std::optional<G> findGlyph(const std::string& name) {
    for (const auto& g : kGlyphs)
        if (name == g.name) return g.glyph;
    return std::nullopt;
}

using S = Picture::Shape;
// Names that are matched whole. The prefixed kinds are left to parse, which tries this table
// first.
const struct {
    const char* name;
    S shape;
} kShapes[] = {{"", S::Rect},       {"rect", S::Rect}, {"roundrect", S::RoundRect}, {"pill", S::Pill},
               {"circle", S::Circle}, {"ring", S::Ring}, {"chip", S::Chip},           {"coin", S::Coin}};

std::string glyphNames() {
    std::string out;
    for (const auto& g : kGlyphs) out += (out.empty() ? "" : ", ") + std::string(g.name);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Canvas: premultiplied layers
// ---------------------------------------------------------------------------------------------

struct Canvas {
    int w, h;
    // Four floats a pixel, row by row from the top; all zero is transparent.
    std::vector<float> px;  // premultiplied rgba

    // Widening the first factor makes the whole product a size_t, so a large picture does not
    // overflow int.
    Canvas(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_ * 4, 0.0f) {}

    // Lays a colour over every pixel by its coverage; `dist` gives the distance in pixels.
    template <class D, class C>
    void layer(D dist, C colour) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Distances are taken at the pixel's centre, not its corner.
                const vec2 p(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // The edge is spread over one pixel: a distance of 0 gives half coverage, 0.2
                // gives 0.3, and from half a pixel inwards the pixel is full.
                const float cov = std::clamp(0.5f - dist(p), 0.0f, 1.0f);
                if (cov <= 0.0f) continue;
                const glm::vec4 c = colour(p);
                const float a = c.a * cov;
                float* o = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                // `colour` returns straight alpha and is multiplied here, while what lies below is
                // already premultiplied. Half-covered white over opaque black gives 1 * 0.5 + 0 *
                // 0.5 = 0.5.
                for (int k = 0; k < 3; ++k) o[k] = c[k] * a + o[k] * (1.0f - a);
                o[3] = a + o[3] * (1.0f - a);
            }
    }

    // Resizes `out` to four bytes a pixel and overwrites it. Values are rounded, not cut off: 0.5
    // becomes 128.
    void store(std::vector<std::uint8_t>& out) const {
        out.resize(px.size());
        for (std::size_t i = 0; i < px.size(); ++i)
            out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(px[i], 0.0f, 1.0f) * 255.0f));
    }
};

// Takes red from the high byte: 0xe0931a is 224, 147 and 26, each over 255. Alpha stays straight,
// as layer expects.
glm::vec4 hex(unsigned rgb, float a = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f, a};
}

constexpr unsigned kInk = 0x5b45a0;  // the UI's ink colour: deep lilac

// Round pictures live in units where the short side spans -1..1.
struct Frame {
    vec2 centre;
    float radius;  // pixels per unit
    // In a picture of 200 by 100 pixels the centre is (100, 50) and the radius 50, so x = 150 maps
    // to 1 and x = 0 to -2.
    vec2 unit(vec2 p) const { return (p - centre) / radius; }
};

// Paints from back to front, so the order of the layer calls matters. Rect, RoundRect and Pill are
// handled by raster before this, and a shape with no branch here leaves the canvas transparent.
void drawRound(Canvas& c, const Frame& f, const Picture& pic) {
    auto solid = [](glm::vec4 col) { return [col](vec2) { return col; }; };
    // `fn` measures in units but layer needs pixels, so the result is scaled back up: 0.01 units
    // at a radius of 50 is half a pixel. Without this the soft edge would change width with the
    // picture's size.
    auto inUnits = [&](auto fn) { return [&f, fn](vec2 p) { return fn(f.unit(p)) * f.radius; }; };
    auto vertical = [&](glm::vec4 top, glm::vec4 bottom) {
        // Maps y from -1..1 to 0..1 for the blend.
        return [&f, top, bottom](vec2 p) { return glm::mix(top, bottom, std::clamp(f.unit(p).y * 0.5f + 0.5f, 0.0f, 1.0f)); };
    };
    // A soft shadow under round things, inside the picture's own square.
    auto shadow = [&](float r, float alpha) {
        // The area is 0.04 wider than the circle so that it takes in the whole fade computed
        // below.
        c.layer([&](vec2 p) { return (circle(f.unit(p), {0, 0.06f}, r) - 0.04f) * f.radius; },
                [&f, r, alpha](vec2 p) {
                    // The fade is full 0.04 inside the circle, half on it and gone 0.04 outside
                    // it.
                    const float d = circle(f.unit(p), {0, 0.06f}, r);
                    return glm::vec4(0.18f, 0.1f, 0.3f, alpha * std::clamp(0.5f - d / 0.08f, 0.0f, 1.0f));
                });
    };

    const S shape = pic.shape();
    if (shape == S::Circle) {
        c.layer(inUnits([](vec2 u) { return circle(u, {0, 0}, 1.0f); }), solid(hex(0xffffff)));
    } else if (shape == S::Ring) {
        c.layer(inUnits([](vec2 u) { return std::fabs(circle(u, {0, 0}, 0.86f)) - 0.12f; }), solid(hex(0xffffff)));
    } else if (shape == S::Chip) {
        shadow(0.9f, 0.25f);
        c.layer(inUnits([](vec2 u) { return circle(u, {0, 0}, 0.92f); }), [&f](vec2 p) {
            // A hard step: beyond 0.8 of the radius the white drops to 0.84 grey, which makes the
            // darker edge.
            const float r = glm::length(f.unit(p));
            return hex(0xffffff) * glm::vec4(glm::vec3(r > 0.8f ? 0.84f : 1.0f), 1.0f);
        });
        // Stretching y by 1.5 turns the circle into an ellipse 0.3 wide and 0.2 high on each side
        // of its centre.
        c.layer(inUnits([](vec2 u) { return glm::length((u - vec2(-0.28f, -0.34f)) * vec2(1.0f, 1.5f)) - 0.3f; }),
                solid(hex(0xffffff, 0.35f)));
    } else if (shape == S::Coin) {
        shadow(0.92f, 0.22f);
        c.layer(inUnits([](vec2 u) { return circle(u, {0, 0}, 0.95f); }), solid(hex(0xe0931a)));
        // Covers the darker disc up to 0.8, which leaves a rim from there to 0.95.
        c.layer(inUnits([](vec2 u) { return circle(u, {0, 0}, 0.8f); }), vertical(hex(0xffe27a), hex(0xffbf2a)));
        c.layer(inUnits([](vec2 u) { return std::fabs(circle(u, {0, 0}, 0.66f)) - 0.035f; }), solid(hex(0xeea21e, 0.9f)));
        // Dividing the point shrinks the star, and multiplying the result brings the distance back
        // to the frame's units. Its tips end near 0.95 * 0.42 + 0.02 = 0.42.
        c.layer(inUnits([](vec2 u) { return polygon(u / 0.42f, starPoints(0.95f, 0.45f)) * 0.42f - 0.02f; }),
                solid(hex(0xe8901a)));
        // A disc less the same disc moved down and right leaves a crescent of light at the upper
        // left.
        c.layer(inUnits([](vec2 u) { return cut(circle(u, {0, 0}, 0.8f), circle(u, {0.1f, 0.12f}, 0.8f)); }),
                solid(hex(0xffffff, 0.5f)));
    } else if (shape == S::Icon) {
        const GlyphFn g = glyphFn(pic.glyph());
        shadow(0.9f, 0.28f);
        c.layer(inUnits([](vec2 u) { return circle(u, {0, 0}, 0.92f); }), vertical(hex(0xffffff), hex(0xf0eafb)));
        c.layer(inUnits([](vec2 u) { return std::fabs(circle(u, {0, 0}, 0.92f)) - 0.012f; }), solid(hex(0xd9cff0)));
        // The glyph's box shrinks to this half-size. Its corners then lie about 0.65 from the
        // centre, well inside the button's 0.92.
        constexpr float kGlyph = 0.46f;
        if (g) c.layer(inUnits([g](vec2 u) { return g(u / kGlyph) * kGlyph; }), solid(hex(kInk)));
    } else if (shape == S::Glyph) {
        const GlyphFn g = glyphFn(pic.glyph());
        if (g) c.layer(inUnits([g](vec2 u) { return g(u); }), solid(hex(0xffffff)));
    }
}

}  // namespace

}  // namespace pictures

// When parse fails, the name is kept and the other members stay at their defaults.
Picture::Picture(const std::string& name) : name_(name) {
    if (auto p = parse(name)) *this = *p;
}

// Tries whole names, then "image:", then the glyph prefixes. `why` may be null and is written on
// failure alone.
std::optional<Picture> Picture::parse(const std::string& name, std::string* why) {
    Picture p;
    p.name_ = name;
    for (const auto& k : pictures::kShapes)
        if (name == k.name) {
            p.shape_ = k.shape;
            return p;
        }
    if (name.rfind("image:", 0) == 0) {
        const std::string file = name.substr(6);
        // The length test demands at least one character before ".png" and keeps the subtraction
        // and file[0] in range. Any ".." is refused, even inside a file name, and so is ".PNG".
        // Whether the file exists is not checked here.
        const bool ok = file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0 && file[0] != '/' &&
                        file.find("..") == std::string::npos && file.find('\\') == std::string::npos;
        if (!ok) {
            if (why) *why = "\"" + name + "\": an image is a .png file under the content's pictures/ folder, as image:cards/ShapeBoard.png";
            return std::nullopt;
        }
        // The path is not stored apart; it stays in the name after the prefix.
        p.shape_ = Shape::File;
        return p;
    }
    const std::pair<const char*, Shape> prefixed[] = {{"icon:", Shape::Icon}, {"glyph:", Shape::Glyph}};
    for (const auto& [prefix, shape] : prefixed) {
        const std::string pre = prefix;
        if (name.rfind(pre, 0) != 0) continue;
        if (auto g = pictures::findGlyph(name.substr(pre.size()))) {
            p.shape_ = shape;
            p.glyph_ = *g;
            return p;
        }
        // A known prefix with an unknown glyph ends here, so the message is about the glyph and
        // not the general one below.
        if (why) *why = "unknown glyph \"" + name.substr(pre.size()) + "\" in \"" + name + "\" (glyphs: " + pictures::glyphNames() + ")";
        return std::nullopt;
    }
    if (why)
        *why = "unknown picture \"" + name + "\" (pictures: rect, roundrect, pill, circle, ring, chip, coin, icon:GLYPH, glyph:GLYPH, image:FILE.png; glyphs: " +
               pictures::glyphNames() + ")";
    return std::nullopt;
}

namespace pictures {

bool known(const std::string& name) { return Picture::parse(name).has_value(); }

bool isPlain(const Picture& picture) { return picture.plain(); }

// Each glyph appears twice, once per prefix. Image names are left out, since they are not a fixed
// set.
std::vector<std::string> allNames() {
    std::vector<std::string> out;
    for (const auto& k : kShapes) out.push_back(k.name);
    for (const auto& g : kGlyphs) {
        out.push_back(std::string("icon:") + g.name);
        out.push_back(std::string("glyph:") + g.name);
    }
    return out;
}

void raster(const Picture& picture, int w, int h, float unit, std::vector<std::uint8_t>& rgba) {
    // A size of zero or less becomes one pixel, so `rgba` holds at least four bytes.
    w = std::max(w, 1);
    h = std::max(h, 1);
    Canvas c(w, h);
    const vec2 half(static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f);
    const auto white = [](vec2) { return glm::vec4(1.0f); };
    const S shape = picture.shape();
    if (shape == S::RoundRect || shape == S::Pill) {
        const float shortSide = std::min(half.x, half.y);
        // `shortSide` is half the short side, so 0.6 of it is 30% of the whole. At unit 1, a
        // 400x100 picture gets min(30, 60) = 30 and an 800x400 one min(120, 60) = 60. The floor on
        // `unit` keeps the radius above zero.
        const float r = shape == S::Pill ? shortSide : std::min(0.6f * shortSide, 60.0f * std::max(unit, 0.01f));
        // `half` serves as both centre and half-extent, so the box fills the canvas.
        c.layer([&](vec2 p) { return roundBox(p, half, half, r); }, white);
    } else if (shape != S::Rect) {
        drawRound(c, Frame{half, std::min(half.x, half.y)}, picture);
    } else {
        // A constant distance of -1 is well inside everywhere, so each pixel is fully covered.
        c.layer([](vec2) { return -1.0f; }, white);
    }
    c.store(rgba);
}

}  // namespace pictures
}  // namespace qb
