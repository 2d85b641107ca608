// Scene drawing: background gradient, lit meshes with the pressed blend shape, then the UI.
#include "platform/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/scene/SceneHost.h"
#include "quibbet/Components.h"
#include "quibbet/PointLight.h"
#include "quibbet/GameObject.h"
#include "platform/render/UiRenderer.h"

namespace qb {

namespace {

// ---------------------------------------------------------------------------------------------
// Shaders
// ---------------------------------------------------------------------------------------------

const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec3 aDeltaPos;
layout(location = 4) in vec3 aDeltaNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform float uWeight;   // blend weight / 100
uniform float uCavity;   // 1 / the mesh's longest blend delta
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out float vSink;
void main() {
    vec3 p = aPos + aDeltaPos * uWeight;
    vec3 n = aNormal + aDeltaNormal * uWeight;
    vSink = clamp(length(aDeltaPos) * uWeight * uCavity, 0.0, 1.0);
    vec4 w = uModel * vec4(p, 1.0);
    vWorld = w.xyz;
    vNormal = uNormalMat * n;
    vUv = aUv;
    gl_Position = uViewProj * w;
}
)";

// Compiled per pattern and per number of point lights, when a draw first needs that form: a
// software or mobile GPU runs every branch of a shader, so each pixel pays only its own work.
const char* kMeshFsBody = R"(
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in float vSink;
uniform vec4 uColor;
uniform float uGloss;
uniform vec4 uPatternColor;
uniform float uPatternScale;
uniform vec3 uLightDir;    // towards the light
uniform vec3 uLightColor;
uniform vec3 uCamPos;
uniform vec3 uSky;
uniform vec3 uGround;
out vec4 fragColor;

vec3 hsv2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(0.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}

#if PATTERN != 0
// Coverage of the pattern at uv (0..1), antialiased with the pixel footprint.
float patternMask(vec2 uv, out vec3 tint) {
    tint = uPatternColor.rgb;
    vec2 q = uv * uPatternScale;
    float aa = max(fwidth(q.x) + fwidth(q.y), 1e-4);
#if PATTERN == 1  // stripes
    float d = abs(fract(q.x + q.y) - 0.5) - 0.25;
    return clamp(0.5 - d / aa, 0.0, 1.0);
#elif PATTERN == 2  // dots
    float d = length(fract(q * 4.0) - 0.5) - 0.22;
    return clamp(0.5 - d / (aa * 4.0), 0.0, 1.0);
#elif PATTERN == 3  // checker
    vec2 f = fract(q * 4.0) - 0.5;
    float d = f.x * f.y;
    return clamp(0.5 + d / (aa * 2.0), 0.0, 1.0);
#elif PATTERN == 4  // rainbow bands across the board
    tint = hsv2rgb(vec3(fract(q.y * 0.999), 0.45, 1.0));
    return 0.85;
#elif PATTERN == 5  // waves
    float d = abs(fract(q.y * 4.0 + 0.12 * sin(q.x * 18.0)) - 0.5) - 0.18;
    return clamp(0.5 - d / (aa * 4.0), 0.0, 1.0);
#elif PATTERN == 6  // grid
    vec2 f = abs(fract(q * 4.0) - 0.5);
    float d = 0.42 - max(f.x, f.y);
    return clamp(0.5 - d / (aa * 4.0), 0.0, 1.0);
#endif
    return 0.0;
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCamPos - vWorld);
    vec3 l = normalize(uLightDir);
    vec3 base = uColor.rgb;
#if PATTERN != 0
    vec3 tint;
    float m = patternMask(vUv, tint);
    base = mix(base, tint, m * uPatternColor.a);
#endif
    // Silicone scatters light inside: shadows keep a deeper, more saturated body colour.
    vec3 deep = base * base * 0.85 + base * 0.15;
    float ndl = dot(n, l);
    const float wrap = 0.55;
    float diffuse = clamp((ndl + wrap) / (1.0 + wrap), 0.0, 1.0);
    vec3 body = mix(deep, base, diffuse);
    vec3 ambient = mix(uGround, uSky, 0.5 + 0.5 * n.y);
    vec3 color = body * (0.42 * ambient + 0.70 * uLightColor * diffuse + 0.12);
    // The pressed inside is shaded by its own walls, staying saturated (silicone, not grey).
    color *= mix(vec3(1.0), base * 0.7 + 0.12, 0.6 * vSink);

