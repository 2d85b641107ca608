// Per-frame cost of the shape board under constant pressing, and one press ray cast.
#include <benchmark/benchmark.h>

#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/render/Components.h"
#include "toys/PressDetection.h"

namespace {

struct Board {
    Board() : e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}), run(e) {
        if (!e.openScene("ShapeBoard").empty()) throw std::runtime_error("ShapeBoard did not load");
        run.frames(1);
        std::string err;
        for (const char* d : {"circle", "cube", "oval", "triangle", "star"})
            if (!run.screenPointOf(std::string("GameObject/Board/SideA/") + d, points.emplace_back(), err))
                throw std::runtime_error(err);
    }
    qb::Engine e;
    qb::ScriptRunner run;
    std::vector<glm::vec2> points;
};

// A pointer press and a fresh finger land in every frame, on the dimples in turn; the board
// sinks, pays, flips and springs back as it would under a restless player.
void BM_ShapeBoardFrameWithAPressEveryFrame(benchmark::State& state) {
    Board b;
    qb::InputSystem& in = b.e.inputSystem();
    int i = 0;
    for (auto _ : state) {
        const glm::vec2 p = b.points[static_cast<std::size_t>(i) % b.points.size()];
        in.mouseMove(p);
        in.mouseButton(i % 2 == 0);
        if (i > 0) in.touchEnd(i - 1);
        in.touchBegin(i, p);
        b.e.step(1.0f / 60);
        ++i;
    }
    state.counters["coins"] = b.e.settings().getInt("counter");
}
BENCHMARK(BM_ShapeBoardFrameWithAPressEveryFrame)->Unit(benchmark::kMicrosecond);

void BM_IdleShapeBoardFrame(benchmark::State& state) {
    Board b;
    for (auto _ : state) b.e.step(1.0f / 60);
}
BENCHMARK(BM_IdleShapeBoardFrame)->Unit(benchmark::kMicrosecond);

void BM_PressRayCastAgainstTheBoard(benchmark::State& state) {
    Board b;
    qb::Camera* cam = qb::Camera::main();
    const qb::Ray ray = cam->screenPointToRay(b.points[2], b.e.screenSize());
    std::uint32_t mask = 1u << 8;
    int hits = 0;
    for (auto _ : state) {
        qb::RaycastHit hit;
        hits += qb::Physics::raycast(ray, hit, 100.0f, mask);
        benchmark::DoNotOptimize(hit);
    }
    if (hits != static_cast<int>(state.iterations())) state.SkipWithError("the ray missed the oval");
}
BENCHMARK(BM_PressRayCastAgainstTheBoard)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
