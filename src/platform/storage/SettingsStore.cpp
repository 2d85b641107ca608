// Stored settings: an in-memory map for tests and tools, and the SQLite file the game keeps in
// the player's data folder. The SQLite store is used from the main thread only.
#include "platform/storage/SettingsStore.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace qb {
namespace fs = std::filesystem;

namespace {

SettingValue intSetting(const std::string& key, std::int32_t value) {
    SettingValue v;
    v.key = key;
    v.intValue = value;
    return v;
}

SettingValue stringSetting(const std::string& key, const std::string& value) {
    SettingValue v;
    v.key = key;
    v.isString = true;
    v.stringValue = value;
    return v;
}

// ---- in-memory store ---------------------------------------------------------------------

class MemorySettings final : public SettingsStore {
public:
    std::int32_t getInt(const std::string& key, std::int32_t fallback) const override {
        auto it = values_.find(key);
        return it == values_.end() || it->second.isString ? fallback : it->second.intValue;
    }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        auto it = values_.find(key);
        return it == values_.end() || !it->second.isString ? fallback : it->second.stringValue;
    }
    void setInt(const std::string& key, std::int32_t value) override {
        values_[key] = intSetting(key, value);
    }
    void setString(const std::string& key, const std::string& value) override {
        values_[key] = stringSetting(key, value);
    }
    bool hasKey(const std::string& key) const override { return values_.count(key) != 0; }
    void deleteKey(const std::string& key) override { values_.erase(key); }
    std::vector<SettingValue> all() const override {
        std::vector<SettingValue> out;
        out.reserve(values_.size());
        for (const auto& kv : values_) out.push_back(kv.second);
        return out;
    }

private:
    std::map<std::string, SettingValue> values_;
};

// ---- SQLite plumbing ---------------------------------------------------------------------

constexpr int kKindInt = 0;
constexpr int kKindString = 1;
// Long enough to ride out another instance's checkpoint, short enough not to hang a frame for long.
constexpr int kBusyTimeoutMs = 1000;

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Resets a statement when a call is done with it, so it holds no read lock between calls.
struct ResetOnExit {
    sqlite3_stmt* st;
    ~ResetOnExit() { sqlite3_reset(st); }
};

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    // Every statement rebinds all of its parameters before each step, so a static binding never
    // outlives the string it points at in any way SQLite would notice.
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::string columnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(st, column)));
}

bool isDamageCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string oneLine(std::string text, std::size_t maxLength = 200) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > maxLength) text = text.substr(0, maxLength) + "...";
    return text;
}

std::runtime_error cannotOpen(const fs::path& file, const std::string& why) {
    return std::runtime_error("settings: cannot open " + file.string() + " (" + why + ")");
}

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement and collects its rows as text. Returns the SQLite result code.
int queryRows(sqlite3* db, const char* sql, Rows& rows) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr st(raw);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c) row.push_back(columnText(st.get(), c));
        rows.push_back(std::move(row));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A result code from probing the file: damage is reported back as a reason, anything else
// (locked, no permission, I/O) says nothing about the contents and is thrown.
std::string damageOrThrow(sqlite3* db, int rc, const fs::path& file) {
    if (isDamageCode(rc)) return oneLine(sqlite3_errmsg(db));
    throw cannotOpen(file, sqlite3_errmsg(db));
}

bool equalsNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

// Empty when the file holds our table or nothing at all; else what is wrong with it.
std::string schemaProblem(sqlite3* db, const fs::path& file) {
    Rows objects;
    int rc = queryRows(db, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite!_%' ESCAPE '!'",
                       objects);
    if (rc != SQLITE_OK) return damageOrThrow(db, rc, file);
    if (objects.empty()) return {};
    bool haveTable = false;
    for (const auto& o : objects)
        if (o[0] == "table" && equalsNoCase(o[1], "settings")) haveTable = true;
    if (!haveTable) return "unexpected schema: no settings table";

    Rows columns;  // cid, name, type, notnull, dflt_value, pk
    rc = queryRows(db, "PRAGMA table_info(settings)", columns);
    if (rc != SQLITE_OK) return damageOrThrow(db, rc, file);
    static const char* const kExpected[][3] = {
        {"key", "TEXT", "1"}, {"kind", "INTEGER", "0"}, {"ival", "INTEGER", "0"}, {"sval", "TEXT", "0"}};
    bool matches = columns.size() == 4;
    for (std::size_t i = 0; matches && i < 4; ++i)
        matches = equalsNoCase(columns[i][1], kExpected[i][0]) && equalsNoCase(columns[i][2], kExpected[i][1]) &&
                  columns[i][5] == kExpected[i][2];
    if (matches) return {};
    std::string found;
    for (const auto& c : columns) found += (found.empty() ? "" : ", ") + c[1] + " " + c[2];
    return oneLine("unexpected schema: settings table has columns (" + found + ")");
}

