// Cost of stored settings, each next to the least SQLite can do for it in the same run (same
// pragmas, same table, a prepared statement, its own file), printed as ratios at the end:
//   - an award (the ledger's one atomic add) against one bare upsert, in alternating blocks so
//     both see the same machine; goal: within 1.2x;
//   - the storage cost of a frame with an award over 10,000 awards, with its tail (p99.9, max):
//     checkpoints run on the store's helper thread, so no award pays for one; goal: under 2 ms;
//   - getInt against one bare select.
#include "quibbet/SettingsStore.h"
#include "../tests/support/TempDir.h"
#include "BareSqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each benchmark's settings in a folder of its own.
struct BenchDir : qbtest::TempDir {
    BenchDir() : qbtest::TempDir("quibbet-settings-bench") {}
};

using qbbench::BareDb;

// A handful of keys, as the game keeps, so the table is not a single row.
void seed(qb::SettingsStore& store) {
    for (int i = 0; i < 16; ++i) store.setInt("lock" + std::to_string(i), 1);
}

void BM_Award(benchmark::State& state) {
    BenchDir dir;
    auto store = qb::openSqliteSettings(dir.path().string()).store;
    seed(*store);
    const std::string key = "counter";
    for (auto _ : state) benchmark::DoNotOptimize(store->changeInt(key, 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Award);

void BM_BareUpsert(benchmark::State& state) {
    BenchDir dir;
    BareDb db(dir.path() / "bare.db");
    for (int i = 0; i < 16; ++i) db.upsertInt("lock" + std::to_string(i), 1);
    const std::string key = "counter";
    int value = 0;
    for (auto _ : state) {
        db.upsertInt(key, ++value);
        if (value % 1000 == 0) {
            state.PauseTiming();
            db.checkpoint();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareUpsert);

// Blocks of awards and of bare upserts in turn, each timed on its own: run one after the other,
// a load that comes and goes on the machine lands on one side only.
void BM_AwardAlternatingWithBareUpsert(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    BenchDir dir;
    auto store = qb::openSqliteSettings(dir.path().string()).store;
    seed(*store);
    BareDb db(dir.path() / "bare.db");
    for (int i = 0; i < 16; ++i) db.upsertInt("lock" + std::to_string(i), 1);
    const std::string key = "counter";
    constexpr int kBlock = 250;
    double awardNs = 0, bareNs = 0;
    int value = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int k = 0; k < kBlock; ++k) benchmark::DoNotOptimize(store->changeInt(key, 1));
        const auto t1 = Clock::now();
        for (int k = 0; k < kBlock; ++k) db.upsertInt(key, ++value);
        const auto t2 = Clock::now();
        // The store checkpoints on its helper thread; the bare file does it here, untimed.
        if (value % 1000 == 0) db.checkpoint();
        awardNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        bareNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = static_cast<double>(state.iterations()) * kBlock;
    state.counters["award_ns"] = awardNs / n;
    state.counters["bare_upsert_ns"] = bareNs / n;
    state.counters["ratio"] = bareNs > 0 ? awardNs / bareNs : 0;
    state.counters["goal"] = 1.2;
}
BENCHMARK(BM_AwardAlternatingWithBareUpsert)->UseManualTime();

void BM_StoreSetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = qb::openSqliteSettings(dir.path().string()).store;
    seed(*store);
    const std::string key = "counter";
    int value = 0;
    for (auto _ : state) store->setInt(key, ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreSetInt);

// The thread's own CPU time: a tail in wall time that is not here is the machine (preemption,
// a busy disk), not the store's work.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Each frame of a run of 10,000 that awards a coin: the award plus the store's per-frame
// maintenance, timed one by one for the tail.
std::map<std::string, double> gTail;
void BM_AwardFrames(benchmark::State& state) {
    constexpr int kAwards = 10000;
    std::vector<double> us, cpu;
    us.reserve(kAwards);
    cpu.reserve(kAwards);
    for (auto _ : state) {
        BenchDir dir;
        auto store = qb::openSqliteSettings(dir.path().string()).store;
        seed(*store);
        us.clear();
        cpu.clear();
        for (int i = 0; i < kAwards; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = threadCpuUs();
            benchmark::DoNotOptimize(store->changeInt("counter", 1));
            store->maintain();
            cpu.push_back(threadCpuUs() - c0);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    std::sort(cpu.begin(), cpu.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    gTail = {{"p50_us", at(0.5)},
             {"p99_us", at(0.99)},
             {"p99.9_us", at(0.999)},
             {"max_us", us.back()},
             {"cpu_p99.9_us", cpu[static_cast<std::size_t>(0.999 * cpu.size())]}};
    for (const auto& [k, v] : gTail) state.counters[k] = v;
}
BENCHMARK(BM_AwardFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same tail for one bare upsert a frame with SQLite's automatic checkpoints, as a reference
// for what the machine's disk does to a tail (and what the helper thread spares the frame).
std::map<std::string, double> gBareTail;
void BM_BareUpsertFrames(benchmark::State& state) {
    constexpr int kAwards = 10000;
    std::vector<double> us;
    us.reserve(kAwards);
    for (auto _ : state) {
        BenchDir dir;
        BareDb db(dir.path() / "bare.db");
        db.autoCheckpoint(1000);
        us.clear();
        for (int i = 0; i < kAwards; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            db.upsertInt("counter", i);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    gBareTail = {{"p50_us", at(0.5)}, {"p99_us", at(0.99)}, {"p99.9_us", at(0.999)}, {"max_us", us.back()}};
    for (const auto& [k, v] : gBareTail) state.counters[k] = v;
}
BENCHMARK(BM_BareUpsertFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StoreGetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = qb::openSqliteSettings(dir.path().string()).store;
    seed(*store);
    store->setInt("counter", 42);
    const std::string key = "counter";
    for (auto _ : state) benchmark::DoNotOptimize(store->getInt(key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StoreGetInt);

void BM_BareSelect(benchmark::State& state) {
    BenchDir dir;
    BareDb db(dir.path() / "bare.db");
    for (int i = 0; i < 16; ++i) db.upsertInt("lock" + std::to_string(i), 1);
    db.upsertInt("counter", 42);
    const std::string key = "counter";
    for (auto _ : state) benchmark::DoNotOptimize(db.selectInt(key));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareSelect);

}  // namespace

// Keeps each benchmark's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.iterations > 0) ns[r.benchmark_name()] = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* what, const char* a, const char* b, double goal) {
        if (!reporter.ns.count(a) || !reporter.ns.count(b)) return;
        const double r = reporter.ns[a] / reporter.ns[b];
        std::printf("%-40s %8.2fx  (goal <= %.1fx: %s)\n", what, r, goal, r <= goal ? "met" : "missed");
    };
    // The award against the bare upsert is BM_AwardAlternatingWithBareUpsert's ratio: the two
    // rows above ran one after the other, under whatever load each met.
    ratio("getInt / bare select", "BM_StoreGetInt", "BM_BareSelect", 1.2);
    if (!gTail.empty())
        std::printf("%-40s %8.1f us p99.9, %.1f us max, %.1f us p99.9 of CPU  (goal: no frame over 2000 us: %s)\n",
                    "storage cost of a frame, 10,000 awards", gTail["p99.9_us"], gTail["max_us"],
                    gTail["cpu_p99.9_us"], gTail["max_us"] < 2000 ? "met" : "missed");
    if (!gBareTail.empty())
        std::printf("%-40s %8.1f us p99.9, %.1f us max  (reference, same run)\n",
                    "bare upsert a frame, automatic checkpoints", gBareTail["p99.9_us"], gBareTail["max_us"]);
    benchmark::Shutdown();
    return 0;
}
