/*
 * Reads the look of the opening picture from scene JSON, rasterises it into RGB bytes on the CPU,
 * and copies those bytes to a GL framebuffer. readSplashLook takes the background from the main
 * camera and the panel's pieces from the loading canvas. Each piece keeps its chain of rectangles
 * instead of pixels, so paintSplash, through splashPlace, can lay out one look at any screen size.
 * Problems are collected as strings, binding errors by way of the list that BindContext points to,
 * and a piece that could not be read stays unshown. drawSplashGl comes last and needs a current GL
 * context.
 */
#include "platform/app/WindowSplash.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "platform/content/Content.h"
#include "quibbet/FieldCodec.h"
#include "quibbet/Components.h"
#include "platform/render/Gl.h"
#include "quibbet/Pictures.h"
#include "quibbet/Ui.h"
#include "platform/ui/Font.h"

namespace qb {

namespace {

// Signed distance from p to a box with corners of radius r: negative inside, 0 on the edge. The
// box is first shrunk by r, then r is taken off the distance, which rounds the corners; r must not
// exceed the shorter half side. With centre (0, 0), half (10, 5) and r 2, the point (12, 0) gives
// q = (4, -3) and a distance of 4 - 2 = 2, while the centre gives -3 - 2 = -5.
float roundBox(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float r) {
    const glm::vec2 q = glm::abs(p - centre) - half + r;
    return glm::length(glm::max(q, 0.0f)) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

// A shape by its distance (negative inside), painted over what is there with a pixel of
// soft edge, only inside its box.
template <class Distance>
void layer(SplashImage& img, glm::vec2 lo, glm::vec2 hi, glm::vec3 color, float alpha, Distance&& dist) {
    // The range is one pixel wider on both sides to make room for the soft edge, and clamped to
    // the image so that a shape partly off screen writes only inside the buffer. From 10.3 to 20.2
    // it visits pixels 9 to 21. A shape wholly outside gives an empty range.
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x)) - 1), x1 = std::min(img.size.x, static_cast<int>(std::ceil(hi.x)) + 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y)) - 1), y1 = std::min(img.size.y, static_cast<int>(std::ceil(hi.y)) + 1);
    // Clamped before scaling, so a colour beyond 0 to 1 still fits a byte when blended.
    const glm::vec3 c255 = glm::clamp(color, 0.0f, 1.0f) * 255.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // The distance at the pixel's centre becomes its coverage: -0.5 or less is full, 0 on
            // the edge is half, 0.5 or more is none.
            const float a = std::clamp(0.5f - dist(glm::vec2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f)), 0.0f, 1.0f) * alpha;
            if (a <= 0) continue;
            std::uint8_t* p = &img.rgb[(static_cast<std::size_t>(y) * img.size.x + x) * 3];
            // The added 0.5 rounds, because the cast truncates: 100 blended towards 201 at 0.25 is
            // 125.25, stored as 125, and at 0.75 it is 175.75, stored as 176.
            for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(p[k] + (c255[k] - p[k]) * a + 0.5f);
        }
}

