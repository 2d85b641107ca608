// Rendering cost: one frame of the shape board at 720x1280 offscreen (4x MSAA, Mesa's software
// rasteriser where there is no GPU), and the time from nothing to the first drawn frame next to
// a bare GLES context that only clears one frame, measured side by side in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "platform/app/Headless.h"
#include "platform/render/Components.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Offscreen.h"
#include "platform/scene/GameObject.h"

namespace {

constexpr glm::ivec2 kSize{720, 1280};

std::unique_ptr<qb::Engine> shapeBoard() {
    auto e = std::make_unique<qb::Engine>(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    e->setScreenSize(glm::vec2(kSize));
    if (!e->openScene("ShapeBoard").empty()) throw std::runtime_error("ShapeBoard did not load");
    e->step(1.0f / 60);
    return e;
}

// One frame of the board with two dimples pressed, drawn and finished (glFinish waits for the
// rasteriser, so the time is the frame's real cost, not the time to queue it).
void BM_RenderShapeBoard720x1280(benchmark::State& state) {
    std::string err;
    auto ctx = qb::EglContext::create(err);
    if (!ctx) return state.SkipWithError(("no offscreen GL: " + err).c_str());
    auto e = shapeBoard();
    for (const char* d : {"circle", "star"})
        e->findPath(std::string("GameObject/Board/SideA/") + d)->getComponent<qb::SkinnedMeshRenderer>()->setBlendShapeWeight(0, 100);
    auto renderer = std::make_unique<qb::GlRenderer>();
    if (!(err = renderer->init()).empty()) return state.SkipWithError(err.c_str());
    auto target = std::make_unique<qb::RenderTarget>();
    if (!(err = target->bind(kSize)).empty()) return state.SkipWithError(err.c_str());
    renderer->render(*e, kSize);
    glFinish();
    for (auto _ : state) {
        renderer->render(*e, kSize);
        glFinish();
    }
    state.counters["meshDraws"] = renderer->lastStats().meshDraws;
    state.counters["uiDraws"] = renderer->lastStats().uiDraws;
    renderer.reset();
    target.reset();
}
BENCHMARK(BM_RenderShapeBoard720x1280)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The same with the picture read back, as a screenshot does.
void BM_RenderShapeBoardAndReadBack(benchmark::State& state) {
    std::string err;
    auto ctx = qb::EglContext::create(err);
    if (!ctx) return state.SkipWithError(("no offscreen GL: " + err).c_str());
    auto e = shapeBoard();
    auto renderer = std::make_unique<qb::GlRenderer>();
    if (!(err = renderer->init()).empty()) return state.SkipWithError(err.c_str());
    auto target = std::make_unique<qb::RenderTarget>();
    std::vector<std::uint8_t> rgb;
    for (auto _ : state) {
        target->bind(kSize);
        renderer->render(*e, kSize);
        target->read(rgb);
    }
    renderer.reset();
    target.reset();
}
BENCHMARK(BM_RenderShapeBoardAndReadBack)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// From a new context to the first finished frame: the game's path (engine, scene, renderer,
// first frame of the board) against a bare context that clears one frame. Both run in every
// iteration, alternately, after the process's EGL display is up (loading the driver is the
// same for both and happens once). Goal: full / bare <= 1.5.
void BM_FirstFrameNextToBareClear(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::string err;
    if (!qb::EglContext::create(err)) return state.SkipWithError(("no offscreen GL: " + err).c_str());
    double bare = 0, full = 0;
    for (auto _ : state) {
        {
            const auto t0 = Clock::now();
            auto ctx = qb::EglContext::create(err);
            auto target = std::make_unique<qb::RenderTarget>();
            target->bind(kSize);
            glClearColor(0.8f, 0.85f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFinish();
            bare += std::chrono::duration<double>(Clock::now() - t0).count();
            target.reset();
        }
        {
            const auto t0 = Clock::now();
            auto ctx = qb::EglContext::create(err);
            auto e = shapeBoard();
            auto renderer = std::make_unique<qb::GlRenderer>();
            renderer->init();
            auto target = std::make_unique<qb::RenderTarget>();
            target->bind(kSize);
            renderer->render(*e, kSize);
            glFinish();
            full += std::chrono::duration<double>(Clock::now() - t0).count();
            renderer.reset();
            target.reset();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / n * 1000.0;
    state.counters["full_ms"] = full / n * 1000.0;
    state.counters["ratio"] = bare > 0 ? full / bare : 0.0;
}
BENCHMARK(BM_FirstFrameNextToBareClear)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
