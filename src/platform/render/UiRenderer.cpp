/*
 * Draws the user interface in pixel coordinates with three small shader programs. init builds
 * them, the shared vertex buffer and a white texture, and must succeed before render is called in
 * the same context. render takes the placed objects in layout order, works out the clip and
 * pressed look of each, and hands it to drawImage or drawText, which choose a texture, set the
 * mode's uniforms through use and send triangles through quad. Textures are made at first need:
 * rasters are kept until they go unused, file pictures and the font atlas until the renderer is
 * destroyed.
 */
#include "platform/render/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/content/Content.h"
#include "platform/core/ImageFile.h"
#include "platform/scene/SceneHost.h"
#include "quibbet/GameObject.h"
#include "platform/ui/Font.h"
#include "quibbet/Pictures.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

// Takes pixels, with the origin at the top left and y downwards, to clip space: on an 800 by 600
// screen (400, 300) becomes (0, 0) and (0, 0) becomes (-1, 1).
const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform vec2 uScreen;
out vec2 vUv;
void main() {
    vUv = aUv;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// One program per mode, so no pixel pays for another mode's work (a software or mobile GPU
// runs every branch): 0 picture, 1 picture outline (dilated alpha), 2 distance-field text
// (edge at uEdge).
const char* kUiFsBody = R"(
precision highp float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;     // premultiplied
uniform vec2 uOutline;   // outline reach in texture units
uniform float uEdge;
out vec4 fragColor;
float alphaAt(vec2 uv) {
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0) return 0.0;
    return texture(uTex, uv).a;
}
void main() {
#if MODE == 0
    fragColor = texture(uTex, vUv) * uColor;
#elif MODE == 1
    float a = alphaAt(vUv);
    for (int i = 0; i < 16; ++i) {
        float ang = float(i) * 0.3926991;
        vec2 d = vec2(cos(ang), sin(ang)) * uOutline;
        a = max(a, alphaAt(vUv + d));
        a = max(a, alphaAt(vUv + d * 0.5));
    }
    fragColor = uColor * a;
#else
    float d = texture(uTex, vUv).r;
    float w = clamp(fwidth(d) * 0.7, 0.002, 0.25);
    fragColor = uColor * smoothstep(uEdge - w, uEdge + w, d);
#endif
}
)";

// Suits the GL_ONE source factor set in render: (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
glm::vec4 premultiplied(glm::vec4 c) { return {glm::vec3(c) * c.a, c.a}; }
glm::vec4 shaded(glm::vec4 c, float shade) { return {glm::vec3(c) * shade, c.a}; }

// The pressed button an object belongs to (itself or its nearest button above it, within its
// canvas), as Ui::heldButton finds it.
const Ui::Placed* heldButton(const std::vector<Ui::Placed>& order, const Ui::Placed& p) {
    // The nearest button decides even when it is not pressed, so a released button inside a
    // pressed one keeps its normal look. The button test comes before the canvas test, so a button
    // on the canvas object itself still counts.
    for (const Ui::Placed* g = &p;;) {
        if (g->button) return g->button->pressed ? g : nullptr;
        if (g->canvas || g->parent < 0) return nullptr;
        g = &order[static_cast<std::size_t>(g->parent)];
    }
}

// Two triangles of a rectangle, position and texture coordinates.
void pushRect(std::vector<float>& v, glm::vec2 a, glm::vec2 b, glm::vec2 ta, glm::vec2 tb) {
    // Six vertices of four floats each, the layout the attribute pointers in init describe.
    const float q[] = {a.x, a.y, ta.x, ta.y, b.x, a.y, tb.x, ta.y, b.x, b.y, tb.x, tb.y,
                       a.x, a.y, ta.x, ta.y, b.x, b.y, tb.x, tb.y, a.x, b.y, ta.x, tb.y};
    v.insert(v.end(), q, q + 24);
}

}  // namespace

