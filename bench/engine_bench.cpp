// Per-frame cost of the engine as a player pays it: every scene of the build list with its
// settings in a SQLite file on disk and a fresh finger pressing in every frame (goal: under
// 15 us in the busiest scene); idle frames of every scene, the rainbow board's against 3 us and,
// with 16 times its dimples, against 10 us; one press ray cast; and what the window builds at
// start behind its loading panel, per scene.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/app/Headless.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "../tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each benchmark's settings in a folder of its own.
struct BenchDir : qbtest::TempDir {
    BenchDir() : qbtest::TempDir("quibbet-engine-bench") {}
};

// A scene after a second of play, its settings on disk, and the screen points of every live
// collider the main camera sees (what a finger can press).
struct Scene {
    explicit Scene(const std::string& name)
        : e(qb::EngineOptions{QUIBBET_CONTENT_DIR, dir.path().string(), false}), run(e) {
        if (!e.openScene(name).empty()) throw std::runtime_error(name + " did not load");
        run.frames(60);
        qb::Camera* cam = qb::Camera::main();
        for (qb::BoxCollider* c : e.liveColliders()) {
            if (!cam || !c->isActiveAndEnabled()) continue;
            const glm::vec3 s = cam->worldToScreenPoint(c->worldCenter(), e.screenSize());
            if (s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < e.screenSize().x && s.y < e.screenSize().y)
                points.emplace_back(s.x, s.y);
        }
    }
    BenchDir dir;
    qb::Engine e;
    qb::ScriptRunner run;
    std::vector<glm::vec2> points;
};

double perFrameUs(Clock::time_point t0, benchmark::State& state) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / static_cast<double>(state.iterations());
}

// A fresh finger lands in every frame on the pressable objects in turn (the previous one
// lifts), the mouse presses and lifts with it; the toys sink, pay, flip and spring back as under
// a restless player, and every coin is written to the file.
void BM_FrameWithAPressEveryFrame(benchmark::State& state, const std::string& name) {
    Scene s(name);
    qb::InputSystem& in = s.e.inputSystem();
    const int before = s.e.settings().getInt("counter");
    int i = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        if (!s.points.empty()) {
            const glm::vec2 p = s.points[static_cast<std::size_t>(i) % s.points.size()];
            in.mouseMove(p);
            in.mouseButton(i % 2 == 0);
            if (i > 0) in.touchEnd(i - 1);
            in.touchBegin(i, p);
        }
        s.e.step(1.0f / 60);
        ++i;
    }
    const double us = perFrameUs(t0, state);
    state.counters["frame_us"] = us;
    state.counters["pressable"] = static_cast<double>(s.points.size());
    state.counters["coins"] = s.e.settings().getInt("counter") - before;
    state.counters["goal_us"] = 15;
    state.counters["ratio"] = us / 15.0;
    state.counters["goal"] = 1.0;
    if (s.e.activeSceneName() != name) state.SkipWithError(("pressing left " + name).c_str());
}

// Adds copies of every pressable dimple beside it until there are `times` as many.
void multiplyDimples(qb::Engine& e, int times) {
    std::vector<qb::GameObject*> dimples;
    for (qb::GameObject* o : e.liveObjects())
        if (o->parent() && o->getComponent<qb::SkinnedMeshRenderer>() && o->getComponent<qb::BoxCollider>())
            dimples.push_back(o);
    for (qb::GameObject* o : dimples) {
        const auto* r = o->getComponent<qb::SkinnedMeshRenderer>();
        for (int k = 1; k < times; ++k) {
            qb::ObjectPtr copy = qb::GameObject::create(o->name());
            copy->setTag(o->tag());
            copy->transform().setLocalPosition(o->transform().localPosition());
            auto& cr = copy->addComponent<qb::SkinnedMeshRenderer>();
            cr.mesh = r->mesh.get();
            cr.materials = r->materials.get();
            copy->addComponent<qb::BoxCollider>();
            o->parent()->addChild(copy);
        }
    }
}

void BM_IdleFrame(benchmark::State& state, const std::string& name, int times, double goalUs) {
    Scene s(name);
    if (times > 1) {
        multiplyDimples(s.e, times);
        s.run.frames(2);
    }
    const auto t0 = Clock::now();
    for (auto _ : state) s.e.step(1.0f / 60);
    const double us = perFrameUs(t0, state);
    state.counters["frame_us"] = us;
    state.counters["objects"] = static_cast<double>(s.e.liveObjects().size());
    if (goalUs > 0) {
        state.counters["goal_us"] = goalUs;
        state.counters["ratio"] = us / goalUs;
        state.counters["goal"] = 1.0;
    }
}

void BM_PressRayCastAgainstTheBoard(benchmark::State& state) {
    Scene s("ShapeBoard");
    glm::vec2 at;
    std::string err;
    if (!s.run.screenPointOf("GameObject/Board/SideA/oval", at, err)) return state.SkipWithError(err.c_str());
    qb::Camera* cam = qb::Camera::main();
    const qb::Ray ray = cam->screenPointToRay(at, s.e.screenSize());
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

// What a window builds behind its loading panel before the scene's first frame: the engine
// (its settings file opened, the content's shared definitions read) and the scene read and built.
void BM_StartUpBuild(benchmark::State& state, const std::string& name) {
    BenchDir dir;
    qb::EngineOptions opts{QUIBBET_CONTENT_DIR, dir.path().string(), false};
    opts.deterministicLoads = false;
    for (auto _ : state) {
        qb::Engine e(opts);
        if (!e.openScene(name).empty()) return state.SkipWithError((name + " did not load").c_str());
        benchmark::DoNotOptimize(e.liveComponents().size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> scenes;
    {
        qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
        scenes = e.content().buildList();
    }
    for (const std::string& scene : scenes) {
        benchmark::RegisterBenchmark(("BM_FrameWithAPressEveryFrame/" + scene).c_str(),
                                     [scene](benchmark::State& st) { BM_FrameWithAPressEveryFrame(st, scene); })
            ->Unit(benchmark::kMicrosecond);
        const bool rainbow = scene == "Quibbet2";
        benchmark::RegisterBenchmark(("BM_IdleFrame/" + scene).c_str(), [scene, rainbow](benchmark::State& st) {
            BM_IdleFrame(st, scene, 1, rainbow ? 3.0 : 0.0);
        })->Unit(benchmark::kMicrosecond);
    }
    for (const std::string& scene : scenes)
        benchmark::RegisterBenchmark(("BM_StartUpBuild/" + scene).c_str(),
                                     [scene](benchmark::State& st) { BM_StartUpBuild(st, scene); })
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_IdleFrame/Quibbet2x16dimples",
                                 [](benchmark::State& st) { BM_IdleFrame(st, "Quibbet2", 16, 10.0); })
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
