// Per-frame cost of the engine as a player pays it, every scene of the build list with its
// settings in a SQLite file on disk: a fresh finger pressing in every frame (goal: under 15 us
// in every scene), a press that pays a coin (the same goal), a pointer that only moves (goal:
// under 5 us); press frames as the rainbow board grows to 16 times its dimples (goal: at most
// 1.5x the figure at 1x); idle frames of every scene, the rainbow board's against 3 us; one
// press ray cast; and what the window builds at start behind its loading panel, per scene.
// The press frames say beside their time how much of it the settings store took (commit_us:
// its writes, each a commit to the file; store_us: every call) and what one bare SQLite upsert
// costs on the same disk in the same run (bare_upsert_us), so a miss reads as the game's own
// work or the disk's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/Headless.h"
#include "quibbet/SettingsStore.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "../tests/support/TempDir.h"
#include "BareSqlite.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Each benchmark's settings in a folder of its own.
struct BenchDir : qbtest::TempDir {
    BenchDir() : qbtest::TempDir("quibbet-engine-bench") {}
};

// The game's settings store with the time spent in it added up: every call, and the writes
// apart (each a commit to the file).
class TimedStore final : public qb::SettingsStore {
    template <class F>
    auto timed(F&& f) const {
        const auto t0 = Clock::now();
        struct Add {
            const TimedStore& s;
            Clock::time_point t0;
            ~Add() { s.all_ += std::chrono::duration<double, std::micro>(Clock::now() - t0).count(); }
        } add{*this, t0};
        return f();
    }
    template <class F>
    void timedWrite(F&& f) {
        const double before = all_;
        timed(f);
        writes_ += all_ - before;
        each_.push_back(all_ - before);
    }

public:
    explicit TimedStore(std::unique_ptr<qb::SettingsStore> inner) : in_(std::move(inner)) {}
    double storeUs() const { return all_; }
    double commitUs() const { return writes_; }
    // The median of the writes from the `from`th on (0 when there were none).
    double commitMedianUs(std::size_t from) const {
        if (from >= each_.size()) return 0;
        std::vector<double> v(each_.begin() + static_cast<std::ptrdiff_t>(from), each_.end());
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
    std::size_t commits() const { return each_.size(); }

    std::int32_t getInt(const std::string& k, std::int32_t f) const override { return timed([&] { return in_->getInt(k, f); }); }
    std::string getString(const std::string& k, const std::string& f) const override {
        return timed([&] { return in_->getString(k, f); });
    }
    void setInt(const std::string& k, std::int32_t v) override { timedWrite([&] { in_->setInt(k, v); }); }
    void setString(const std::string& k, const std::string& v) override { timedWrite([&] { in_->setString(k, v); }); }
    bool hasKey(const std::string& k) const override { return timed([&] { return in_->hasKey(k); }); }
    void deleteKey(const std::string& k) override { timedWrite([&] { in_->deleteKey(k); }); }
    std::vector<qb::SettingValue> all() const override { return timed([&] { return in_->all(); }); }
    std::optional<std::int32_t> readInt(const std::string& k) const override { return timed([&] { return in_->readInt(k); }); }
    qb::IntChange changeInt(const std::string& k, std::int32_t d, std::optional<std::int32_t> atLeast) override {
        qb::IntChange r;
        timedWrite([&] { r = in_->changeInt(k, d, atLeast); });
        return r;
    }
    qb::SettingsHealth health() const override { return timed([&] { return in_->health(); }); }
    void maintain() override { timed([&] { in_->maintain(); }); }
    std::string takeNotice() override { return timed([&] { return in_->takeNotice(); }); }
    void countAs(const std::string& k, const std::string& one, const std::string& many) override {
        timed([&] { in_->countAs(k, one, many); });
    }

private:
    std::unique_ptr<qb::SettingsStore> in_;
    mutable double all_ = 0, writes_ = 0;
    std::vector<double> each_;  // every write's time
};

// The screen points of every live collider the main camera sees (what a finger can press).
std::vector<glm::vec2> pressablePoints(qb::Engine& e, const std::vector<qb::BoxCollider*>& colliders) {
    std::vector<glm::vec2> points;
    qb::Camera* cam = qb::Camera::main();
    for (qb::BoxCollider* c : colliders) {
        if (!cam || !c->isActiveAndEnabled()) continue;
        const glm::vec3 s = cam->worldToScreenPoint(c->worldCenter(), e.screenSize());
        if (s.z > 0 && s.x >= 0 && s.y >= 0 && s.x < e.screenSize().x && s.y < e.screenSize().y) points.emplace_back(s.x, s.y);
    }
    return points;
}
std::vector<glm::vec2> pressablePoints(qb::Engine& e) { return pressablePoints(e, e.liveColliders()); }

// A scene after a second of play, its settings on disk (timed), and what a finger can press.
struct Scene {
    explicit Scene(const std::string& name) : e(options(dir, store)), run(e) {
        if (!e.openScene(name).empty()) throw std::runtime_error(name + " did not load");
        run.frames(60);
        points = pressablePoints(e);
    }
    static qb::EngineOptions options(const BenchDir& dir, TimedStore*& store) {
        qb::EngineOptions o;
        o.contentDir = QUIBBET_CONTENT_DIR;
        o.dataDir = dir.path().string();
        o.openSettings = [&dir, &store] {
            auto timed = std::make_unique<TimedStore>(qb::openSqliteSettings(dir.path().string()).store);
            store = timed.get();
            return timed;
        };
        return o;
    }
    BenchDir dir;
    TimedStore* store = nullptr;  // the engine's
    qb::Engine e;
    qb::ScriptRunner run;
    std::vector<glm::vec2> points;
};

double perFrameUs(Clock::time_point t0, benchmark::State& state, double pausedUs = 0) {
    return (std::chrono::duration<double, std::micro>(Clock::now() - t0).count() - pausedUs) /
           static_cast<double>(state.iterations());
}

// Real frames are 1/60 s apart, and the settings store's helper thread checkpoints the file's
// WAL in that time. Frames of coins run back to back starve it: the WAL then grows without end
// (tens of MB in a second, which no player's 60 presses a second come near) and every commit
// pays for it. Every so many frames the helper is left a couple of milliseconds, untimed.
struct CheckpointRoom {
    int every;
    int frames = 0;
    double pausedUs = 0;  // to take off the measured time
    void afterFrame(benchmark::State& state) {
        if (++frames % every != 0) return;
        state.PauseTiming();
        const auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        pausedUs += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        state.ResumeTiming();
    }
};

// A press frame's figures: its time against the goal of 15 us, the settings store's share of
// it (and the median of one commit since `firstCommit`), and one bare upsert on the same disk
// right after (the least a commit costs there).
void reportPressFrame(benchmark::State& state, Scene& s, double frameUs, double storeUs, double commitUs,
                      std::size_t firstCommit) {
    state.counters["frame_us"] = frameUs;
    state.counters["commit_us"] = commitUs;
    state.counters["commit_p50_us"] = s.store->commitMedianUs(firstCommit);
    state.counters["store_us"] = storeUs;
    state.counters["bare_upsert_us"] = qbbench::bareUpsertUs(s.dir.path());
    state.counters["goal_us"] = 15;
    state.counters["ratio"] = frameUs / 15.0;
    state.counters["goal"] = 1.0;
}

// A fresh finger lands in every frame on the pressable objects in turn (the previous one
// lifts), the mouse presses and lifts with it; the toys sink, pay, flip and spring back as under
// a restless player, and every coin is written to the file.
void BM_FrameWithAPressEveryFrame(benchmark::State& state, const std::string& name) {
    Scene s(name);
    qb::InputSystem& in = s.e.inputSystem();
    const int before = s.e.settings().getInt("counter");
    const double store0 = s.store->storeUs(), commit0 = s.store->commitUs();
    const std::size_t commits0 = s.store->commits();
    CheckpointRoom room{64};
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
        room.afterFrame(state);
    }
    const double us = perFrameUs(t0, state, room.pausedUs);
    const double n = static_cast<double>(state.iterations());
    reportPressFrame(state, s, us, (s.store->storeUs() - store0) / n, (s.store->commitUs() - commit0) / n, commits0);
    state.counters["pressable"] = static_cast<double>(s.points.size());
    state.counters["coins"] = s.e.settings().getInt("counter") - before;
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
            // In the running scene first, so its parts are woken and started as a scene's own are.
            o->parent()->addChild(copy);
            auto& cr = copy->addComponent<qb::SkinnedMeshRenderer>();
            cr.mesh = r->mesh.get();
            cr.materials = r->materials.get();
            auto& cb = copy->addComponent<qb::BoxCollider>();
            cb.center = box->center;
            cb.size = box->size;
        }
    }
}

