// Per-frame cost of the engine as a player pays it, every scene of the build list with its
// settings in a SQLite file on disk: a fresh finger pressing in every frame (goal: under 15 us
// in every scene), a press that pays a coin (the same goal), a pointer that only moves (goal:
// under 5 us); press frames as the rainbow board grows to 16 times its dimples (goal: at most
// 1.5x the figure at 1x); idle frames of every scene, the rainbow board's against 3 us; one
// press ray cast; and what the window builds at start behind its loading panel, per scene.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// Repeats the board's dimples in rows beyond its own until there are `times` as many: each
// copy is moved by whole multiples of the rows' span, so every copy is a dimple of its own that
// a ray may reach, and the camera fit steps back to frame them all.
void multiplyDimples(qb::Engine& e, int times) {
    std::vector<qb::GameObject*> dimples;
    for (qb::GameObject* o : e.liveObjects())
        if (o->parent() && o->getComponent<qb::SkinnedMeshRenderer>() && o->getComponent<qb::BoxCollider>())
            dimples.push_back(o);
    if (dimples.empty()) return;
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (qb::GameObject* o : dimples) {
        lo = glm::min(lo, o->transform().localPosition());
        hi = glm::max(hi, o->transform().localPosition());
    }
    // Along the longer side of the rows, one row's spacing past the last.
    const glm::vec3 span = hi - lo;
    const int axis = span.x >= span.y && span.x >= span.z ? 0 : span.y >= span.z ? 1 : 2;
    glm::vec3 step(0);
    step[axis] = span[axis] + span[axis] / std::max<float>(1.0f, std::sqrt(static_cast<float>(dimples.size())));
    for (qb::GameObject* o : dimples) {
        const auto* r = o->getComponent<qb::SkinnedMeshRenderer>();
        const auto* box = o->getComponent<qb::BoxCollider>();
        for (int k = 1; k < times; ++k) {
            qb::ObjectPtr copy = qb::GameObject::create(o->name());
            copy->setTag(o->tag());
            copy->setLayer(o->layer());
            copy->transform().setLocalPosition(o->transform().localPosition() + step * static_cast<float>(k));
            copy->transform().setLocalRotation(o->transform().localRotation());
            copy->transform().setLocalScale(o->transform().localScale());
            auto& cr = copy->addComponent<qb::SkinnedMeshRenderer>();
            cr.mesh = r->mesh.get();
            cr.materials = r->materials.get();
            auto& cb = copy->addComponent<qb::BoxCollider>();
            cb.center = box->center;
            cb.size = box->size;
            o->parent()->addChild(copy);
        }
    }
}

// The screen points of every live collider the main camera sees.
std::vector<glm::vec2> pressablePoints(qb::Engine& e) {
    std::vector<glm::vec2> points;
    qb::Camera* cam = qb::Camera::main();
    for (qb::BoxCollider* c : e.liveColliders()) {
        if (!cam || !c->isActiveAndEnabled()) continue;
        const glm::vec3 s = cam->worldToScreenPoint(c->worldCenter(), e.screenSize());
        if (s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < e.screenSize().x && s.y < e.screenSize().y) points.emplace_back(s.x, s.y);
    }
    return points;
}

// A fresh finger in every frame on the pressable points in turn, as the board grows: what a
// press costs must not grow with the dimples it does not touch.
void BM_PressFrameAsTheBoardGrows(benchmark::State& state) {
    const int times = static_cast<int>(state.range(0));
    Scene s("Quibbet2");
    if (times > 1) {
        multiplyDimples(s.e, times);
        s.run.frames(2);
    }
    // The original board's points only, so every size presses the same dimples.
    const std::vector<glm::vec2> points = times > 1 ? pressablePoints(s.e) : s.points;
    if (points.empty()) return state.SkipWithError("nothing to press");
    qb::InputSystem& in = s.e.inputSystem();
    int i = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        const glm::vec2 p = points[static_cast<std::size_t>(i) % points.size()];
        in.mouseMove(p);
        in.mouseButton(i % 2 == 0);
        if (i > 0) in.touchEnd(i - 1);
        in.touchBegin(i, p);
        s.e.step(1.0f / 60);
        ++i;
    }
    state.counters["frame_us"] = perFrameUs(t0, state);
    state.counters["dimples"] = static_cast<double>(s.e.liveColliders().size());
}