struct ProbedFile {
    DbPtr db;            // set when the file is usable
    std::string damage;  // set when it is not
};

// Opens `file`, creating it if missing, and checks it before anything is written to it.
ProbedFile openAndCheck(const fs::path& file) {
    sqlite3* raw = nullptr;
    const int openRc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr db(raw);
    if (openRc != SQLITE_OK) throw cannotOpen(file, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(openRc));
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw cannotOpen(file, "it can only be opened read-only; check its permissions");
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Until the file has passed its checks, closing must not checkpoint a WAL into it: a damaged
    // file is moved aside byte for byte.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    ProbedFile out;
    Rows check;
    const int rc = queryRows(db.get(), "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) {
        out.damage = damageOrThrow(db.get(), rc, file);
    } else if (check.size() != 1 || check[0].empty() || check[0][0] != "ok") {
        std::string first = check.empty() || check[0].empty() ? "no result" : check[0][0];
        out.damage = oneLine("integrity check failed: " + first);
    } else {
        out.damage = schemaProblem(db.get(), file);
    }
    if (!out.damage.empty()) return out;  // closes without touching the file

    // WAL with synchronous=NORMAL: a commit has been written to the WAL file by the time the call
    // returns, so it survives the process being killed; a power cut can lose the last commits but
    // never corrupts the file (frames are checksummed). FULL would add an fsync to every coin
    // awarded, which flash storage makes costly. Should the file system refuse WAL, the rollback
    // journal SQLite stays in gives the same guarantees at NORMAL.
    Rows mode;
    int setupRc = queryRows(db.get(), "PRAGMA journal_mode=WAL", mode);
    if (setupRc == SQLITE_OK) setupRc = sqlite3_exec(db.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (setupRc == SQLITE_OK)
        setupRc = sqlite3_exec(db.get(),
                               "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, "
                               "kind INTEGER NOT NULL CHECK(kind IN (0, 1)), ival INTEGER, sval TEXT) "
                               "WITHOUT ROWID",
                               nullptr, nullptr, nullptr);
    if (setupRc != SQLITE_OK) {
        out.damage = damageOrThrow(db.get(), setupRc, file);
        return out;
    }
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    out.db = std::move(db);
    return out;
}

bool pathTaken(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// SQLite keeps a database's recent commits in these; they must travel with it, and a stale WAL
// left beside a fresh file would be replayed into it.
constexpr const char* kSideSuffixes[] = {"-wal", "-shm", "-journal"};

// Renames the damaged file (and its side files) to settings.db.damaged-<stamp>[-n]; never deletes.
fs::path moveAside(const fs::path& file, const std::string& reason) {
    const std::string base = file.string() + ".damaged-" + timestamp();
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = pathTaken(aside);
        for (const char* s : kSideSuffixes) taken = taken || pathTaken(aside.string() + s);
        if (!taken) break;
    }
    std::error_code ec;
    fs::rename(file, aside, ec);
    if (ec)
        throw std::runtime_error("settings: " + file.string() + " is damaged (" + reason +
                                 ") and could not be moved aside to " + aside.string() + " (" + ec.message() +
                                 "); move it away by hand to start with fresh settings");
    for (const char* s : kSideSuffixes) {
        const fs::path side = file.string() + s;
        if (!pathTaken(side)) continue;
        fs::rename(side, aside.string() + s, ec);
        if (ec)
            throw std::runtime_error("settings: moved damaged " + file.string() + " aside to " + aside.string() +
                                     " but could not move " + side.string() + " along (" + ec.message() +
                                     "); move it away by hand");
    }
    return aside;
}

// ---- SQLite store ------------------------------------------------------------------------

class SqliteSettings final : public SettingsStore {
public:
    SqliteSettings(DbPtr db, fs::path file) : db_(std::move(db)), file_(std::move(file)) {
        select_ = prepare("SELECT kind, ival, sval FROM settings WHERE key = ?1");
        upsert_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = excluded.sval");
        erase_ = prepare("DELETE FROM settings WHERE key = ?1");
        list_ = prepare("SELECT key, kind, ival, sval FROM settings ORDER BY key");
    }

    ~SqliteSettings() override {
        if (pending_.empty()) return;
        retryPending();
        if (!pending_.empty())
            std::fprintf(stderr, "settings: %zu change(s) could not be saved to %s and are lost (%s)\n",
                         pending_.size(), file_.c_str(), lastError_.c_str());
    }

    std::int32_t getInt(const std::string& key, std::int32_t fallback) const override {
        if (const auto* p = findPending(key)) return *p && !(*p)->isString ? (*p)->intValue : fallback;
        std::int32_t out = fallback;
        readRow(key, [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) == kKindInt) out = sqlite3_column_int(st, 1);
        });
        return out;
    }

    std::string getString(const std::string& key, const std::string& fallback) const override {
        if (const auto* p = findPending(key)) return *p && (*p)->isString ? (*p)->stringValue : fallback;
        std::string out = fallback;
        readRow(key, [&](sqlite3_stmt* st) {
            if (sqlite3_column_int(st, 0) == kKindString) out = columnText(st, 2);
        });
        return out;
    }

    bool hasKey(const std::string& key) const override {
        if (const auto* p = findPending(key)) return p->has_value();
        return readRow(key, [](sqlite3_stmt*) {});
    }

    void setInt(const std::string& key, std::int32_t value) override {
        if (!pending_.empty()) return keepUnsaved(key, intSetting(key, value));
        if (!writeInt(key, value)) saveFailed(key, intSetting(key, value));
    }

    void setString(const std::string& key, const std::string& value) override {
        if (!pending_.empty()) return keepUnsaved(key, stringSetting(key, value));
        if (!writeString(key, value)) saveFailed(key, stringSetting(key, value));
    }

    void deleteKey(const std::string& key) override {
        if (!pending_.empty()) return keepUnsaved(key, std::nullopt);
        if (!writeErase(key)) saveFailed(key, std::nullopt);
    }

    std::vector<SettingValue> all() const override {
        std::vector<SettingValue> rows;
        sqlite3_stmt* st = list_.get();
        ResetOnExit reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::string key = columnText(st, 0);
            rows.push_back(sqlite3_column_int(st, 1) == kKindString ? stringSetting(key, columnText(st, 3))
                                                                       : intSetting(key, sqlite3_column_int(st, 2)));
        }
        if (rc != SQLITE_DONE) reportReadFailure("the list of keys");
        if (pending_.empty()) return rows;

        std::map<std::string, SettingValue> merged;
        for (auto& v : rows) merged.emplace(v.key, std::move(v));
        for (const auto& [key, change] : pending_) {
            if (change) merged[key] = *change;
            else merged.erase(key);
        }
        std::vector<SettingValue> out;
        out.reserve(merged.size());
        for (auto& kv : merged) out.push_back(std::move(kv.second));
        return out;
    }