    vec3 h = normalize(l + v);
    float ndh = max(dot(n, h), 0.0);
    // Silicone: a soft, wide sheen with a moderate peak, not a plastic pin-point.
    float sharpPower = mix(10.0, 44.0, uGloss);
    float spec = pow(ndh, sharpPower) * (0.10 + 0.42 * uGloss) + pow(ndh, 4.0) * 0.12 * (0.4 + uGloss);
    float fres = pow(1.0 - max(dot(n, v), 0.0), 3.0);
    color += uLightColor * spec * (1.0 - 0.5 * vSink);
    color += uSky * fres * (0.22 + 0.18 * uGloss);
    color += pointLighting(vWorld, n, v, base, uGloss);

    // A soft shoulder keeps highlights from clipping flat.
    color = mix(color, 1.0 - 0.15 * exp(-(color - 0.85) / 0.15), step(0.85, color));
    fragColor = vec4(clamp(color, 0.0, 1.0), uColor.a);
}
)";

// One triangle covers the screen without a vertex buffer: ids 0, 1 and 2 give p = (0,0), (2,0) and
// (0,2), which land on clip corners (-1,-1), (3,-1) and (-1,3). Over the visible part vUv runs
// from 0 to 1, with y = 0 at the bottom.
const char* kBackgroundVs = R"(#version 300 es
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);  // the far plane: drawn behind everything
}
)";

const char* kBackgroundFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform vec4 uTop;
uniform vec4 uBottom;
uniform vec2 uSize;
out vec4 fragColor;
void main() {
    float t = smoothstep(0.0, 1.0, vUv.y);
    vec3 c = mix(uBottom.rgb, uTop.rgb, t);
    // A faint glow behind the toy and darker corners keep the eye in the middle.
    vec2 d = (vUv - vec2(0.5, 0.52)) * vec2(uSize.x / uSize.y, 1.0);
    c *= 1.04 - 0.16 * dot(d, d);
    // Ordered dither: an 8-bit gradient over a tall screen would band, and a regular pattern
    // keeps screenshots small where noise would not compress.
    // The 4x4 Bayer matrix from bits, not a table: a software rasteriser looks a table up one
    // pixel at a time.
    ivec2 q = ivec2(gl_FragCoord.xy);
    int x = q.x ^ q.y;
    int bayer = (((x & 1) << 3) | ((q.y & 1) << 2) | (x & 2) | ((q.y >> 1) & 1));
    c += (float(bayer) / 16.0 - 0.47) / 255.0;
    fragColor = vec4(c, 1.0);
}
)";

// The kept background, copied texel for texel: the bytes the background shader wrote.
const char* kBackgroundCopyFs = R"(#version 300 es
precision highp float;
uniform highp sampler2D uPicture;
out vec4 fragColor;
void main() {
    fragColor = texelFetch(uPicture, ivec2(gl_FragCoord.xy), 0);
}
)";

const Material& defaultMaterial() {
    // Built on first use and kept until the program ends, because the draw lists hold a pointer to
    // it for renderers whose first material slot is empty.
    static const Material m = [] {
        Material d;
        d.name = "default";
        d.color = glm::vec4(0.85f, 0.85f, 0.88f, 1);
        return d;
    }();
    return m;
}

// Whether the box (in the model's space) lies wholly outside one plane of the view volume.
bool outsideView(const glm::mat4& modelViewProj, glm::vec3 lo, glm::vec3 hi) {
    glm::vec4 c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = modelViewProj * glm::vec4(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z, 1.0f);
    // The test stays in clip space, without dividing by w, so corners behind the camera need no
    // special case. The box counts as outside when all eight corners lie beyond the same plane;
    // one that passes a corner of the view may be kept although nothing of it shows, which costs a
    // draw but loses no mesh.
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {-1.0f, 1.0f}) {
            int out = 0;
            // For a corner with x = 3 and w = 2, side 1 gives 3 > 2, beyond the right plane, and
            // side -1 gives -3 > 2, which is false.
            for (const glm::vec4& p : c) out += side * p[axis] > p.w ? 1 : 0;
            if (out == 8) return true;
        }
    return false;
}

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    // The context may already be gone at process exit; GL ignores names it does not know.
    for (auto& [k, m] : meshes_) {
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        glDeleteVertexArrays(1, &m.vao);
    }
    // Forms are built on demand, so a slot whose id is 0 was not needed or did not compile.
    for (const MeshProgram& p : programs_)
        if (p.id) glDeleteProgram(p.id);
    if (backgroundProgram_) glDeleteProgram(backgroundProgram_);
    if (bgCache_.program) glDeleteProgram(bgCache_.program);
    if (bgCache_.fbo) glDeleteFramebuffers(1, &bgCache_.fbo);
    if (bgCache_.texture) glDeleteTextures(1, &bgCache_.texture);
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