// A press that pays: a finger lands on each pressable point in turn and lifts, with the toy
// left a quarter second to settle between presses (a flip, a spring back); only the frames in
// which a coin was paid are timed.
void BM_PayingPress(benchmark::State& state, const std::string& name) {
    Scene s(name);
    if (s.points.empty()) return state.SkipWithError("nothing to press");
    qb::InputSystem& in = s.e.inputSystem();
    int finger = 0;
    std::size_t next = 0;
    double totalUs = 0;
    for (auto _ : state) {
        bool paid = false;
        for (int attempt = 0; attempt < 400 && !paid; ++attempt) {
            const glm::vec2 p = s.points[next++ % s.points.size()];
            const int before = s.e.settings().getInt("counter");
            in.mouseMove(p);
            in.touchBegin(finger, p);
            const auto t0 = Clock::now();
            s.e.step(1.0f / 60);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            paid = s.e.settings().getInt("counter") > before;
            in.touchEnd(finger++);
            for (int k = 0; k < 15; ++k) s.e.step(1.0f / 60);
            if (paid) {
                state.SetIterationTime(us / 1e6);
                totalUs += us;
            }
        }
        if (!paid) return state.SkipWithError("no press paid a coin");
    }
    const double us = totalUs / static_cast<double>(state.iterations());
    state.counters["frame_us"] = us;
    state.counters["goal_us"] = 15;
    state.counters["ratio"] = us / 15.0;
    state.counters["goal"] = 1.0;
    if (s.e.activeSceneName() != name) state.SkipWithError(("pressing left " + name).c_str());
}

// A pointer that only moves: the mouse glides over the board's points and the UI in turn, no
// button held, so every frame picks anew and nothing is pressed.
void BM_FrameWithOnlyAPointerMoving(benchmark::State& state, const std::string& name) {
    Scene s(name);
    std::vector<glm::vec2> points = s.points;
    const glm::vec2 screen = s.e.screenSize();
    for (int k = 1; k < 8; ++k) points.push_back(screen * glm::vec2(0.13f * k, 0.117f * k));
    qb::InputSystem& in = s.e.inputSystem();
    int i = 0;
    const auto t0 = Clock::now();
    for (auto _ : state) {
        in.mouseMove(points[static_cast<std::size_t>(i) % points.size()] + glm::vec2(0.25f * static_cast<float>(i % 4)));
        ++i;
        s.e.step(1.0f / 60);
    }
    const double us = perFrameUs(t0, state);
    state.counters["frame_us"] = us;
    state.counters["goal_us"] = 5;
    state.counters["ratio"] = us / 5.0;
    state.counters["goal"] = 1.0;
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
    for (const std::string& scene : scenes) {
        benchmark::RegisterBenchmark(("BM_PayingPress/" + scene).c_str(),
                                     [scene](benchmark::State& st) { BM_PayingPress(st, scene); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_FrameWithOnlyAPointerMoving/" + scene).c_str(),
                                     [scene](benchmark::State& st) { BM_FrameWithOnlyAPointerMoving(st, scene); })
            ->Unit(benchmark::kMicrosecond);
    }
    for (const std::string& scene : scenes)
        benchmark::RegisterBenchmark(("BM_StartUpBuild/" + scene).c_str(),
                                     [scene](benchmark::State& st) { BM_StartUpBuild(st, scene); })
            ->Unit(benchmark::kMillisecond);
    // The growth ratio is worked out from the 1x and 16x rows by scripts/bench.sh.
    benchmark::RegisterBenchmark("BM_PressFrameAsTheBoardGrows", BM_PressFrameAsTheBoardGrows)
        ->Arg(1)->Arg(4)->Arg(16)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
