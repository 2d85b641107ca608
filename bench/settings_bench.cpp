// Cost of stored settings: one durable setInt through the store next to the least a SQLite
// upsert of one row can cost (same pragmas, same table, a prepared statement, its own file), so
// the store's overhead reads as the ratio of the two; the same pair for getInt.
#include "platform/storage/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

class BenchDir {
public:
    BenchDir() {
        std::string tmpl = (fs::temp_directory_path() / "quibbet-settings-bench-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The bare baseline: what the store does for one write, minus the store.
class BareDb {
public:
    explicit BareDb(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, "
             "kind INTEGER NOT NULL CHECK(kind IN (0, 1)), ival INTEGER, sval TEXT) WITHOUT ROWID");
        upsert_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = excluded.sval");
        select_ = prepare("SELECT kind, ival, sval FROM settings WHERE key = ?1");
    }
    ~BareDb() {
        sqlite3_finalize(upsert_);
        sqlite3_finalize(select_);
        sqlite3_close(db_);
    }

    void upsertInt(const std::string& key, int value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, 0);
        sqlite3_bind_int(upsert_, 3, value);
        sqlite3_bind_null(upsert_, 4);
        if (sqlite3_step(upsert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(upsert_);
    }

    int selectInt(const std::string& key) {
        sqlite3_bind_text(select_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        int out = 0;
        if (sqlite3_step(select_) == SQLITE_ROW && sqlite3_column_int(select_, 0) == 0)
            out = sqlite3_column_int(select_, 1);
        sqlite3_reset(select_);
        return out;
    }

private:
    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
    }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db_));
        return st;
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
};

// A handful of keys, as the game keeps, so the table is not a single row.
void seed(qb::SettingsStore& store) {
    for (int i = 0; i < 16; ++i) store.setInt("lock" + std::to_string(i), 1);
}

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

void BM_BareUpsert(benchmark::State& state) {
    BenchDir dir;
    BareDb db(dir.path() / "bare.db");
    for (int i = 0; i < 16; ++i) db.upsertInt("lock" + std::to_string(i), 1);
    const std::string key = "counter";
    int value = 0;
    for (auto _ : state) db.upsertInt(key, ++value);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareUpsert);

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

BENCHMARK_MAIN();