// A line of text centred in a box (pixels), from the UI font's distance-field atlas as the UI
// draws it, sampled with bilinear filtering.
void text(SplashImage& img, const SplashPiece& t, const SplashBox& box, float px) {
    Font& font = Font::ui();
    // Without a usable font, or below one pixel, the title is left out and the rest of the picture
    // is still painted.
    if (!font.ok() || px < 1.0f) return;
    // Screen pixels per atlas pixel. The font's metrics are in atlas pixels, so each one used
    // below is multiplied by k.
    const float k = px / Font::kBasePx;
    const auto lines = layoutText(font, t.text, px, box.max.x - box.min.x);
    const std::vector<std::uint8_t>& atlas = font.atlas();
    auto sample = [&](float u, float v) {
        // Texel centres lie at half coordinates, hence the 0.5. The upper limit keeps x + 1 and y
        // + 1 inside the atlas, since the blend below reads those neighbours too.
        u = std::clamp(u - 0.5f, 0.0f, Font::kAtlasSize - 1.001f);
        v = std::clamp(v - 0.5f, 0.0f, Font::kAtlasSize - 1.001f);
        const int x = static_cast<int>(u), y = static_cast<int>(v);
        const float fx = u - static_cast<float>(x), fy = v - static_cast<float>(y);
        auto at = [&](int i, int j) { return static_cast<float>(atlas[static_cast<std::size_t>(j) * Font::kAtlasSize + i]); };
        return ((at(x, y) * (1 - fx) + at(x + 1, y) * fx) * (1 - fy) + (at(x, y + 1) * (1 - fx) + at(x + 1, y + 1) * fx) * fy) / 255.0f;
    };
    // The field rises by this much per atlas pixel; its edge is at 128.
    const float perScreenPixel = (128.0f / Font::kSpread) / 255.0f / k;
    const float lineH = font.lineHeight() * k;
    // The block of lines is centred vertically, then the ascent leads from its top to the first
    // baseline. Two lines of 40 pixels around y = 100 start at 60; with an ascent of 30 the
    // baseline is 90.
    float baseline = box.center().y - lineH * static_cast<float>(lines.size()) * 0.5f + font.ascent() * k;
    for (const TextLine& line : lines) {
        float pen = box.min.x;
        if (t.alignment == SplashAlign::Center) pen = (box.min.x + box.max.x - line.width) * 0.5f;
        else if (t.alignment == SplashAlign::Right) pen = box.max.x - line.width;
        for (std::size_t i = 0; i < line.codepoints.size(); ++i) {
            // Kerning belongs to a pair, so it moves the pen before the second glyph is placed,
            // and the first glyph has none.
            if (i) pen += font.kerning(line.codepoints[i - 1], line.codepoints[i]) * k;
            const Font::Glyph& g = font.glyph(line.codepoints[i]);
            // A glyph without width paints nothing but still advances the pen below.
            if (g.w > 0) {
                const glm::vec2 a(pen + g.xoff * k, baseline + g.yoff * k);
                const glm::vec2 b = a + glm::vec2(static_cast<float>(g.w), static_cast<float>(g.h)) * k;
                layer(img, a, b, glm::vec3(t.color), t.color.a, [&](glm::vec2 p) {
                    // A distance of 1 means no coverage. Without this test the extra pixel that
                    // layer visits around the box would sample the atlas beyond this glyph's cell.
                    if (p.x < a.x || p.y < a.y || p.x > b.x || p.y > b.y) return 1.0f;
                    const float d = sample(static_cast<float>(g.x) + (p.x - a.x) / k, static_cast<float>(g.y) + (p.y - a.y) / k);
                    // Turns the field value into a distance in screen pixels, negative where the
                    // field is above its edge value, as layer expects. At k = 2 the field changes
                    // half as fast per screen pixel, so the same difference counts as twice the
                    // distance and the edge stays about one pixel soft.
                    return (128.0f / 255.0f - d) / perScreenPixel;
                });
            }
            pen += g.advance * k;
        }
        baseline += lineH;
    }
}

using nlohmann::json;

// A string member, "" when absent or not a string (the engine reports those itself).
std::string member(const json& obj, const char* key) {
    return obj.is_object() && obj.contains(key) && obj[key].is_string() ? obj[key].get<std::string>() : std::string();
}

// Finds the first component of this type. If that one is disabled the result is null, even when
// another of the same type follows. The pointer leads into obj, so the document must outlive it.
const json* component(const json& obj, const char* type) {
    if (!obj.is_object() || !obj.contains("components") || !obj["components"].is_array()) return nullptr;
    for (const json& c : obj["components"])
        if (member(c, "type") == type) return c.contains("enabled") && c["enabled"] == false ? nullptr : &c;
    return nullptr;
}

// Only an explicit false makes an object inactive; a missing "active" counts as active.
bool active(const json& obj) { return !(obj.contains("active") && obj["active"] == false); }

// Sets the fields of `into` named in `from` that the splash uses; false if any was bad.
template <class C>
bool bindFields(C& into, const json& from, const std::vector<std::pair<const char*, void (*)(C&, const json&, BindContext&, const std::string&)>>& fields,
                BindContext& ctx, const std::string& path) {
    // The error list is shared by everything read so far, so success means that it did not grow
    // here. Testing for an empty list would let one bad piece hide the pieces read after it. A
    // field missing from the JSON is no error and keeps its default.
    const std::size_t before = ctx.errors->size();
    for (const auto& [key, bind] : fields)
        if (from.contains(key)) bind(into, from[key], ctx, path + "/" + key);
    return ctx.errors->size() == before;
}