private:
    // A change that failed to reach the file; nullopt marks a deleted key.
    using Change = std::optional<SettingValue>;

    StmtPtr prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
            throw cannotOpen(file_, std::string("preparing a statement failed: ") + sqlite3_errmsg(db_.get()));
        return StmtPtr(raw);
    }

    const Change* findPending(const std::string& key) const {
        if (pending_.empty()) return nullptr;
        auto it = pending_.find(key);
        return it == pending_.end() ? nullptr : &it->second;
    }

    // Calls onRow with the key's row if it is stored; false when it is not (or cannot be read).
    template <class OnRow>
    bool readRow(const std::string& key, OnRow&& onRow) const {
        sqlite3_stmt* st = select_.get();
        ResetOnExit reset{st};
        bindText(st, 1, key);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            readFailing_ = false;
            onRow(st);
            return true;
        }
        if (rc == SQLITE_DONE) readFailing_ = false;
        else reportReadFailure("\"" + key + "\"");
        return false;
    }

    void reportReadFailure(const std::string& what) const {
        if (readFailing_) return;  // once per run of failures, not once per frame
        readFailing_ = true;
        std::fprintf(stderr, "settings: cannot read %s from %s (%s); using the default\n", what.c_str(),
                     file_.c_str(), sqlite3_errmsg(db_.get()));
    }

    bool step(sqlite3_stmt* st) {
        ResetOnExit reset{st};
        if (sqlite3_step(st) == SQLITE_DONE) return true;
        lastError_ = sqlite3_errmsg(db_.get());
        return false;
    }

    bool writeInt(const std::string& key, std::int32_t value) {
        sqlite3_stmt* st = upsert_.get();
        bindText(st, 1, key);
        sqlite3_bind_int(st, 2, kKindInt);
        sqlite3_bind_int(st, 3, value);
        sqlite3_bind_null(st, 4);
        return step(st);
    }

    bool writeString(const std::string& key, const std::string& value) {
        sqlite3_stmt* st = upsert_.get();
        bindText(st, 1, key);
        sqlite3_bind_int(st, 2, kKindString);
        sqlite3_bind_null(st, 3);
        bindText(st, 4, value);
        return step(st);
    }

    bool writeErase(const std::string& key) {
        sqlite3_stmt* st = erase_.get();
        bindText(st, 1, key);
        return step(st);
    }

    bool write(const std::string& key, const Change& change) {
        if (!change) return writeErase(key);
        return change->isString ? writeString(key, change->stringValue) : writeInt(key, change->intValue);
    }

    // A failed write (disk full, I/O error) keeps the change in memory so this run still sees it,
    // and every later write retries all of them: freed space lets them reach the file after all.
    // pending_ is non-empty exactly while saving fails, so the log gets one line per outage.
    void saveFailed(const std::string& key, Change change) {
        pending_[key] = std::move(change);
        std::fprintf(stderr,
                     "settings: cannot save \"%s\" to %s (%s); keeping unsaved changes for this run and "
                     "retrying with every change\n",
                     key.c_str(), file_.c_str(), lastError_.c_str());
    }

    void keepUnsaved(const std::string& key, Change change) {
        pending_[key] = std::move(change);
        retryPending();
        if (pending_.empty())
            std::fprintf(stderr, "settings: saving to %s works again; the changes kept since are saved\n",
                         file_.c_str());
    }

    // Writes what it can of pending_; one change that keeps failing does not hold back the rest.
    void retryPending() {
        for (auto it = pending_.begin(); it != pending_.end();)
            it = write(it->first, it->second) ? pending_.erase(it) : std::next(it);
    }

    DbPtr db_;  // declared first so the statements are finalized before it closes
    fs::path file_;
    StmtPtr select_, upsert_, erase_, list_;
    std::map<std::string, Change> pending_;
    std::string lastError_;
    mutable bool readFailing_ = false;
};

}  // namespace