// Needs the context of init to be current. white_ is never stored in pictures_, so it is deleted
// once only, and files that could not be read have an id of 0.
UiRenderer::~UiRenderer() {
    for (auto& [k, t] : pictures_) glDeleteTextures(1, &t.id);
    for (auto& [k, t] : files_)
        if (t.id) glDeleteTextures(1, &t.id);
    if (white_) glDeleteTextures(1, &white_);
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    for (const ModeProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
}

std::string UiRenderer::init() {
    std::string err;
    static const char* const names[kModes] = {"ui picture", "ui outline", "ui text"};
    for (int m = 0; m < kModes; ++m) {
        ModeProgram& p = programs_[m];
        const std::string fs = "#version 300 es\n#define MODE " + std::to_string(m) + "\n" + kUiFsBody;
        p.id = gl::buildProgram(kUiVs, fs.c_str(), names[m], err);
        if (!p.id) return err;
        // A program has only the uniforms its own mode uses. The others get location -1, which
        // glUniform calls ignore.
        p.screen = glGetUniformLocation(p.id, "uScreen");
        p.tex = glGetUniformLocation(p.id, "uTex");
        p.color = glGetUniformLocation(p.id, "uColor");
        p.outline = glGetUniformLocation(p.id, "uOutline");
        p.edge = glGetUniformLocation(p.id, "uEdge");
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The vertex array remembers vbo_ as the source of both attributes, so render only has to bind
    // vao_, and quad can refill the buffer without describing it again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    glBindVertexArray(0);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and without them the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return "";
}

// Rasters are cached by shape, glyph, pixel size and unit. Tint is not part of the key because the
// shader applies it, so a colour change costs no new texture. A plain picture needs no raster: the
// white texel times the colour is enough.
GLuint UiRenderer::pictureTexture(const Picture& picture, int w, int h, float unit) {
    if (pictures::isPlain(picture)) return white_;
    // The unit is keyed in thousandths, so 1.5 becomes 1500 and tiny float differences do not make
    // a second texture.
    const auto key = std::make_tuple(picture.shape(), picture.glyph(), w, h, static_cast<int>(std::lround(unit * 1000.0f)));
    auto it = pictures_.find(key);
    if (it != pictures_.end()) {
        it->second.lastUsed = frame_;
        return it->second.id;
    }
    std::vector<std::uint8_t> rgba;
    pictures::raster(picture, w, h, unit, rgba);
    Texture t;
    glGenTextures(1, &t.id);
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.lastUsed = frame_;
    pictures_[key] = t;
    return t.id;
}

// Uniforms belong to a program, so each mode gets the screen size the first time it is used in a
// frame. Callers must go through here before they set a uniform or draw, since glUniform acts on
// the current program.
const UiRenderer::ModeProgram& UiRenderer::use(int mode) {
    const ModeProgram& p = programs_[mode];
    if (current_ != mode) {
        glUseProgram(p.id);
        current_ = mode;
    }
    if (!frameSet_[mode]) {
        frameSet_[mode] = true;
        glUniform2f(p.screen, screen_.x, screen_.y);
        glUniform1i(p.tex, 0);
    }
    return p;
}

// A failed load is stored too, with id 0 and size 0, so the file is not tried again on every
// frame.
GLuint UiRenderer::fileTexture(const std::string& path, glm::ivec2& size) {
    auto it = files_.find(path);
    if (it == files_.end()) {
        // Decoded already where the scene's file was read; a file that cannot be read draws
        // nothing rather than failing the frame (--check and the scene build name it).
        const auto img = loadImageFile(path, contentDir_);
        FileTexture t;
        if (img->ok()) {
            glGenTextures(1, &t.id);
            glBindTexture(GL_TEXTURE_2D, t.id);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
            // Unlike the rasters, which are made at the size they are drawn, a file can be shown
            // far smaller than it is, and mipmaps keep it smooth.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            t.size = {img->width, img->height};
        }
        it = files_.emplace(path, t).first;
    }
    size = it->second.size;
    return it->second.id;
}

// count is in vertices, not floats. The whole buffer is replaced each time, so the vertices need
// to live only until the call returns. An outlined image or label goes through here twice and
// counts as two draws.
void UiRenderer::quad(const float* verts, int count) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count * 4 * sizeof(float)), verts, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, count);
    ++draws_;
}