// Wraps the binding of one member in a plain function. The member is a template argument, so
// fields of different types fit the same table of function pointers in bindFields.
template <class T, class C, Drawn<T> C::*M>
void field(C& c, const json& j, BindContext& ctx, const std::string& p) { FieldCodec<Drawn<T>>::bind(c.*M, j, ctx, p); }

// An object of the loading screen by its path under the canvas, with the rectangles down to it.
struct Found {
    // Points into the parsed document; null when the object was not found.
    const json* obj = nullptr;
    std::string path;
    std::vector<SplashRect> rects;
};

// Walks down one name of `rel` at a time, taking the first child with that name. The result is
// empty when a name is missing, when the object or one above it is inactive, or when a rectangle
// on the way has a bad field. The path collects child indices, such as "/objects/0/children/2", to
// locate errors.
Found findUnder(const json& canvas, const std::string& rel, BindContext& ctx, const std::string& canvasPath) {
    Found f{&canvas, canvasPath, {}};
    std::size_t from = 0;
    while (f.obj && from <= rel.size()) {
        // With no further slash the name runs to the end, and `from` then passes rel.size(), which
        // ends the loop. For "Panel", slash is 5 and from becomes 6.
        const std::size_t slash = std::min(rel.find('/', from), rel.size());
        const std::string name = rel.substr(from, slash - from);
        from = slash + 1;
        const json* next = nullptr;
        if (f.obj->contains("children") && (*f.obj)["children"].is_array()) {
            const json& kids = (*f.obj)["children"];
            for (std::size_t i = 0; i < kids.size() && !next; ++i)
                if (member(kids[i], "name") == name) {
                    next = &kids[i];
                    f.path += "/children/" + std::to_string(i);
                }
        }
        if (!next || !active(*next)) return {};
        f.obj = next;
        // An object without a UiRect adds no rectangle, so what lies below it is placed in the
        // nearest rectangle above. The canvas's own rectangle is not collected either, since
        // splashPlace starts from the whole screen.
        if (const json* r = component(*next, "UiRect")) {
            UiRect ui;
            if (!bindFields<UiRect>(ui, *r,
                                    {{"anchorMin", field<glm::vec2, UiRect, &UiRect::anchorMin>},
                                     {"anchorMax", field<glm::vec2, UiRect, &UiRect::anchorMax>},
                                     {"pivot", field<glm::vec2, UiRect, &UiRect::pivot>},
                                     {"position", field<glm::vec2, UiRect, &UiRect::position>},
                                     {"size", field<glm::vec2, UiRect, &UiRect::size>}},
                                    ctx, f.path + "/UiRect"))
                return {};
            f.rects.push_back({ui.anchorMin, ui.anchorMax, ui.pivot, ui.position, ui.size});
        }
    }
    return f;
}

// Reads an Image as a piece. A missing object or component returns the default piece, which is not
// shown; a bad field also leaves it not shown, though its other values are filled in.
SplashPiece imageAt(const json& canvas, const std::string& rel, BindContext& ctx, const std::string& canvasPath) {
    SplashPiece p;
    const Found f = findUnder(canvas, rel, ctx, canvasPath);
    const json* c = f.obj ? component(*f.obj, "Image") : nullptr;
    if (!c) return p;
    Image img;
    p.shown = bindFields<Image>(img, *c,
                                {{"picture", field<Picture, Image, &Image::picture>}, {"color", field<glm::vec4, Image, &Image::color>}},
                                ctx, f.path + "/Image");
    p.rects = f.rects;
    p.color = img.color;
    switch (img.picture->shape()) {
    case Picture::Shape::Rect: p.shape = SplashShape::Rect; break;
    case Picture::Shape::RoundRect: p.shape = SplashShape::RoundRect; break;
    case Picture::Shape::Pill: p.shape = SplashShape::Pill; break;
    case Picture::Shape::Circle:
    case Picture::Shape::Chip:
    case Picture::Shape::Coin:
    case Picture::Shape::Icon: p.shape = SplashShape::Circle; break;  // round, their details aside
    // paintSplash paints nothing for this shape.
    default: p.shape = SplashShape::Other; break;
    }
    return p;
}