std::unique_ptr<SettingsStore> makeMemorySettings() { return std::make_unique<MemorySettings>(); }

SqliteOpenResult openSqliteSettings(const std::string& dataDir) {
    if (dataDir.empty()) throw std::runtime_error("settings: no data folder given for settings.db");
    const fs::path dir(dataDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw std::runtime_error("settings: cannot create the data folder " + dir.string() + " (" +
                                 (ec ? ec.message() : std::string("a file is in the way")) + ")");
    const fs::path file = dir / "settings.db";

    SqliteOpenResult result;
    ProbedFile probed = openAndCheck(file);
    if (!probed.damage.empty()) {
        const fs::path aside = moveAside(file, probed.damage);
        result.movedAsideTo = aside.string();
        result.message = "settings: " + file.string() + " is damaged (" + probed.damage + "); moved aside to " +
                         aside.string() + " and starting with fresh settings";
        probed = openAndCheck(file);
        if (!probed.db) throw cannotOpen(file, "a fresh file is also unusable: " + probed.damage);
    }
    result.store = std::make_unique<SqliteSettings>(std::move(probed.db), file);
    return result;
}

std::string defaultDataDir() {
    // Relative XDG paths are to be ignored, as the base-directory convention asks.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "quibbet").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "quibbet").string();
    return "./quibbet-data";
}

}  // namespace qb