bool GlRenderer::buildMeshProgram(MeshProgram& p, int pattern, int lights, std::string& error) {
    // The version line has to come first in GLSL, the defines next because they choose the
    // branches, and the point light code ahead of the body, which calls pointLighting().
    const std::string fs = "#version 300 es\n#define PATTERN " + std::to_string(pattern) + "\n#define POINT_LIGHTS " +
                           std::to_string(lights) + "\nprecision highp float;\n" + kPointLightGlsl + kMeshFsBody;
    const std::string name = "mesh (pattern " + std::to_string(pattern) + ", " + std::to_string(lights) + " point lights)";
    p.id = gl::buildProgram(kMeshVs, fs.c_str(), name.c_str(), error);
    // The id stays 0 after a failure, which is how program() tells an unbuilt form from a ready
    // one.
    if (!p.id) return false;
    auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.model = loc("uModel");
    p.viewProj = loc("uViewProj");
    p.normalMat = loc("uNormalMat");
    p.weight = loc("uWeight");
    p.cavity = loc("uCavity");
    p.color = loc("uColor");
    p.gloss = loc("uGloss");
    // With PATTERN 0 nothing in the shader reads the pattern uniforms, so both locations are -1.
    // drawPass() tests this one before it sets the pair.
    p.patternColor = loc("uPatternColor");
    p.patternScale = loc("uPatternScale");
    p.lightDir = loc("uLightDir");
    p.lightColor = loc("uLightColor");
    p.camPos = loc("uCamPos");
    p.sky = loc("uSky");
    p.ground = loc("uGround");
    p.points.locate(p.id);
    return true;
}

// Needs a current GL context. An empty string means success; otherwise the text describes the
// first step that failed, and the later steps have not run.
std::string GlRenderer::init() {
    std::string err;
    // The plain form is built now, so a context that cannot draw meshes fails here, not later;
    // every other form is built when a draw first needs it.
    if (!buildMeshProgram(programs_[0], 0, 0, err)) return err;
    backgroundProgram_ = gl::buildProgram(kBackgroundVs, kBackgroundFs, "background", err);
    if (!backgroundProgram_) return err;
    bgTop_ = glGetUniformLocation(backgroundProgram_, "uTop");
    bgBottom_ = glGetUniformLocation(backgroundProgram_, "uBottom");
    bgSize_ = glGetUniformLocation(backgroundProgram_, "uSize");
    // The full-screen triangles take their corners from gl_VertexID, so they use a vertex array
    // with no attributes enabled and do not depend on the mesh bound last.
    glGenVertexArrays(1, &emptyVao_);
    ui_ = std::make_unique<UiRenderer>();
    err = ui_->init();
    if (!err.empty()) return err;
    return gl::takeError();
}

// Chooses a coarser mesh when the object covers few pixels, from a sphere around its bounds. Each
// doubtful case falls back to the full mesh, so the caller gets a usable pointer as long as it
// passed one in.
GlRenderer::GpuMesh* GlRenderer::detailFor(const Mesh& m, GpuMesh* full, const glm::mat4& model, const glm::mat4& view,
                                           float projScale, int heightPixels) {
    // Coarser forms made for another revision of the mesh would show an outdated shape, so they
    // are ignored until both revisions agree.
    if (m.lods.empty() || m.lodsRevision != m.revision) return full;
    // The longest of the three scaled axes is used, so a stretched object is judged too large
    // rather than too small and keeps its detail longer.
    const float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                  glm::length(glm::vec3(model[2]))});
    const float radius = 0.5f * glm::length(m.boundsMax - m.boundsMin) * scale;
    const glm::vec3 mid = 0.5f * (m.boundsMin + m.boundsMax);
    const float depth = -(view * model * glm::vec4(mid, 1.0f)).z;
    // Written as a negation so that a NaN depth also gets the full mesh. Past this line the depth
    // is above zero, which the division below needs.
    if (!(depth > radius)) return full;  // the camera is at or inside it
    // The sphere's height on screen. With radius 1, projScale 2, a height of 1000 pixels and depth
    // 10 this is 2 * 1 * 2 * 0.5 * 1000 / 10 = 200 pixels.
    const float pixels = 2.0f * radius * projScale * 0.5f * static_cast<float>(heightPixels) / depth;
    const Mesh::Lod* pick = nullptr;
    // The last form that still fits wins, so the list has to run from the largest maxPixels to the
    // smallest. With limits 400, 200 and 80 and a size of 150 pixels, the first two fit and the
    // second is taken.
    for (const Mesh::Lod& lod : m.lods)
        if (pixels <= lod.maxPixels) pick = &lod;
    if (!pick) return full;
    GpuMesh* g = gpuMesh(pick->mesh);
    if (!g) return full;
    ++stats_.coarserForms;
    return g;
}