// Works as imageAt does, for a Text component; fields that the JSON leaves out keep the defaults
// of Text.
SplashPiece textAt(const json& canvas, const std::string& rel, BindContext& ctx, const std::string& canvasPath) {
    SplashPiece p;
    const Found f = findUnder(canvas, rel, ctx, canvasPath);
    const json* c = f.obj ? component(*f.obj, "Text") : nullptr;
    if (!c) return p;
    Text t;
    p.shown = bindFields<Text>(t, *c,
                               {{"text", field<std::string, Text, &Text::text>},
                                {"fontSize", field<float, Text, &Text::fontSize>},
                                {"color", field<glm::vec4, Text, &Text::color>},
                                {"alignment", field<TextAlign, Text, &Text::alignment>}},
                               ctx, f.path + "/Text");
    p.rects = f.rects;
    p.text = t.text;
    p.fontSize = t.fontSize;
    p.color = t.color;
    p.alignment = t.alignment == TextAlign::Left ? SplashAlign::Left : t.alignment == TextAlign::Right ? SplashAlign::Right : SplashAlign::Center;
    return p;
}

// The first active camera tagged "MainCamera", as the renderer picks it; false if none.
bool mainCamera(const json& objects, BindContext& ctx, const std::string& path, SplashLook& look) {
    if (!objects.is_array()) return false;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const json& o = objects[i];
        // An inactive object is skipped together with its children.
        if (!o.is_object() || !active(o)) continue;
        const std::string at = path + "/" + std::to_string(i);
        if (member(o, "tag") == "MainCamera")
            if (const json* c = component(o, "Camera")) {
                Camera cam;
                if (!bindFields<Camera>(cam, *c,
                                        {{"backgroundTop", field<glm::vec4, Camera, &Camera::backgroundTop>},
                                         {"backgroundBottom", field<glm::vec4, Camera, &Camera::backgroundBottom>}},
                                        ctx, at + "/Camera"))
                    return false;
                // The look is written only after both colours were bound, so a camera with a bad
                // field cannot leave half a background.
                look.top = glm::vec3(cam.backgroundTop.get());
                look.bottom = glm::vec3(cam.backgroundBottom.get());
                return true;
            }
        // Children are searched before the next sibling, so the first camera is the first in
        // document order.
        if (o.contains("children") && mainCamera(o["children"], ctx, at + "/children", look)) return true;
    }
    return false;
}

// Fills in the panel's pieces. An early return leaves them unshown, and the picture is then the
// background alone.
void readLoadingPanel(const Content& content, SplashLook& look, BindContext& ctx) {
    const SceneDoc doc = content.read("LoadingCanvas", content.resourcePath("LoadingCanvas"));
    for (const auto& e : doc.errors) look.problems.push_back(e);
    if (!doc.errors.empty() || !doc.root.is_object() || !doc.root.contains("objects") || !doc.root["objects"].is_array()) {
        // Added only when the document reported nothing itself, so that one failure is not listed
        // twice.
        if (doc.errors.empty()) look.problems.push_back(doc.file + ": no objects");
        return;
    }
    const json& objects = doc.root["objects"];
    std::size_t i = 0;
    while (i < objects.size() && !(objects[i].is_object() && component(objects[i], "Canvas"))) ++i;
    if (i == objects.size()) {
        look.problems.push_back(doc.file + ": no canvas");
        return;
    }
    const json& canvas = objects[i];
    const std::string at = "/objects/" + std::to_string(i);
    // Binding errors from here on belong to this document, no longer to the scene read before it.
    ctx.file = doc.file;
    Canvas cv;
    bindFields<Canvas>(cv, *component(canvas, "Canvas"), {{"referenceResolution", field<glm::vec2, Canvas, &Canvas::referenceResolution>}},
                       ctx, at + "/Canvas");
    // Layout divides by both sides of the reference, so a zero or negative one is ignored and the
    // default stays.
    if (cv.referenceResolution->x > 0 && cv.referenceResolution->y > 0) look.reference = cv.referenceResolution;
    look.card = imageAt(canvas, "Panel/LoadingImg", ctx, at);
    look.circle = imageAt(canvas, "Panel/LoadingImg/Image", ctx, at);
    look.title = textAt(canvas, "Panel/Title", ctx, at);
    look.track = imageAt(canvas, "Panel/BarBack", ctx, at);
    // The bar is the one the loading screen fills.
    std::string bar = "Panel/BarBack/bar";
    if (const json* fader = component(canvas, "FadeScreenLodingScreen"); fader && !member(*fader, "fillbar").empty()) {
        const std::string path = member(*fader, "fillbar");
        const std::string own = member(canvas, "name") + "/";
        // findUnder starts below the canvas, so a leading canvas name has to go: for a canvas
        // named "LoadingCanvas", "LoadingCanvas/Panel/BarBack/bar" becomes "Panel/BarBack/bar".
        // Calling rfind with position 0 matches only at the start.
        bar = path.rfind(own, 0) == 0 ? path.substr(own.size()) : path;
    }
    look.bar = imageAt(canvas, bar, ctx, at);
    const std::pair<const SplashPiece*, const char*> pieces[] = {
        {&look.card, "card"}, {&look.circle, "circle"}, {&look.title, "title"}, {&look.track, "bar track"}, {&look.bar, "bar"}};
    for (const auto& [piece, name] : pieces)
        if (!piece->shown) look.problems.push_back(doc.file + ": no " + std::string(name) + " found");
}

}  // namespace