void UiRenderer::drawImage(const Image& img, const Outline* outline, glm::vec2 min, glm::vec2 max, float scale,
                           const Look& look) {
    // Leaving out rectangles under half a pixel also means that the rounded-up raster size below
    // is at least 1 by 1.
    if (max.x - min.x < 0.5f || max.y - min.y < 0.5f || img.color.get().a <= 0.0f) return;
    float fill = 1.0f;
    if (img.fillMethod == FillMethod::Horizontal) fill = std::clamp(img.fillAmount.get(), 0.0f, 1.0f);
    if (fill <= 0.0f) return;
    GLuint tex = 0;
    glm::vec2 aspect(1.0f);  // the picture's own width to height
    const Picture& picture = img.picture;
    if (picture.shape() == Picture::Shape::File) {
        glm::ivec2 px{0};
        // A file that cannot be drawn ends here, so a tex of 0 further down means the picture is a
        // procedural one.
        if (!(tex = fileTexture(contentDir_ + "/pictures/" + picture.file(), px))) return;
        aspect = glm::vec2(px);
    }
    if (img.preserveAspect) {
        const glm::vec2 room = max - min;
        // The largest fit that keeps the proportions, centred. A procedural picture counts as
        // square: in a room of 200 by 100, k is 100 and the result is a 100 by 100 square in the
        // middle.
        const float k = std::min(room.x / aspect.x, room.y / aspect.y);
        const glm::vec2 c = (min + max) * 0.5f, half = aspect * k * 0.5f;
        min = c - half;
        max = c + half;
    }
    const glm::vec2 size = max - min;
    const int w = static_cast<int>(std::ceil(size.x)), h = static_cast<int>(std::ceil(size.y));
    if (!tex) tex = pictureTexture(picture, w, h, scale);
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<float> v;
    // A partial fill crops the picture instead of squeezing it, because the texture coordinate
    // stops at the same fraction: at 0.25 a 200 pixel wide image covers 50 pixels and u runs from
    // 0 to 0.25.
    const glm::vec2 end(min.x + size.x * fill, max.y);
    // The picture keeps its full-size raster while held, so a press costs no new texture.
    if (outline) {
        // The quad grows by the outline's reach and its texture coordinates grow in step, so the
        // picture does not shift. With a distance of 2 and a scale of 1.5 the reach is 3 pixels,
        // which on a 60 by 30 image is 0.05 in u and 0.1 in v. The shader reads alpha 0 outside 0
        // to 1.
        const float d = std::max(outline->distance * scale, 0.5f);
        const glm::vec2 reach = glm::vec2(d) / size;
        pushRect(v, look.at(min - d), look.at(glm::vec2(end.x + d, end.y + d)), -reach, glm::vec2(fill, 1.0f) + reach);
        const ModeProgram& p = use(1);
        glUniform2f(p.outline, reach.x, reach.y);
        // The outline fades with the image: effect alpha 0.5 on image alpha 0.5 gives 0.25.
        const glm::vec4 oc = premultiplied(shaded(outline->effectColor * glm::vec4(1, 1, 1, img.color.get().a), look.shade));
        glUniform4f(p.color, oc.r, oc.g, oc.b, oc.a);
        quad(v.data(), 6);
        v.clear();
    }
    // Drawn after the outline, so that it covers the outline's inner part.
    pushRect(v, look.at(min), look.at(end), glm::vec2(0.0f), glm::vec2(fill, 1.0f));
    const glm::vec4 c = premultiplied(shaded(img.color, look.shade));
    glUniform4f(use(0).color, c.r, c.g, c.b, c.a);
    quad(v.data(), 6);
}

