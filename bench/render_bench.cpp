// Rendering cost offscreen (4x MSAA, Mesa's software rasteriser where there is no GPU): one
// frame of every scene of the build list next to a bare clear and resolve of the same target,
// alternating in one run, at 720x1280 and at 1080x2400 (goal: within 3x); the rainbow board next
// to the shape board (goal: within 1.3x); and where the time from nothing to the first drawn
// frame goes in this process (its goal against a bare window is window_bench's: in one process
// the driver is loaded once for both sides, so a bare context costs next to nothing here).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "platform/render/GlRenderer.h"
#include "platform/render/Offscreen.h"
#include "quibbet/GameObject.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr glm::ivec2 kSize{720, 1280};

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::unique_ptr<qb::Engine> openScene(const std::string& name, int frames = 1, glm::ivec2 size = kSize) {
    auto e = std::make_unique<qb::Engine>(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    e->setScreenSize(glm::vec2(size));
    if (!e->openScene(name).empty()) throw std::runtime_error(name + " did not load");
    for (int i = 0; i < frames; ++i) e->step(1.0f / 60);
    return e;
}

std::unique_ptr<qb::Engine> shapeBoard() { return openScene("ShapeBoard"); }

// Everything a drawn frame needs, in the process's context.
struct Bench {
    std::unique_ptr<qb::EglContext> ctx;
    std::unique_ptr<qb::GlRenderer> renderer;
    std::unique_ptr<qb::RenderTarget> target;
    std::string error;
    glm::ivec2 size = kSize;

    explicit Bench(glm::ivec2 at = kSize) : size(at) {
        ctx = qb::EglContext::create(error);
        if (!ctx) {
            error = "no offscreen GL: " + error;
            return;
        }
        renderer = std::make_unique<qb::GlRenderer>();
        if (!(error = renderer->init()).empty()) return;
        target = std::make_unique<qb::RenderTarget>();
        error = target->bind(size);
    }
    ~Bench() {
        renderer.reset();
        target.reset();
    }
    // glFinish waits for the rasteriser, so each time is the frame's real cost.
    double bare() {
        const auto t0 = Clock::now();
        target->bind(size);
        glClearColor(0.8f, 0.85f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        target->resolve();
        glFinish();
        return since(t0);
    }
    double frame(qb::Engine& e) {
        const auto t0 = Clock::now();
        target->bind(size);
        renderer->render(e, size);
        target->resolve();
        glFinish();
        return since(t0);
    }
};

// One frame of a scene (after two seconds of play, its opening settled) next to a bare clear and
// resolve, the two alternating so both see the same machine load.
void BM_RenderSceneNextToBareClear(benchmark::State& state, const std::string& scene, glm::ivec2 size) {
    Bench b(size);
    if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
    auto e = openScene(scene, 120, size);
    b.frame(*e);
    double bare = 0, full = 0;
    for (auto _ : state) {
        bare += b.bare();
        const double t = b.frame(*e);
        full += t;
        state.SetIterationTime(t);
    }
    state.counters["frame_ms"] = full / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["bare_ms"] = bare / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["ratio"] = bare > 0 ? full / bare : 0.0;
    state.counters["goal"] = 3.0;
    state.counters["meshDraws"] = b.renderer->lastStats().meshDraws;
}

// The rainbow board's frame next to the shape board's, alternating.
void BM_RenderRainbowBoardNextToShapeBoard(benchmark::State& state) {
    Bench b;
    if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
    auto shape = openScene("ShapeBoard", 120);
    auto rainbow = openScene("Quibbet2", 120);
    b.frame(*shape);
    b.frame(*rainbow);
    double s = 0, r = 0;
    for (auto _ : state) {
        s += b.frame(*shape);
        const double t = b.frame(*rainbow);
        r += t;
        state.SetIterationTime(t);
    }
    state.counters["rainbow_ms"] = r / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["shape_ms"] = s / static_cast<double>(state.iterations()) * 1000.0;
    state.counters["ratio"] = s > 0 ? r / s : 0.0;
    state.counters["goal"] = 1.3;
}
BENCHMARK(BM_RenderRainbowBoardNextToShapeBoard)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseManualTime();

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

// From a new context to the first finished frame of the shape board, in its steps: the engine
// and the scene built, the renderer's shaders and buffers made, the first frame drawn (its
// meshes uploaded, its pictures rastered); next to a bare context that clears one frame, both
// alternating after the process's EGL display is up. The ratio has no goal here: loading the
// driver, which a window pays once, is outside both, so the bare side is a few milliseconds and
// any work at all is many times that. The goal against a bare window is window_bench's.
void BM_FirstFrameNextToBareClear(benchmark::State& state) {
    std::string err;
    if (!qb::EglContext::create(err)) return state.SkipWithError(("no offscreen GL: " + err).c_str());
    double bare = 0, full = 0, build = 0, init = 0, first = 0;
    for (auto _ : state) {
        {
            const auto t0 = Clock::now();
            auto ctx = qb::EglContext::create(err);
            auto target = std::make_unique<qb::RenderTarget>();
            target->bind(kSize);
            glClearColor(0.8f, 0.85f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glFinish();
            bare += since(t0);
            target.reset();
        }
        {
            const auto t0 = Clock::now();
            auto ctx = qb::EglContext::create(err);
            auto e = shapeBoard();
            const auto t1 = Clock::now();
            auto renderer = std::make_unique<qb::GlRenderer>();
            renderer->init();
            auto target = std::make_unique<qb::RenderTarget>();
            target->bind(kSize);
            glFinish();
            const auto t2 = Clock::now();
            renderer->render(*e, kSize);
            glFinish();
            const auto t3 = Clock::now();
            full += std::chrono::duration<double>(t3 - t0).count();
            build += std::chrono::duration<double>(t1 - t0).count();
            init += std::chrono::duration<double>(t2 - t1).count();
            first += std::chrono::duration<double>(t3 - t2).count();
            renderer.reset();
            target.reset();
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bare / n * 1000.0;
    state.counters["full_ms"] = full / n * 1000.0;
    state.counters["build_ms"] = build / n * 1000.0;
    state.counters["renderer_init_ms"] = init / n * 1000.0;
    state.counters["first_render_ms"] = first / n * 1000.0;
    state.counters["times_bare"] = bare > 0 ? full / bare : 0.0;
}
BENCHMARK(BM_FirstFrameNextToBareClear)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes;
    {
        qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
        scenes = e.content().buildList();
    }
    for (const glm::ivec2 size : {kSize, glm::ivec2(1080, 2400)})
        for (const std::string& scene : scenes) {
            const std::string name = "BM_RenderSceneNextToBareClear/" + scene +
                                     (size == kSize ? "" : "/" + std::to_string(size.x) + "x" + std::to_string(size.y));
            benchmark::RegisterBenchmark(name.c_str(), [scene, size](benchmark::State& st) {
                BM_RenderSceneNextToBareClear(st, scene, size);
            })->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseManualTime();
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