SplashLook readSplashLook(const std::string& contentDir, const std::string& scene) {
    SplashLook look;
    std::vector<std::string> errors;
    BindContext ctx;
    ctx.errors = &errors;
    try {
        const Content content(contentDir);
        // The requested scene wins, then the first in the build list; an empty name means there is
        // neither.
        const std::string name = !scene.empty() ? scene : content.buildList().empty() ? "" : content.buildList()[0];
        if (name.empty()) {
            look.problems.push_back(contentDir + "/build.json: no first scene");
        } else {
            const SceneDoc doc = content.read(name, content.scenePath(name));
            for (const auto& e : doc.errors) look.problems.push_back(e);
            ctx.file = doc.file;
            // mainCamera is called for its effect on the look as well as its result. A document
            // with errors is not searched, and its errors are already listed.
            if (doc.errors.empty() && !(doc.root.is_object() && doc.root.contains("objects") &&
                                        mainCamera(doc.root["objects"], ctx, "/objects", look)))
                look.problems.push_back(doc.file + ": no main camera");
        }
        // Runs even when the scene gave no camera, so the panel can still appear over the neutral
        // background.
        readLoadingPanel(content, look, ctx);
    } catch (const std::exception& e) {
        look.problems.push_back(contentDir + ": " + e.what());
    }
    // Merged after the catch, so binding errors found before an exception are kept.
    look.problems.insert(look.problems.end(), errors.begin(), errors.end());
    return look;
}

SplashBox splashPlace(const SplashLook& look, const SplashPiece& piece, glm::ivec2 size) {
    const glm::vec2 screen(glm::max(size, glm::ivec2(1)));
    // Pixels per canvas unit: the geometric mean of the width and height ratios. A 540 x 960
    // screen with a 1080 x 1920 reference gives 0.5, and the canvas is again 1080 x 1920 units.
    const float s = std::sqrt(screen.x / look.reference.x * screen.y / look.reference.y);
    SplashBox r{{0, 0}, screen / s};
    // As the UI lays out a rectangle in its parent's, in canvas units.
    for (const SplashRect& k : piece.rects) {
        const glm::vec2 psize = r.max - r.min;
        const glm::vec2 amin = r.min + k.anchorMin * psize, amax = r.min + k.anchorMax * psize;
        // The size is added to the span between the anchors. Anchors at 0 and 1 with size -40 give
        // the parent's width less 40; equal anchors give the size itself. In a parent 1080 wide,
        // anchors and pivot at 0.5 with size 100 give 490 to 590, which is 245 to 295 pixels at a
        // scale of 0.5.
        const glm::vec2 span = (amax - amin) + k.size;
        const glm::vec2 pivotPoint = amin + (amax - amin) * k.pivot + k.position;
        r.min = pivotPoint - span * k.pivot;
        r.max = r.min + span;
    }
    return {r.min * s, r.max * s};
}