void UiRenderer::drawText(const Text& text, const Outline* outline, glm::vec2 min, glm::vec2 max, float scale,
                          const Look& look) {
    if (text.text.empty() || text.color.get().a <= 0.0f) return;
    Font& font = Font::ui();
    if (!font.ok()) return;
    const float px = text.fontSize * scale;
    if (px < 1.0f) return;
    // Glyph measures are in atlas pixels at the font's base size, and k turns them into screen
    // pixels.
    const float k = px / Font::kBasePx;
    const auto lines = layoutText(font, text.text, px, max.x - min.x);
    // atlasRevision_ is the revision the texture holds. It starts at a value meant to differ from
    // the font's, so the first label creates the texture and fills it.
    if (font.atlasRevision() != atlasRevision_) {
        if (!atlas_) {
            glGenTextures(1, &atlas_);
            glBindTexture(GL_TEXTURE_2D, atlas_);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        glBindTexture(GL_TEXTURE_2D, atlas_);
        // One byte per pixel: with the default alignment of 4, rows whose length is not a multiple
        // of 4 would be read askew.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.atlas().data());
        atlasRevision_ = font.atlasRevision();
    }
    const float lineH = font.lineHeight() * k;
    const float blockH = lineH * static_cast<float>(lines.size());
    // Centres the block of lines, then goes down by the ascent to the first baseline. Two lines of
    // 20 pixels in a rectangle from 0 to 100 start at 30 plus the ascent.
    float baseline = (min.y + max.y) * 0.5f - blockH * 0.5f + font.ascent() * k;
    const float inv = 1.0f / static_cast<float>(Font::kAtlasSize);
    std::vector<float> v;
    for (const TextLine& line : lines) {
        float pen = min.x;
        if (text.alignment == TextAlign::Center) pen = (min.x + max.x - line.width) * 0.5f;
        else if (text.alignment == TextAlign::Right) pen = max.x - line.width;
        for (std::size_t i = 0; i < line.codepoints.size(); ++i) {
            const std::uint32_t cp = line.codepoints[i];
            if (i) pen += font.kerning(line.codepoints[i - 1], cp) * k;
            const Font::Glyph& g = font.glyph(cp);
            // A glyph without a bitmap, such as a space, adds no quad but still moves the pen.
            if (g.w > 0) {
                const glm::vec2 a(pen + g.xoff * k, baseline + g.yoff * k);
                const glm::vec2 b = a + glm::vec2(static_cast<float>(g.w), static_cast<float>(g.h)) * k;
                pushRect(v, look.at(a), look.at(b), glm::vec2(static_cast<float>(g.x), static_cast<float>(g.y)) * inv,
                         glm::vec2(static_cast<float>(g.x + g.w), static_cast<float>(g.y + g.h)) * inv);
            }
            pen += g.advance * k;
        }
        baseline += lineH;
    }
    // Glyphs made just now for this label must reach the texture before it draws.
    if (font.atlasRevision() != atlasRevision_) {
        glBindTexture(GL_TEXTURE_2D, atlas_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.atlas().data());
        atlasRevision_ = font.atlasRevision();
    }
    if (v.empty()) return;
    glBindTexture(GL_TEXTURE_2D, atlas_);
    const ModeProgram& p = use(2);
    const int count = static_cast<int>(v.size() / 4);
    constexpr float kEdge = 128.0f / 255.0f;
    constexpr float kPerAtlasPixel = (128.0f / Font::kSpread) / 255.0f;
    if (outline) {
        // From screen to atlas pixels: with k at 0.5, an outline of 2 screen pixels reaches 4
        // atlas pixels.
        const float reach = outline->distance * scale / k;  // atlas pixels
        // A lower edge value accepts texels further from the glyph, which thickens it. The floor
        // matters because at an edge of 0 a texel of value 0 would be half covered, and the
        // glyph's whole rectangle would show a tint.
        glUniform1f(p.edge, std::max(kEdge - reach * kPerAtlasPixel, 0.03f));
        const glm::vec4 oc = premultiplied(shaded(outline->effectColor * glm::vec4(1, 1, 1, text.color.get().a), look.shade));
        glUniform4f(p.color, oc.r, oc.g, oc.b, oc.a);
        quad(v.data(), count);
    }
    // The same vertices again at the true edge, over the thicker outline pass.
    glUniform1f(p.edge, kEdge);
    const glm::vec4 c = premultiplied(shaded(text.color, look.shade));
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    quad(v.data(), count);
}

int UiRenderer::render(SceneHost& e, glm::ivec2 size) {
    ++frame_;
    draws_ = 0;
    screen_ = glm::vec2(size);
    contentDir_ = e.content().dir();
    const std::vector<Ui::Placed>& order = Ui::layout(screen_);
    // Other code may have changed the program since the last frame, and the screen size may be
    // new, so nothing is carried over.
    current_ = -1;
    for (bool& set : frameSet_) set = false;
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    for (const Ui::Placed& p : order) {
        const Image* img = p.image && p.image->enabled() ? p.image : nullptr;
        const Text* txt = p.text && p.text->enabled() ? p.text : nullptr;
        if (!img && !txt) continue;
        const Outline* ol = p.outline && p.outline->enabled() ? p.outline : nullptr;
        const ScreenRect& r = p.rect;
        const bool clipped = p.clipped;
        if (clipped) {
            const ScreenRect& clip = p.clip;
            // The part that shows is where clip, rectangle and screen overlap. Passing this test
            // also means the clip has a positive size, which glScissor needs.
            const glm::vec2 lo = glm::max(clip.min, glm::max(r.min, glm::vec2(0))), hi = glm::min(clip.max, glm::min(r.max, screen_));
            if (hi.x <= lo.x || hi.y <= lo.y) continue;  // wholly scrolled out of its view
            glEnable(GL_SCISSOR_TEST);
            // Rounded outwards so that partly covered edge pixels stay. GL counts y from the
            // bottom: on a 600 pixel high screen a clip from y 100 to 250 starts at 350 and is 150
            // high.
            const glm::ivec2 a(glm::floor(clip.min)), b(glm::ceil(clip.max));
            glScissor(a.x, size.y - b.y, b.x - a.x, b.y - a.y);
        }
        Look look;
        if (const Ui::Placed* held = heldButton(order, p)) {
            // Everything on the button shrinks towards the button's centre, not its own, so label
            // and picture stay together.
            look.centre = held->rect.center();
            look.scale = Button::kPressedScale;
            look.shade = Button::kPressedShade;
        }
        // When an object has both, the outline goes to the label only.
        if (img) drawImage(*img, txt ? nullptr : ol, r.min, r.max, p.scale, look);
        if (txt) drawText(*txt, ol, r.min, r.max, p.scale, look);
        if (clipped) glDisable(GL_SCISSOR_TEST);
    }
    glBindVertexArray(0);
    // Depth writes come back on because glClear leaves the depth buffer alone while they are off.
    glDepthMask(GL_TRUE);
    // Pictures not shown for a while (an old window size, a closed panel) are let go.
    for (auto it = pictures_.begin(); it != pictures_.end();)
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteTextures(1, &it->second.id);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    return draws_;
}

}  // namespace qb
