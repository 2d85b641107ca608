// The least SQLite can do for a stored setting: the store's pragmas and table, one prepared
// upsert and one select on a file of its own, as the reference a store's figures are read
// against in the same run.
#pragma once
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace qbbench {

class BareDb {
public:
    explicit BareDb(const std::filesystem::path& file) {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        // Checkpoints are left out of the bare statement's cost; checkpoint() runs them untimed.
        sqlite3_wal_autocheckpoint(db_, 0);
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
    BareDb(const BareDb&) = delete;
    BareDb& operator=(const BareDb&) = delete;

    void upsertInt(const std::string& key, int value) {
        sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, 0);
        sqlite3_bind_int(upsert_, 3, value);
        sqlite3_bind_null(upsert_, 4);
        if (sqlite3_step(upsert_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
        sqlite3_reset(upsert_);
    }

    void autoCheckpoint(int pages) { sqlite3_wal_autocheckpoint(db_, pages); }
    void checkpoint() { sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }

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

// The mean time of one bare upsert of the counter over `count`, on a file made in `dir` with a
// handful of keys, its WAL checkpointed untimed as often as the store's helper thread would.
inline double bareUpsertUs(const std::filesystem::path& dir, int count = 2000) {
    BareDb db(dir / "bare.db");
    for (int i = 0; i < 16; ++i) db.upsertInt("lock" + std::to_string(i), 1);
    double us = 0;
    for (int i = 0; i < count; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        db.upsertInt("counter", i);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (i % 400 == 399) db.checkpoint();
    }
    return us / count;
}

}  // namespace qbbench