// Returns the GPU copy of a mesh, uploading it on first sight or when its revision differs from
// the stored one. Code that edits a mesh in place must therefore change the revision, or the old
// shape stays on screen. A mesh without vertices or indices gives null, which gather() takes as
// nothing to draw.
GlRenderer::GpuMesh* GlRenderer::gpuMesh(const std::shared_ptr<const Mesh>& m) {
    if (!m || m->positions.empty() || m->indices.empty()) return nullptr;
    auto it = meshes_.find(m.get());
    if (it != meshes_.end()) {
        GpuMesh& g = it->second;
        // The address can be reused by a new mesh after the old one died.
        if (g.source.lock() == m && g.revision == m->revision) {
            g.used = true;
            return &g;
        }
    }
    // Either a new entry or a stale one under the same address. A stale entry keeps its GL names
    // and has its contents replaced below, so nothing is leaked.
    GpuMesh& g = meshes_[m.get()];
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // A weak reference: the cache does not keep the mesh alive, and dropUnusedMeshes() can see
    // when it has died.
    g.source = m;
    g.revision = m->revision;
    g.used = true;
    const std::size_t n = m->positions.size();
    // The first blend shape is the one uploaded, matching gather(), which reads weight 0. Further
    // shapes have no effect on the picture.
    const BlendShape* bs = m->blendShapes.empty() ? nullptr : &m->blendShapes[0];
    // Floats per vertex: position 3, normal 3, uv 2, position delta 3, normal delta 3. The offsets
    // and sizes further down must change together with this.
    constexpr int kStride = 14;
    // Zero-filled, so a mesh without a blend shape has zero deltas and the weight does not move
    // it.
    std::vector<float> v(n * kStride, 0.0f);
    float longest = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        float* o = &v[i * kStride];
        const glm::vec3 p = m->positions[i];
        // Normal, uv and delta lists may be shorter than the positions; the missing entries get a
        // normal along +z and zeros elsewhere.
        const glm::vec3 nr = i < m->normals.size() ? m->normals[i] : glm::vec3(0, 0, 1);
        const glm::vec2 uv = i < m->uvs.size() ? m->uvs[i] : glm::vec2(0.0f);
        o[0] = p.x, o[1] = p.y, o[2] = p.z;
        o[3] = nr.x, o[4] = nr.y, o[5] = nr.z;
        o[6] = uv.x, o[7] = uv.y;
        if (bs) {
            const glm::vec3 dp = i < bs->deltaPositions.size() ? bs->deltaPositions[i] : glm::vec3(0.0f);
            const glm::vec3 dn = i < bs->deltaNormals.size() ? bs->deltaNormals[i] : glm::vec3(0.0f);
            o[8] = dp.x, o[9] = dp.y, o[10] = dp.z;
            o[11] = dn.x, o[12] = dn.y, o[13] = dn.z;
            longest = std::max(longest, glm::length(dp));
        }
    }
    // Scales the shader's sink value to 1 at the deepest point of a full press: with a longest
    // delta of 0.5 this is 2, and 0.5 * weight 1 * 2 = 1. A shape that hardly moves gets 0, which
    // turns the shading off instead of dividing by almost nothing.
    g.cavityScale = longest > 1e-6f ? 1.0f / longest : 0.0f;
    g.pressReach = longest;
    g.cullBackFaces = m->backFacesHidden;
    // There is at least one vertex, since empty meshes returned at the top.
    g.boundsMin = g.boundsMax = glm::vec3(v[0], v[1], v[2]);
    for (std::size_t i = 0; i < n; ++i) {
        const float* o = &v[i * kStride];
        const glm::vec3 p(o[0], o[1], o[2]), pressed = p + glm::vec3(o[8], o[9], o[10]);
        // The box holds both the resting and the fully pressed vertex. A weight between 0 and 1
        // puts the vertex on the line between the two, so it stays inside; gather() widens the box
        // for an overshoot.
        g.boundsMin = glm::min(g.boundsMin, glm::min(p, pressed));
        g.boundsMax = glm::max(g.boundsMax, glm::max(p, pressed));
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
    const GLsizei stride = kStride * sizeof(float);
    // Offsets in floats for shader locations 0 to 4, in the order of the inputs of kMeshVs.
    const int offsets[] = {0, 3, 6, 8, 11};
    const int sizes[] = {3, 3, 2, 3, 3};
    for (GLuint a = 0; a < 5; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offsets[a] * sizeof(float))));
    }
    // The index buffer binding is stored in the vertex array, so it has to be made while g.vao is
    // bound; drawPass() later binds the vertex array alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m->indices.size() * sizeof(std::uint32_t)),
                 m->indices.data(), GL_STATIC_DRAW);
    g.indexCount = static_cast<GLsizei>(m->indices.size());
    // Unbound so that a later index buffer binding does not end up in this mesh's vertex array.
    glBindVertexArray(0);
    return &g;
}