SplashImage paintSplash(const SplashLook& look, glm::ivec2 size, float fill) {
    SplashImage img;
    // At least one pixel each way, so the divisions and the first pixel of each row below are
    // valid.
    img.size = glm::max(size, glm::ivec2(1));
    const glm::vec2 screen(img.size);
    const auto w = static_cast<std::size_t>(img.size.x);
    img.rgb.resize(w * img.size.y * 3);
    for (int y = 0; y < img.size.y; ++y) {
        const glm::vec3 c = glm::clamp(look.top + (look.bottom - look.top) * ((static_cast<float>(y) + 0.5f) / screen.y), 0.0f, 1.0f) * 255.0f;
        std::uint8_t* row = &img.rgb[static_cast<std::size_t>(y) * w * 3];
        for (int k = 0; k < 3; ++k) row[k] = static_cast<std::uint8_t>(std::lround(c[k]));
        // Doubles the painted part of the row until it is full: for a width of 5 it copies 1, 2
        // and then 1 pixels. The count never exceeds what is already painted, so source and target
        // do not overlap.
        for (std::size_t done = 1; done < w; done *= 2) std::copy_n(row, std::min(done, w - done) * 3, row + done * 3);
    }
    // The same scale as in splashPlace, needed here for lengths that are not rectangles: the
    // corner radius and the font size.
    const float unit = std::sqrt(screen.x / look.reference.x * screen.y / look.reference.y);
    // An image's picture as the UI rasterises it, cropped at `right` (the bar's fill).
    auto image = [&](const SplashPiece& p, float crop) {
        if (!p.shown || p.color.a <= 0.0f) return;
        const SplashBox r = splashPlace(look, p, img.size);
        const glm::vec2 centre = r.center(), half = (r.max - r.min) * 0.5f;
        if (half.x < 0.25f || half.y < 0.25f) return;
        // Only the right edge moves with the crop; the shape keeps its full size, so its left end
        // looks the same at every fill. A box from 100 to 300 cropped at 0.25 ends at 150.
        const float right = r.min.x + (r.max.x - r.min.x) * crop, shortSide = std::min(half.x, half.y);
        float radius = 0.0f;
        glm::vec2 shapeHalf = half;
        switch (p.shape) {
        case SplashShape::Rect: break;
        // The radius is 0.6 of the shorter half side, at most 60 canvas units. At a scale of 1, a
        // half side of 50 gives 30 and one of 200 gives 60.
        case SplashShape::RoundRect: radius = std::min(0.6f * shortSide, 60.0f * std::max(unit, 0.01f)); break;
        case SplashShape::Pill: radius = shortSide; break;
        // In a box that is not square the circle takes the shorter side and stays centred.
        case SplashShape::Circle: shapeHalf = glm::vec2(shortSide), radius = shortSide; break;
        default: return;  // drawn from details the first frame does not carry
        }
        // The larger of two distances is the overlap of two shapes, here the rounded box and
        // everything left of the crop edge. The smaller box only saves visiting pixels that would
        // stay unpainted.
        layer(img, centre - shapeHalf, glm::vec2(std::min(right, centre.x + shapeHalf.x), centre.y + shapeHalf.y), glm::vec3(p.color),
              p.color.a, [=](glm::vec2 q) { return std::max(roundBox(q, centre, shapeHalf, radius), q.x - right); });
    };
    image(look.card, 1.0f);
    image(look.circle, 1.0f);
    if (look.title.shown && !look.title.text.empty()) {
        const SplashBox r = splashPlace(look, look.title, img.size);
        text(img, look.title, r, look.title.fontSize * unit);
    }
    image(look.track, 1.0f);
    // The fill grows from the left inside the track, cropped as the loading bar's image is.
    fill = std::clamp(fill, 0.0f, 1.0f);
    // Skipped at zero because the soft edge could still tint a thin column at the bar's left end.
    if (fill > 0) image(look.bar, fill);
    return img;
}

std::string drawSplashGl(const SplashImage& image) {
    // A texture blitted into place: no shader of its own to compile.
    GLint drawFbo = 0;
    // Only the read target is rebound for the copy, so the blit lands in the framebuffer the
    // caller had bound.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFbo);
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    // Rows are packed at three bytes a pixel. GL's default alignment of 4 would expect a 5 pixel
    // row to take 16 bytes instead of 15 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, image.size.x, image.size.y, 0, GL_RGB, GL_UNSIGNED_BYTE, image.rgb.data());
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    std::string why;
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        // A blit is clipped by the scissor box, so a leftover one would cut the picture. The test
        // stays disabled on return.
        glDisable(GL_SCISSOR_TEST);
        // The image's first row is the top; GL's is the bottom.
        glBlitFramebuffer(0, 0, image.size.x, image.size.y, 0, image.size.y, image.size.x, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    } else {
        why = "the picture's framebuffer is incomplete";
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFbo));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, 0);
    return why;
}

}  // namespace qb
