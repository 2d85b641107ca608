// `quibbet --card-pictures`: renders each toy's board for its menu card, from the scene's main
// camera as authored (the camera fit is held off; the UI and the background are left out, so
// the picture depends on the board alone and the card shows through around it), on a square
// screen, cropped to the board and scaled down; then writes the stamp --check compares with.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "platform/app/Engine.h"
#include "platform/app/Program.h"
#include "platform/content/CardPictures.h"
#include "platform/render/CameraFit.h"
#include "platform/render/Offscreen.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

constexpr int kRender = 1024;  // the square it is rendered at, before cropping

// Screen points of what the camera frames: its fit's board where it has one, else every
// renderer drawn.
std::vector<glm::vec2> boardOnScreen(Engine& e, const Camera& cam, glm::vec2 screen) {
    std::vector<glm::vec3> world;
    if (auto* fit = cam.gameObject().getComponent<CameraFit>()) world = fit->restPoints();
    if (world.empty())
        for (auto& c : e.liveComponents()) {
            auto* r = dynamic_cast<MeshRenderer*>(c.get());
            if (!r || !r->isActiveAndEnabled() || !r->mesh.get()) continue;
            const Mesh& m = *r->mesh.get();
            for (int i = 0; i < 8; ++i) {
                const glm::vec3 p{i & 1 ? m.boundsMax.x : m.boundsMin.x, i & 2 ? m.boundsMax.y : m.boundsMin.y,
                                  i & 4 ? m.boundsMax.z : m.boundsMin.z};
                world.push_back(r->transform().transformPoint(p));
            }
        }
    std::vector<glm::vec2> out;
    for (const glm::vec3& p : world) {
        const glm::vec3 s = cam.worldToScreenPoint(p, screen);
        if (s.z > 0) out.emplace_back(s.x, s.y);
    }
    return out;
}

// Box filter from the square crop of premultiplied `rgba` (side `side` at `at`) into size x
// size straight-alpha RGBA; what no mesh covers stays clear.
std::vector<std::uint8_t> cropAndShrink(const std::vector<std::uint8_t>& rgba, int width, glm::vec2 at, float side, int size) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * size * 4);
    const float step = side / static_cast<float>(size);
    const int taps = std::max(1, static_cast<int>(std::ceil(step)));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < taps; ++j)
                for (int i = 0; i < taps; ++i) {
                    const int sx = std::clamp(static_cast<int>(at.x + (x + (i + 0.5f) / taps) * step), 0, width - 1);
                    const int sy = std::clamp(static_cast<int>(at.y + (y + (j + 0.5f) / taps) * step), 0, width - 1);
                    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(sy) * width + sx) * 4];
                    for (int k = 0; k < 4; ++k) acc[k] += p[k];
                }
            std::uint8_t* d = &out[(static_cast<std::size_t>(y) * size + x) * 4];
            const float a = acc[3] / (taps * taps);
            d[3] = static_cast<std::uint8_t>(std::lround(a));
            // Colour in 64 levels a channel: no banding shows on the small picture, and the
            // file is a third smaller.
            for (int k = 0; k < 3; ++k) {
                const float v = d[3] ? std::clamp(acc[k] / (taps * taps) * 255.0f / a, 0.0f, 255.0f) : 0.0f;
                d[k] = static_cast<std::uint8_t>(std::lround(std::round(v * 63.0f / 255.0f) * 255.0f / 63.0f));
            }
        }
    return out;
}

}  // namespace

std::string renderCardPicture(const std::string& dir, const std::string& scene, std::vector<std::uint8_t>& rgba) {
    EngineOptions opts;
    opts.contentDir = dir;
    opts.memorySettings = true;
    opts.ads = "none";
    opts.screen = glm::vec2(kRender);
    Engine e(opts);
    e.setScreenSize(glm::vec2(kRender));
    if (auto errs = e.openScene(scene); !errs.empty()) return errs.front();
    for (auto& c : e.liveComponents()) {
        if (auto* fit = dynamic_cast<CameraFit*>(c.get())) fit->setEnabled(false);
        if (auto* canvas = dynamic_cast<Canvas*>(c.get())) canvas->setEnabled(false);
    }
    e.step(1.0f / 60.0f);
    const Camera* cam = Camera::main();
    if (!cam) return "scenes/" + scene + ".json: no main camera to picture the board from";
    const glm::vec2 screen(kRender);
    const auto pts = boardOnScreen(e, *cam, screen);
    if (pts.empty()) return "scenes/" + scene + ".json: the main camera sees no board";
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (auto p : pts) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    const float side = std::min(std::max(hi.x - lo.x, hi.y - lo.y) * 1.08f, static_cast<float>(kRender));
    const glm::vec2 at = glm::clamp((lo + hi) * 0.5f - side * 0.5f, glm::vec2(0), glm::vec2(kRender - side));
    std::vector<std::uint8_t> drawn;
    if (std::string why = renderMeshesOffscreen(e, glm::ivec2(kRender), drawn); !why.empty()) return why;
    rgba = cropAndShrink(drawn, kRender, at, side, cards::kPictureSize);
    return "";
}

namespace {

std::string renderCard(const std::string& dir, const std::string& scene) {
    std::vector<std::uint8_t> rgba;
    if (std::string why = renderCardPicture(dir, scene, rgba); !why.empty()) return why;
    const std::string png = cards::picturePath(dir, scene);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(png).parent_path(), ec);
    if (std::string why = writePngRgba(png, cards::kPictureSize, cards::kPictureSize, rgba); !why.empty()) return why;
    std::string error;
    const auto in = cards::inputs(dir, scene, error);
    if (!error.empty()) return error;
    return cards::writeStamp(dir, scene, in);
}

}  // namespace

int makeCardPictures(const std::string& contentDir) {
    std::string why;
    if (!offscreenAvailable(why)) {
        std::cerr << "card pictures: cannot render offscreen: " << why << '\n';
        return 1;
    }
    Content content(contentDir);
    int failed = 0;
    for (const std::string& scene : cards::scenesWithPictures(content)) {
        if (std::string err = renderCard(contentDir, scene); !err.empty()) {
            std::cerr << "card pictures: " << scene << ": " << err << '\n';
            ++failed;
        } else {
            std::cout << cards::picturePath(contentDir, scene) << '\n';
        }
    }
    return failed ? 1 : 0;
}

}  // namespace qb
