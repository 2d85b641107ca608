// Draws every canvas of the running scenes over the 3D view: images (procedural pictures with
// tint, opacity and horizontal fill), text labels and outline effects. Layout comes from
// Ui::screenRect and the order from Ui::drawOrder, the very functions hit testing uses, so what
// is drawn is what is clicked.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>

#include <glm/glm.hpp>

#include "platform/render/Gl.h"
#include "quibbet/Pictures.h"

namespace qb {

class SceneHost;
class GameObject;
class Image;
class Text;
class Outline;

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Builds the shader in the current context; "" or why it failed.
    std::string init();
    /// Draws the canvases into the bound framebuffer; returns the number of draw calls.
    int render(SceneHost& e, glm::ivec2 size);

private:
    struct Texture {
        GLuint id = 0;
        std::uint64_t lastUsed = 0;
    };
    GLuint pictureTexture(const Picture& picture, int w, int h, float unit);
    /// The texture of an "image:" picture and its size; 0 while it cannot be drawn.
    GLuint fileTexture(const std::string& path, glm::ivec2& size);
    /// How a held button draws what is on it: shrunk towards its centre by `scale`, rgb times `shade`.
    struct Look {
        glm::vec2 centre{0};
        float scale = 1.0f;
        float shade = 1.0f;
        glm::vec2 at(glm::vec2 p) const { return centre + (p - centre) * scale; }
    };
    void drawImage(const Image& img, const Outline* outline, glm::vec2 min, glm::vec2 max, float scale, const Look& look);
    void drawText(const Text& text, const Outline* outline, glm::vec2 min, glm::vec2 max, float scale, const Look& look);
    void quad(const float* verts, int count);

    static constexpr int kModes = 3;  // picture, outline, text
    struct ModeProgram {
        GLuint id = 0;
        GLint screen = -1, tex = -1, color = -1, outline = -1, edge = -1;
    };
    /// Makes the program of a mode current, with the frame's uniforms set once per frame.
    const ModeProgram& use(int mode);

    ModeProgram programs_[kModes];
    int current_ = -1;
    bool frameSet_[kModes] = {};
    GLuint vao_ = 0, vbo_ = 0, white_ = 0, atlas_ = 0;
    std::uint32_t atlasRevision_ = ~0u;
    glm::vec2 screen_{1, 1};
    std::map<std::tuple<Picture::Shape, Picture::Glyph, int, int, int>, Texture> pictures_;
    struct FileTexture {
        GLuint id = 0;
        glm::ivec2 size{0};
    };
    std::map<std::string, FileTexture> files_;  // kept for the run: a few small card pictures
    std::string contentDir_;  // the running content's folder
    std::uint64_t frame_ = 0;
    int draws_ = 0;
};

}  // namespace qb