// Goes by whether the source mesh still lives, not by whether it was drawn: a live mesh out of
// view keeps its buffers. Call it after both passes, because the draw lists point into this map.
void GlRenderer::dropUnusedMeshes() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        GpuMesh& g = it->second;
        if (g.source.expired()) {
            glDeleteBuffers(1, &g.vbo);
            glDeleteBuffers(1, &g.ibo);
            glDeleteVertexArrays(1, &g.vao);
            it = meshes_.erase(it);
        } else {
            g.used = false;
            ++it;
        }
    }
}

// Draws into whatever framebuffer is bound and fills the current viewport; the size given here
// only feeds the shader's aspect ratio. cacheBackground() relies on this to shade offscreen.
void GlRenderer::shadeBackground(glm::vec4 top, glm::vec4 bottom, glm::ivec2 size) {
    glUseProgram(backgroundProgram_);
    glUniform4fv(bgTop_, 1, glm::value_ptr(top));
    glUniform4fv(bgBottom_, 1, glm::value_ptr(bottom));
    glUniform2f(bgSize_, static_cast<float>(size.x), static_cast<float>(size.y));
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Shades the background into a texture that later frames can copy, and returns whether that
// texture may be used. The caller's viewport must already have this size, since it is not set
// here.
bool GlRenderer::cacheBackground(glm::vec4 top, glm::vec4 bottom, glm::ivec2 size) {
    BackgroundCache& c = bgCache_;
    GLint draw = 0, read = 0, samples = 0;
    // The frame may be going to an offscreen target rather than framebuffer 0, so both bindings
    // are read and put back at the end. The sample count belongs to the bound framebuffer and has
    // to be read before the bindings change.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_SAMPLES, &samples);
    if (!c.program) {
        std::string err;
        c.program = gl::buildProgram(kBackgroundVs, kBackgroundCopyFs, "background copy", err);
        if (!c.program) return false;
        c.picture = glGetUniformLocation(c.program, "uPicture");
        glGenFramebuffers(1, &c.fbo);
    }
    // Storage made by glTexStorage2D cannot be resized, so another size needs a new texture,
    // attached to the framebuffer again. A change of colours alone reuses the texture.
    if (c.size != size) {
        if (c.texture) glDeleteTextures(1, &c.texture);
        glGenTextures(1, &c.texture);
        glBindTexture(GL_TEXTURE_2D, c.texture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.fbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c.texture, 0);
        c.size = size;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.fbo);
    bool ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && samples > 0) {
        // Shaded into as many samples as the frame has, then resolved: a multisampled target
        // may round a shaded colour otherwise than a plain one, and the copy must hold the
        // very bytes a direct draw leaves.
        GLuint rb = 0, fbo = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        ok = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (ok) {
            shadeBackground(top, bottom, size);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.fbo);
            // This blit resolves the samples. OpenGL ES requires equal rectangles and matching
            // formats for that, so the renderbuffer and the texture are both RGBA8 and of the same
            // size.
            glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &rb);
    } else if (ok) {
        shadeBackground(top, bottom, size);
    }
    // Put back on failure too, or the meshes that follow would be drawn into the cache's
    // framebuffer.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read));
    // A GL error still pending from earlier in the frame counts as a failure as well.
    // drawBackground() then marks the cache as failed and shades directly from there on.
    c.valid = ok && gl::takeError().empty();
    c.top = top;
    c.bottom = bottom;
    return c.valid;
}