// A fresh finger in every frame on the pressable points in turn, as the board grows: what a
// press costs must not grow with the dimples it does not touch.
void BM_PressFrameAsTheBoardGrows(benchmark::State& state) {
    const int times = static_cast<int>(state.range(0));
    Scene s("Quibbet2");
    // The original board's dimples only, so every size presses the same ones and pays the same
    // coins; their points are taken after the camera stepped back to frame the copies.
    const std::vector<qb::BoxCollider*> original = s.e.liveColliders();
    multiplyDimples(s.e, times);
    s.run.frames(2);
    const std::vector<glm::vec2> points = pressablePoints(s.e, original);
    if (points.empty()) return state.SkipWithError("nothing to press");
    qb::InputSystem& in = s.e.inputSystem();
    const int before = s.e.settings().getInt("counter");
    const double commit0 = s.store->commitUs();
    CheckpointRoom room{64};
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
        room.afterFrame(state);
    }
    state.counters["frame_us"] = perFrameUs(t0, state, room.pausedUs);
    state.counters["commit_us"] = (s.store->commitUs() - commit0) / static_cast<double>(state.iterations());
    state.counters["dimples"] = static_cast<double>(s.e.liveColliders().size());
    state.counters["pressed"] = static_cast<double>(points.size());
    state.counters["coins"] = s.e.settings().getInt("counter") - before;
}

