// The OpenGL ES 3.0 renderer: draws the running scenes of an engine through the main camera,
// then every canvas on top. The same code serves the window and offscreen pictures.
//
// Look: a soft key light (the scene's first Light, else one from the upper left), sky/ground
// ambient, wrap-around diffuse so shadows never go black, a broad satin highlight plus a
// gloss-dependent sharp one, a faint rim term, and darkening where a blend shape has sunk the
// surface (a pressed dimple's inside). The first blend shape is applied on the GPU, positions
// and normals, at weight/100 (also outside 0..100).
//
// Material patterns (Material::pattern, drawn in patternColor over the base colour, on the
// mesh's UVs times patternScale): "stripes", "dots", "checker", "rainbow", "waves", "grid".
// An unknown name draws the plain colour and is logged once.
//
// Point lights (PointLight) add their glow on top, see PointLightShading.h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"
#include "quibbet/Mesh.h"
#include "platform/render/PointLightShading.h"

namespace qb {

class Camera;
class SceneHost;
class MeshRenderer;
struct Material;
class UiRenderer;

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Builds shaders and buffers in the current context. Returns "" or why it failed.
    std::string init();
    bool ready() const { return programs_[0].id != 0; }

    /// Draws one frame of `e` into the bound framebuffer, `size` pixels.
    void render(SceneHost& e, glm::ivec2 size);
    /// Off: the camera's background is left out and what no mesh covers stays transparent
    /// (its lighting still comes from the background, so the board looks as in its scene).
    void setBackground(bool on) { background_ = on; }

    struct Stats {
        int meshDraws = 0;
        int meshesOutOfView = 0;  // skipped: wholly outside the camera's view
        int coarserForms = 0;     // drawn in a coarser form, being small on screen
        int uiDraws = 0;
        std::size_t gpuMeshes = 0;
    };
    const Stats& lastStats() const { return stats_; }

    /// While set, each frame reports when each of its steps ended (a start-up's timing line).
    void setStepMarks(std::function<void(const char*)> mark) { mark_ = std::move(mark); }

private:
    struct GpuMesh {
        std::weak_ptr<const Mesh> source;
        std::uint32_t revision = 0;
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei indexCount = 0;
        float cavityScale = 0.0f;  // 1 / longest blend delta, 0 without a blend shape
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};  // at rest and fully pressed
        float pressReach = 0.0f;                     // longest blend delta, for weights past 1
        bool cullBackFaces = false;
        bool used = false;
    };
    GpuMesh* gpuMesh(const std::shared_ptr<const Mesh>& m);
    /// The mesh's coarsest form that still looks the same at its size on screen.
    GpuMesh* detailFor(const Mesh& m, GpuMesh* full, const glm::mat4& model, const glm::mat4& view,
                       float projScale, int heightPixels);
    void dropUnusedMeshes();
    void drawBackground(glm::vec4 top, glm::vec4 bottom);
    void shadeBackground(glm::vec4 top, glm::vec4 bottom, glm::ivec2 size);
    bool cacheBackground(glm::vec4 top, glm::vec4 bottom, glm::ivec2 size);

    /// The background as last drawn, kept while it stands still: a frame then copies it
    /// instead of shading every pixel again.
    struct BackgroundCache {
        GLuint texture = 0, fbo = 0, program = 0;
        GLint picture = -1;
        glm::ivec2 size{0};
        glm::vec4 top{0}, bottom{0};
        bool valid = false, failed = false;
        // What the previous frame asked for: a background is kept only once it repeats.
        glm::ivec2 lastSize{0};
        glm::vec4 lastTop{-1}, lastBottom{-1};
    };

    struct MeshProgram {
        GLuint id = 0;
        bool failed = false;  // did not build; said once
        GLint model = -1, viewProj = -1, normalMat = -1, weight = -1, cavity = -1, color = -1, gloss = -1,
              patternColor = -1, patternScale = -1, lightDir = -1, lightColor = -1, camPos = -1, sky = -1, ground = -1;
        PointLightUniforms points;
    };
    static bool buildMeshProgram(MeshProgram& p, int pattern, int lights, std::string& error);
    /// The program of a pattern and a number of point lights, built on first use; nullptr if
    /// it cannot be built.
    MeshProgram* program(SceneHost& e, int pattern, int lights);

    struct Draw {
        const MeshRenderer* renderer;
        void* gpu;  // the renderer's GpuMesh
        const Material* material;
        glm::mat4 model;
        float weight;
        float depth;
    };
    /// What one frame draws through the main camera, and with what light.
    struct Frame {
        glm::vec4 bgTop{0}, bgBottom{0};
        glm::mat4 view{1}, viewProj{1};
        glm::vec3 camPos{0}, lightDir{0}, lightColor{0}, sky{0}, ground{0};
        PointLightFrame points;
        std::vector<Draw> opaque, blended;
    };
    static Camera* mainCamera(SceneHost& e);
    /// The camera's view, the lights and the meshes in view, sorted for drawing.
    void gather(SceneHost& e, const Camera& cam, glm::ivec2 size, Frame& f);
    void drawPass(SceneHost& e, const Frame& f, const std::vector<Draw>& draws, bool blended);

    static constexpr int kPatterns = 7;  // Material::Pattern's values
    static constexpr int kPrograms = kPatterns * (kMaxPointLights + 1);
    MeshProgram programs_[kPrograms];  // by pattern, then by number of point lights
    bool background_ = true;
    GLuint backgroundProgram_ = 0, emptyVao_ = 0;
    GLint bgTop_ = -1, bgBottom_ = -1, bgSize_ = -1;
    BackgroundCache bgCache_;
    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::function<void(const char*)> mark_;
    std::unique_ptr<UiRenderer> ui_;
    Stats stats_;
};

}  // namespace qb