void GlRenderer::drawBackground(glm::vec4 top, glm::vec4 bottom) {
    // Every sample, first: the opaque meshes then cover it, and the colour needs no clear.
    glDisable(GL_DEPTH_TEST);
    // The depth buffer keeps its cleared value, so meshes at any depth can cover the background.
    // render() turns the depth test and depth writes on again before the opaque pass.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    const glm::ivec2 size(vp[2], vp[3]);
    BackgroundCache& c = bgCache_;
    bool kept = c.valid && c.size == size && c.top == top && c.bottom == bottom;
    // A background that changes from frame to frame (a fade) is shaded directly; one that
    // stood still for a frame is kept, and each frame after copies it, which a software
    // rasteriser does in a fraction of the shading's time.
    if (!kept && !c.failed && size == c.lastSize && top == c.lastTop && bottom == c.lastBottom) {
        kept = cacheBackground(top, bottom, size);
        c.failed = !kept;
    }
    // Stored after the test above, which has to compare with the previous frame. With new colours,
    // frame 1 shades directly, frame 2 fills the cache and copies from it, and frame 3 only
    // copies.
    c.lastSize = size;
    c.lastTop = top;
    c.lastBottom = bottom;
    if (!kept) return shadeBackground(top, bottom, size);
    glUseProgram(c.program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, c.texture);
    glUniform1i(c.picture, 0);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// Returns the shader form for a pattern and a light count, building it on first use, or null when
// it cannot be built. The pattern must be in range here; drawPass() sees to that.
GlRenderer::MeshProgram* GlRenderer::program(SceneHost& e, int pattern, int lights) {
    // Light counts run from 0 to kMaxPointLights inclusive, hence the + 1. If the maximum were 4,
    // pattern 2 with 3 lights would be slot 2 * 5 + 3 = 13.
    const int index = pattern * (kMaxPointLights + 1) + lights;
    MeshProgram& p = programs_[index];
    if (p.id) return &p;
    if (p.failed) return nullptr;
    std::string err;
    if (buildMeshProgram(p, pattern, lights, err)) return &p;
    // Remembered so that a broken form is compiled and logged once, not again for each draw in
    // each frame.
    p.failed = true;
    e.log().write("render: " + err);
    return nullptr;
}

Camera* GlRenderer::mainCamera(SceneHost& e) {
    // The first active, enabled camera tagged "MainCamera".
    for (Camera* c : e.liveCameras())
        if (c->isActiveAndEnabled() && c->gameObject().compareTag("MainCamera")) return c;
    return nullptr;
}

// Fills the frame from one walk over the live components: camera matrices, key light, point lights
// and the two sorted draw lists. The background colours must already be in f, because the ambient
// light is mixed from them, and size.y must not be zero.
void GlRenderer::gather(SceneHost& e, const Camera& cam, glm::ivec2 size, Frame& f) {
    const float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    f.view = cam.view();
    const glm::mat4 proj = cam.projection(aspect);
    f.viewProj = proj * f.view;
    f.camPos = cam.transform().position();
    // Without a Light in the scene the key light comes from the upper left, in front.
    f.lightDir = glm::normalize(glm::vec3(-0.35f, 0.65f, 0.68f));
    f.lightColor = glm::vec3(1.0f);
    bool haveLight = false;
    std::vector<const PointLight*> pointLights;
    for (const auto& c : e.liveComponents()) {
        if (auto* pl = dynamic_cast<PointLight*>(c.get())) {
            pointLights.push_back(pl);
            continue;
        }
        if (auto* l = dynamic_cast<Light*>(c.get())) {
            // The first active light found becomes the key light; later ones are ignored.
            if (!haveLight && l->isActiveAndEnabled()) {
                haveLight = true;
                // Negated because the shader expects the direction towards the light, not the one
                // it shines in.
                f.lightDir = -l->transform().forward();
                f.lightColor = l->color * l->intensity;
            }
            continue;
        }
        auto* r = dynamic_cast<MeshRenderer*>(c.get());
        if (!r || !r->isActiveAndEnabled() || !r->mesh) continue;
        // Fetched before the view test, which needs the pressed bounds kept with the GPU copy. A
        // mesh out of view is therefore uploaded too.
        GpuMesh* g = gpuMesh(r->mesh.get());
        if (!g) continue;
        const Material* mat = r->materials.empty() || !r->materials[0] ? &defaultMaterial() : r->materials[0].get();
        float w = 0.0f;
        // Weights are on a scale of 0 to 100 and the shader takes 0 to 1, so 50 becomes 0.5.
        if (auto* sk = dynamic_cast<SkinnedMeshRenderer*>(r)) w = sk->getBlendShapeWeight(0) / 100.0f;
        const glm::mat4& model = r->transform().localToWorld();
        // Weights past the pressed form (an overshoot) reach further than its bounds.
        const float beyond = std::max(0.0f, std::fabs(w) - 1.0f) * g->pressReach;
        // The margin is in the model's own units: with a weight of 120 and a press reach of 0.2, w
        // is 1.2 and the box grows by 0.2 * 0.2 = 0.04 on each side.
        if (outsideView(f.viewProj * model, g->boundsMin - beyond, g->boundsMax + beyond)) {
            ++stats_.meshesOutOfView;
            continue;
        }
        // Done after the view test, so a hidden mesh does not cause an upload of its coarser form.
        // proj[1][1] is the vertical zoom, and a lens shift leaves it unchanged.
        g = detailFor(*r->mesh.get(), g, model, f.view, proj[1][1], size.y);
        // Depth is measured at the object's origin, not at its nearest point. The view looks along
        // -z, so the negated z grows with distance.
        const glm::vec4 viewPos = f.view * model[3];
        Draw d{r, g, mat, model, w, -viewPos.z};
        (mat->color.get().a < 0.999f ? f.blended : f.opaque).push_back(d);
    }
    // Opaque front to back (hidden pixels are not shaded), blended back to front.
    std::sort(f.opaque.begin(), f.opaque.end(), [](const Draw& a, const Draw& b) { return a.depth < b.depth; });
    // For opaque meshes the order only saves shading, as the depth test settles what shows. Here
    // it decides the colours, because blended meshes do not write depth.
    std::sort(f.blended.begin(), f.blended.end(), [](const Draw& a, const Draw& b) { return a.depth > b.depth; });
    // Ambient from the background: a cool sky above, a warmer, darker bounce below.
    f.sky = glm::mix(glm::vec3(1.0f), glm::vec3(f.bgTop), 0.35f);
    f.ground = glm::mix(glm::vec3(0.62f, 0.56f, 0.58f), glm::vec3(f.bgBottom), 0.3f);
    f.points = PointLightFrame::gather(pointLights, f.camPos);
}

// Draws one list in the order given, changing program and culling only where a draw differs from
// the one before. Depth and blend state are the caller's job.
void GlRenderer::drawPass(SceneHost& e, const Frame& f, const std::vector<Draw>& draws, bool blended) {
    const MeshProgram* current = nullptr;
    // Uniform values are kept by each program, so the values shared by the whole frame are sent
    // once per program and pass, even when draws switch back and forth between programs.
    bool frameSet[kPrograms] = {};
    // Starting at -1 matches no mode, so the first opaque draw sets the culling state itself.
    int culling = -1;  // 0 both faces, 1 counter-clockwise fronts, 2 clockwise (mirrored)
    // This relies on render() having disabled culling just before the blended pass.
    if (blended) culling = 0;
    for (const Draw& d : draws) {
        auto* g = static_cast<GpuMesh*>(d.gpu);
        int pattern = static_cast<int>(d.material->pattern.get());
        // An unknown pattern is drawn plain, which also keeps the index into programs_ within the
        // array.
        if (pattern < 0 || pattern >= kPatterns) pattern = 0;
        // A form that cannot be built draws the plain colour.
        MeshProgram* p = program(e, pattern, f.points.count);
        if (!p) p = program(e, 0, f.points.count);
        // Reached when the plain form for this number of lights cannot be built either; the mesh
        // is then left out.
        if (!p) continue;
        if (p != current) {
            glUseProgram(p->id);
            current = p;
        }
        const auto index = static_cast<std::size_t>(p - programs_);
        if (!frameSet[index]) {
            frameSet[index] = true;
            glUniformMatrix4fv(p->viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
            glUniform3fv(p->lightDir, 1, glm::value_ptr(f.lightDir));
            glUniform3fv(p->lightColor, 1, glm::value_ptr(f.lightColor));
            glUniform3fv(p->camPos, 1, glm::value_ptr(f.camPos));
            glUniform3fv(p->sky, 1, glm::value_ptr(f.sky));
            glUniform3fv(p->ground, 1, glm::value_ptr(f.ground));
            p->points.upload(f.points);
        }
        // Normals need the inverse transpose to stay upright on a stretched surface: under a scale
        // of (2, 1, 1) their x part is halved while positions double theirs. The shader normalizes
        // the result.
        const glm::mat3 normalMat = glm::inverseTranspose(glm::mat3(d.model));
        glUniformMatrix4fv(p->model, 1, GL_FALSE, glm::value_ptr(d.model));
        glUniformMatrix3fv(p->normalMat, 1, GL_FALSE, glm::value_ptr(normalMat));
        glUniform1f(p->weight, d.weight);
        glUniform1f(p->cavity, g->cavityScale);
        glUniform4fv(p->color, 1, glm::value_ptr(d.material->color.get()));
        glUniform1f(p->gloss, d.material->gloss);
        if (p->patternColor >= 0) {
            glUniform4fv(p->patternColor, 1, glm::value_ptr(d.material->patternColor.get()));
            glUniform1f(p->patternScale, d.material->patternScale);
        }
        // A mirroring transform turns the winding over.
        // See-through meshes keep both faces: their far side shows through the near one.
        const int cull = !g->cullBackFaces || blended ? 0 : glm::determinant(glm::mat3(d.model)) < 0 ? 2 : 1;
        // A scale of (-1, 1, 1) has determinant -1 and gives mode 2, where clockwise triangles are
        // the front. Without that, a mirrored mesh would show its inside.
        if (cull != culling) {
            culling = cull;
            if (cull == 0) {
                glDisable(GL_CULL_FACE);
            } else {
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                glFrontFace(cull == 1 ? GL_CCW : GL_CW);
            }
        }
        glBindVertexArray(g->vao);
        // The null pointer is an offset of 0 into the index buffer stored in the vertex array. The
        // index type has to match the 32-bit indices uploaded by gpuMesh().
        glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.meshDraws;
    }
}

// Draws one frame into the bound framebuffer: background, opaque meshes, blended meshes, then the
// UI. The counters are reset even when nothing can be drawn, so they do not show an earlier
// frame's numbers.
void GlRenderer::render(SceneHost& e, glm::ivec2 size) {
    stats_ = Stats{};
    if (!ready() || size.x <= 0 || size.y <= 0) return;
    // Has to come before the background, which reads its size back from the viewport.
    glViewport(0, 0, size.x, size.y);
    // Clears obey the scissor box, so one left on would clear only part of the frame.
    glDisable(GL_SCISSOR_TEST);
    // A depth clear does nothing while depth writes are off, and a frame without a camera ends
    // with them off, because drawBackground() disables them.
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    Camera* cam = mainCamera(e);
    // Supplies the background colours when there is no main camera; the background and UI are then
    // drawn without meshes.
    const Camera defaults;
    Frame f;
    f.bgTop = cam ? cam->backgroundTop : defaults.backgroundTop;
    f.bgBottom = cam ? cam->backgroundBottom : defaults.backgroundBottom;
    if (background_) {
        // The background writes every sample, so the old colour is only declared unneeded (a
        // tiled GPU then skips loading it) instead of cleared: a software rasteriser pays a
        // clear per sample, and drawing the background first costs less than testing it
        // against the depth of every mesh afterwards.
        GLint fbo = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &fbo);
        // The default framebuffer names its colour buffer GL_COLOR, while a framebuffer object
        // names the attachment.
        const GLenum colour = fbo ? GL_COLOR_ATTACHMENT0 : GL_COLOR;
        glInvalidateFramebuffer(GL_DRAW_FRAMEBUFFER, 1, &colour);
        glClear(GL_DEPTH_BUFFER_BIT);
        drawBackground(f.bgTop, f.bgBottom);
    } else {
        // Pixels that nothing covers keep alpha 0.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    if (cam) {
        gather(e, *cam, size, f);
        if (mark_) mark_("meshes gathered");
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        drawPass(e, f, f.opaque, false);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Alpha has its own factors so that the target collects coverage: a mesh of alpha 0.5 over
        // an empty pixel leaves 0.5, where GL_SRC_ALPHA would leave 0.25.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Blended meshes are still hidden by opaque ones, but do not hide one another when their
        // origins sort them in a different order than their surfaces overlap.
        glDepthMask(GL_FALSE);
        drawPass(e, f, f.blended, true);
        glDepthMask(GL_TRUE);
        glBindVertexArray(0);
        // Must wait until both passes are done, as the draws hold pointers to the entries that may
        // be erased here.
        dropUnusedMeshes();
        if (mark_) mark_("meshes drawn");
    }
    stats_.gpuMeshes = meshes_.size();

    // The UI goes over everything whatever its depth, and is drawn without a camera too.
    glDisable(GL_DEPTH_TEST);
    stats_.uiDraws = ui_->render(e, size);
    if (mark_) mark_("ui drawn");
}

}  // namespace qb