// Scenes whose toy pays no coin for a press, and why.
const char* paysNoCoin(const std::string& scene) {
    if (scene == "MidButton") return "MidButton's toy pays no coin: its held button only plays and animates";
    if (scene == "FourButtons") return "FourButtons' toy pays no coin: its buttons only press and turn the board";
    return nullptr;
}

// A press that pays: a finger lands on each pressable point in turn and lifts, with the toy
// left a quarter second to settle between presses (a flip, a spring back); only the frames in
// which a coin was paid are timed. A round of every point that pays nothing (its dimples sunk,
// the board flipped to its other face) takes the points afresh.
void BM_PayingPress(benchmark::State& state, const std::string& name) {
    Scene s(name);
    if (s.points.empty()) return state.SkipWithError("nothing to press");
    qb::InputSystem& in = s.e.inputSystem();
    int finger = 0;
    std::size_t next = 0;
    double totalUs = 0, storeUs = 0, commitUs = 0;
    const std::size_t commits0 = s.store->commits();
    CheckpointRoom room{4};  // every 64 frames, as above
    for (auto _ : state) {
        bool paid = false;
        std::size_t unpaid = 0;
        for (int attempt = 0; attempt < 400 && !paid; ++attempt) {
            if (unpaid >= s.points.size()) {
                s.points = pressablePoints(s.e);
                unpaid = 0;
                if (s.points.empty()) {  // every dimple down until the board turns and resets
                    for (int k = 0; k < 16; ++k) s.e.step(1.0f / 60);
                    continue;
                }
            }
            const glm::vec2 p = s.points[next++ % s.points.size()];
            const int before = s.e.settings().getInt("counter");
            in.mouseMove(p);
            in.touchBegin(finger, p);
            const double store0 = s.store->storeUs(), commit0 = s.store->commitUs();
            const auto t0 = Clock::now();
            s.e.step(1.0f / 60);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
            const double store = s.store->storeUs() - store0, commit = s.store->commitUs() - commit0;
            paid = s.e.settings().getInt("counter") > before;
            in.touchEnd(finger++);
            for (int k = 0; k < 15; ++k) s.e.step(1.0f / 60);
            room.afterFrame(state);
            if (paid) {
                state.SetIterationTime(us / 1e6);
                totalUs += us;
                storeUs += store;
                commitUs += commit;
            } else {
                ++unpaid;
            }
        }
        if (!paid) {
            const char* why = paysNoCoin(name);
            const std::string what = "no press paid a coin after " + std::to_string(s.e.settings().getInt("counter")) +
                                     (s.points.empty() ? " coins, and no enabled collider is left on screen" : " coins");
            return state.SkipWithError(why ? why : what.c_str());
        }
    }
    const double n = static_cast<double>(state.iterations());
    reportPressFrame(state, s, totalUs / n, storeUs / n, commitUs / n, commits0);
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
