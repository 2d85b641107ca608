// The SQLite file the game keeps in the player's data folder. The store is used from the main
// thread only; its one helper thread checkpoints the WAL on a connection of its own.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/storage/MapSettings.h"

namespace qb {
namespace fs = std::filesystem;

namespace {

// ---- SQLite plumbing ---------------------------------------------------------------------

constexpr int kKindInt = 0;
constexpr int kKindString = 1;
// Opening happens before the first frame and may wait for another program's short write.
constexpr int kOpenBusyTimeoutMs = 1000;
// Every later statement runs on a frame: a busy file is given a few ms, then the change is kept
// in memory and retried.
constexpr int kFrameBusyTimeoutMs = 4;
// The last attempt to save kept changes at exit may wait longer.
constexpr int kExitBusyTimeoutMs = 500;
// A failed read is tried again this often before the last known value is used.
constexpr int kReadAttempts = 3;
// Kept changes are retried at most this often from the frame loop (and with every write).
constexpr auto kRetryInterval = std::chrono::milliseconds(250);
// Busy for this long counts as failing: the player is told coins are at risk.
constexpr auto kBusyTooLong = std::chrono::seconds(5);
// WAL pages after which the helper thread checkpoints (automatic checkpoints would sync inside
// the commit of some unlucky award).
constexpr int kCheckpointPages = 400;
// Schema version kept in PRAGMA user_version; a file with a higher one is a newer game's.
constexpr int kSchemaVersion = 1;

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

bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string oneLine(std::string text, std::size_t maxLength = 200) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > maxLength) text = text.substr(0, maxLength) + "...";
    return text;
}

StorageError cannotOpen(const fs::path& file, const std::string& why) {
    return StorageError("settings: cannot open " + file.string() + " (" + oneLine(why) + ")");
}

// SQLite's own wording for a lock does not say whose it is.
std::string openFailure(sqlite3* db, int rc) {
    if (isBusyCode(rc)) return "another program holds it locked; close that program and start again";
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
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
    throw cannotOpen(file, openFailure(db, rc));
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
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(file, ec);
    if (fs::is_symlink(st))
        throw cannotOpen(file, "it is a symbolic link; settings are kept only in a plain file");
    if (fs::is_directory(st)) throw cannotOpen(file, "it is a folder, not a settings file");
    if (fs::exists(st) && !fs::is_regular_file(st)) throw cannotOpen(file, "it is not a plain file");
    const int openRc = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    DbPtr db(raw);
    if (openRc != SQLITE_OK) throw cannotOpen(file, openFailure(db.get(), openRc));
    if (sqlite3_db_readonly(db.get(), "main") == 1)
        throw cannotOpen(file, "it can only be opened read-only; check its permissions");
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
    // Until the file has passed its checks, closing must not checkpoint a WAL into it: a damaged
    // file is moved aside byte for byte.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    ProbedFile out;
    long long fileVersion = 0;
    Rows check;
    const int rc = queryRows(db.get(), "PRAGMA quick_check", check);
    if (rc != SQLITE_OK) {
        out.damage = damageOrThrow(db.get(), rc, file);
    } else if (check.size() != 1 || check[0].empty() || check[0][0] != "ok") {
        std::string first = check.empty() || check[0].empty() ? "no result" : check[0][0];
        out.damage = oneLine("integrity check failed: " + first);
    } else {
        // A newer game's file holds the player's progress in a shape this one does not know: it
        // is neither damaged nor ours to rewrite or move.
        Rows version;
        const int vrc = queryRows(db.get(), "PRAGMA user_version", version);
        if (vrc != SQLITE_OK) throw cannotOpen(file, openFailure(db.get(), vrc));
        fileVersion = version.empty() || version[0].empty() ? 0 : std::atoll(version[0][0].c_str());
        if (fileVersion > kSchemaVersion)
            throw cannotOpen(file, "it was written by a newer version of the game (schema " +
                                       std::to_string(fileVersion) + "); nothing was changed");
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
    // Marking the version is a write; a full disk must not keep the game from starting, so a
    // failure here just leaves it for the next start.
    if (setupRc == SQLITE_OK && fileVersion < kSchemaVersion) {
        const std::string sql = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
        sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr);
    }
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
        throw StorageError("settings: " + file.string() + " is damaged (" + reason +
                                 ") and could not be moved aside to " + aside.string() + " (" + ec.message() +
                                 "); move it away by hand to start with fresh settings");
    for (const char* s : kSideSuffixes) {
        const fs::path side = file.string() + s;
        if (!pathTaken(side)) continue;
        fs::rename(side, aside.string() + s, ec);
        if (ec)
            throw StorageError("settings: moved damaged " + file.string() + " aside to " + aside.string() +
                                     " but could not move " + side.string() + " along (" + ec.message() +
                                     "); move it away by hand");
    }
    return aside;
}

// ---- the data folder's lock ------------------------------------------------------------------

// Held for the store's life: two games writing one file would interleave their awards. flock
// belongs to the open file, so the kernel drops it when the process dies, however it dies.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock() {
        if (fd_ >= 0) close(fd_);
    }

    void acquire(const fs::path& dir) {
        const fs::path file = dir / "quibbet.lock";
        // Close-on-exec: a link opener started by the game must not inherit the lock.
        fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd_ < 0)
            throw StorageError("settings: cannot use the data folder " + dir.string() + " (creating " +
                               file.filename().string() + ": " + std::strerror(errno) + ")");
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int err = errno;
            if (err == EWOULDBLOCK) {
                char buf[32] = {};
                const ssize_t n = pread(fd_, buf, sizeof buf - 1, 0);
                const long pid = n > 0 ? std::atol(buf) : 0;
                throw StorageError("settings: the game is already running with the data folder " + dir.string() +
                                   (pid > 0 ? " (process " + std::to_string(pid) + ")" : std::string()) +
                                   "; close it first or give another --data-dir");
            }
            // A file system without locks (some network mounts) still gets the game; the second
            // instance is then not caught, which the log says once.
            std::fprintf(stderr, "settings: cannot lock %s (%s); a second game on this folder would not be noticed\n",
                         file.c_str(), std::strerror(err));
            return;
        }
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd_, 0) == 0) (void)!pwrite(fd_, pid.data(), pid.size(), 0);
    }

private:
    int fd_ = -1;
};

// ---- checkpoints off the frame -----------------------------------------------------------------

// Automatic checkpoints run inside a commit and sync the file there, which stalls the press that
// happens to trigger one. The store turns them off and this thread checkpoints, on a connection
// of its own, once the WAL has grown; a PASSIVE checkpoint never blocks the game's writes.
class Checkpointer {
public:
    explicit Checkpointer(fs::path file) : file_(std::move(file)), thread_([this] { run(); }) {}
    ~Checkpointer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Called by SQLite after each commit, on the game's thread.
    static int onCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kCheckpointPages) static_cast<Checkpointer*>(self)->request();
        return SQLITE_OK;
    }

private:
    void request() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            due_ = true;
        }
        wake_.notify_one();
    }

    void run() {
        DbPtr db;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || due_; });
            if (stop_) return;
            due_ = false;
            lock.unlock();
            if (!db) {
                sqlite3* raw = nullptr;
                // Opened on first need, so a game that never fills the WAL opens nothing more.
                if (sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) ==
                    SQLITE_OK) {
                    db.reset(raw);
                    sqlite3_busy_timeout(raw, 200);
                    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
                    sqlite3_wal_autocheckpoint(raw, 0);
                } else {
                    sqlite3_close_v2(raw);
                }
            }
            // A failure leaves the WAL longer; the next request tries again.
            if (db) sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }

    fs::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool due_ = false;
    std::thread thread_;  // last: starts once the rest is set up
};

// ---- SQLite store ------------------------------------------------------------------------

class SqliteSettings final : public SettingsStore {
public:
    SqliteSettings(DbPtr db, fs::path file, std::unique_ptr<FolderLock> lock)
        : lock_(std::move(lock)), db_(std::move(db)), file_(std::move(file)) {
        select_ = prepare("SELECT kind, ival, sval FROM settings WHERE key = ?1");
        upsert_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = excluded.sval");
        erase_ = prepare("DELETE FROM settings WHERE key = ?1");
        list_ = prepare("SELECT key, kind, ival, sval FROM settings ORDER BY key");
        // Read, add and write in one statement: nothing can come between them, and a failed
        // read cannot turn into a written value. A string under the key counts as 0.
        add_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, 0, ?2, NULL) "
            "ON CONFLICT(key) DO UPDATE SET "
            "ival = CASE WHEN kind = 0 THEN max(-2147483648, min(2147483647, coalesce(ival, 0) + ?2)) ELSE ?2 END, "
            "kind = 0, sval = NULL RETURNING ival");
        spend_ = prepare(
            "UPDATE settings SET ival = max(-2147483648, min(2147483647, coalesce(ival, 0) + ?2)) "
            "WHERE key = ?1 AND kind = 0 AND coalesce(ival, 0) >= ?3 RETURNING ival");
        sqlite3_busy_timeout(db_.get(), kFrameBusyTimeoutMs);
        // Replaces SQLite's automatic checkpoints (which are a WAL hook too).
        checkpointer_ = std::make_unique<Checkpointer>(file_);
        sqlite3_wal_hook(db_.get(), &Checkpointer::onCommit, checkpointer_.get());
    }

    ~SqliteSettings() override {
        if (!pending_.empty()) {
            sqlite3_busy_timeout(db_.get(), kExitBusyTimeoutMs);
            retryPending();
        }
        if (!pending_.empty()) std::fprintf(stderr, "%s\n", lossMessage().c_str());
        // The helper's connection goes first, so closing the game's one (the last) checkpoints.
        sqlite3_wal_hook(db_.get(), nullptr, nullptr);
        checkpointer_.reset();
    }

    std::int32_t getInt(const std::string& key, std::int32_t fallback) const override {
        const Lookup l = current(key);
        return l.known && l.present && !l.value.isString ? l.value.intValue : fallback;
    }

    std::string getString(const std::string& key, const std::string& fallback) const override {
        const Lookup l = current(key);
        return l.known && l.present && l.value.isString ? l.value.stringValue : fallback;
    }

    bool hasKey(const std::string& key) const override {
        const Lookup l = current(key);
        return l.known && l.present;
    }

    std::optional<std::int32_t> readInt(const std::string& key) const override {
        const Lookup l = current(key);
        if (!l.known) return std::nullopt;
        return l.present && !l.value.isString ? l.value.intValue : 0;
    }

    void setInt(const std::string& key, std::int32_t value) override { put(key, Change::set(intSetting(key, value))); }
    void setString(const std::string& key, const std::string& value) override {
        put(key, Change::set(stringSetting(key, value)));
    }
    void deleteKey(const std::string& key) override { put(key, Change::erase()); }

    IntChange changeInt(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) override {
        if (!pending_.empty()) retryPending();
        if (!pending_.count(key)) {
            if (const auto saved = runAdd(key, delta, atLeast)) return *saved;
        }
        // Not written: build on the value known for the key, or change nothing at all.
        const Lookup l = current(key);
        if (!l.known) {
            noteUnreadable(true);
            return {IntChange::Status::Unknown, 0};
        }
        const std::int32_t before = l.present && !l.value.isString ? l.value.intValue : 0;
        if (atLeast && before < *atLeast) return {IntChange::Status::Refused, before};
        keep(key, Change::add(delta));
        return {IntChange::Status::Queued, saturatedSum(before, delta)};
    }

    std::vector<SettingValue> all() const override {
        std::map<std::string, SettingValue> merged;
        sqlite3_stmt* st = list_.get();
        ResetOnExit reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const std::string key = columnText(st, 0);
            merged[key] = sqlite3_column_int(st, 1) == kKindString ? stringSetting(key, columnText(st, 3))
                                                                    : intSetting(key, sqlite3_column_int(st, 2));
        }
        if (rc != SQLITE_DONE) {
            // Nothing listed can be trusted; the values known from earlier reads stand in.
            reportReadFailure("the list of keys");
            merged.clear();
            for (const auto& [key, v] : disk_)
                if (v) merged[key] = *v;
        }
        for (const auto& [key, change] : pending_) {
            const Lookup l = current(key);
            if (l.known && l.present) merged[key] = l.value;
            else if (l.known) merged.erase(key);
        }
        std::vector<SettingValue> out;
        out.reserve(merged.size());
        for (auto& kv : merged) out.push_back(std::move(kv.second));
        return out;
    }

    SettingsHealth health() const override {
        SettingsHealth h;
        h.unsavedChanges = pending_.size();
        h.unsavedAmount = unsavedAmount();
        h.busy = busy_;
        h.failing = failing_;
        h.unreadable = unreadable_;
        h.reason = lastError_;
        h.revision = revision_;
        return h;
    }

    void maintain() override {
        if (pending_.empty()) return;
        const auto now = std::chrono::steady_clock::now();
        if (busy_ && !failing_ && now - troubleSince_ >= kBusyTooLong) {
            failing_ = true;
            ++revision_;
        }
        if (now - lastRetry_ < kRetryInterval) return;
        retryPending();
    }

    void countAs(const std::string& key, const std::string& one, const std::string& many) override {
        if (countedKey_ == key) return;
        countedKey_ = key;
        countOne_ = one;
        countMany_ = many;
    }

private:
    // A change not yet on disk: a value, a deletion, or an amount to add to whatever is there.
    struct Change {
        enum class Op { Set, Erase, Add } op = Op::Set;
        SettingValue value;
        std::int32_t delta = 0;
        static Change set(SettingValue v) { return {Op::Set, std::move(v), 0}; }
        static Change erase() { return {Op::Erase, {}, 0}; }
        static Change add(std::int32_t d) { return {Op::Add, {}, d}; }
    };

    struct Lookup {
        bool known = false;    // false: the value cannot be told
        bool present = false;  // the key is stored
        SettingValue value;
    };

    StmtPtr prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK)
            throw cannotOpen(file_, std::string("preparing a statement failed: ") + sqlite3_errmsg(db_.get()));
        return StmtPtr(raw);
    }

    // What the file holds for `key`, retried on failure, else the value last read or written.
    Lookup stored(const std::string& key) const {
        for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
            sqlite3_stmt* st = select_.get();
            ResetOnExit reset{st};
            bindText(st, 1, key);
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                Lookup l{true, rc == SQLITE_ROW, {}};
                if (l.present)
                    l.value = sqlite3_column_int(st, 0) == kKindString ? stringSetting(key, columnText(st, 2))
                                                                      : intSetting(key, sqlite3_column_int(st, 1));
                disk_[key] = l.present ? std::optional<SettingValue>(l.value) : std::nullopt;
                readFailing_ = false;
                noteUnreadable(false);
                return l;
            }
        }
        reportReadFailure("\"" + key + "\"");
        auto it = disk_.find(key);
        if (it == disk_.end()) {
            noteUnreadable(true);
            return {};
        }
        return Lookup{true, it->second.has_value(), it->second.value_or(SettingValue{})};
    }

    // The value this run sees: the file's, with any unsaved change on top.
    Lookup current(const std::string& key) const {
        auto it = pending_.find(key);
        if (it == pending_.end()) return stored(key);
        const Change& c = it->second;
        if (c.op == Change::Op::Set) return {true, true, c.value};
        if (c.op == Change::Op::Erase) return {true, false, {}};
        Lookup base = stored(key);
        if (!base.known) return base;
        const std::int32_t before = base.present && !base.value.isString ? base.value.intValue : 0;
        return {true, true, intSetting(key, saturatedSum(before, c.delta))};
    }

    void reportReadFailure(const std::string& what) const {
        if (readFailing_) return;  // once per run of failures, not once per frame
        readFailing_ = true;
        std::fprintf(stderr, "settings: cannot read %s from %s (%s); using the value read before\n", what.c_str(),
                     file_.c_str(), sqlite3_errmsg(db_.get()));
    }

    void noteUnreadable(bool on) const {
        if (unreadable_ == on) return;
        unreadable_ = on;
        ++revision_;
    }

    // Steps a write to its end. Returns the value a RETURNING clause gave, if any.
    bool finish(sqlite3_stmt* st, std::optional<std::int32_t>* returned = nullptr) {
        ResetOnExit reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (returned) *returned = sqlite3_column_int(st, 0);
        if (rc == SQLITE_DONE) {
            noteUnreadable(false);  // the file answers again
            return true;
        }
        lastError_ = oneLine(sqlite3_errmsg(db_.get()));
        lastBusy_ = isBusyCode(rc);
        return false;
    }

    bool write(const std::string& key, const Change& c) {
        if (c.op == Change::Op::Add) return runAdd(key, c.delta, std::nullopt).has_value();
        sqlite3_stmt* st = c.op == Change::Op::Erase ? erase_.get() : upsert_.get();
        bindText(st, 1, key);
        if (c.op == Change::Op::Set) {
            sqlite3_bind_int(st, 2, c.value.isString ? kKindString : kKindInt);
            if (c.value.isString) {
                sqlite3_bind_null(st, 3);
                bindText(st, 4, c.value.stringValue);
            } else {
                sqlite3_bind_int(st, 3, c.value.intValue);
                sqlite3_bind_null(st, 4);
            }
        }
        if (!finish(st)) return false;
        disk_[key] = c.op == Change::Op::Set ? std::optional<SettingValue>(c.value) : std::nullopt;
        return true;
    }

    // The atomic add; nothing when it could not run (the reason is in lastError_).
    std::optional<IntChange> runAdd(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) {
        std::optional<std::int32_t> after;
        if (atLeast) {
            sqlite3_stmt* st = spend_.get();
            bindText(st, 1, key);
            sqlite3_bind_int(st, 2, delta);
            sqlite3_bind_int(st, 3, *atLeast);
            if (!finish(st, &after)) return std::nullopt;
            if (after) {
                disk_[key] = intSetting(key, *after);
                return IntChange{IntChange::Status::Saved, *after};
            }
            // No stored int covered it: an absent key or a string is 0, which only a minimum of
            // 0 or less accepts.
            const Lookup l = stored(key);
            if (!l.known) return std::nullopt;
            const std::int32_t before = l.present && !l.value.isString ? l.value.intValue : 0;
            if (before < *atLeast) return IntChange{IntChange::Status::Refused, before};
        }
        sqlite3_stmt* st = add_.get();
        bindText(st, 1, key);
        sqlite3_bind_int(st, 2, delta);
        if (!finish(st, &after) || !after) return std::nullopt;
        disk_[key] = intSetting(key, *after);
        return IntChange{IntChange::Status::Saved, *after};
    }

    void put(const std::string& key, Change c) {
        if (!pending_.empty()) retryPending();
        if (!pending_.count(key) && write(key, c)) return;
        keep(key, std::move(c));
    }

    // A change that could not be written (busy file, full disk, I/O error) is kept in memory so
    // this run still sees it, and retried with every write and from the frame loop: freed space
    // or a released lock lets it reach the file after all. One line per outage goes to the log.
    void keep(const std::string& key, Change c) {
        auto it = pending_.find(key);
        if (it != pending_.end() && c.op == Change::Op::Add) {
            Change& old = it->second;
            if (old.op == Change::Op::Add) old.delta = saturatedSum(old.delta, c.delta);
            else if (old.op == Change::Op::Erase) old = Change::set(intSetting(key, c.delta));
            else if (old.value.isString) old = Change::set(intSetting(key, c.delta));
            else old.value.intValue = saturatedSum(old.value.intValue, c.delta);
        } else {
            pending_[key] = std::move(c);
        }
        if (!busy_ && !failing_) {
            troubleSince_ = std::chrono::steady_clock::now();
            std::fprintf(stderr,
                         "settings: cannot save \"%s\" to %s (%s); keeping unsaved changes for this run and "
                         "retrying\n",
                         key.c_str(), file_.c_str(), lastError_.c_str());
        }
        busy_ = lastBusy_;
        failing_ = failing_ || !lastBusy_;
        ++revision_;
    }

    // Writes what it can of pending_; one change that keeps failing does not hold back the rest,
    // but a busy file stops the round, so a frame waits for it once at most.
    void retryPending() {
        lastRetry_ = std::chrono::steady_clock::now();
        const std::size_t before = pending_.size();
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (write(it->first, it->second)) {
                it = pending_.erase(it);
            } else {
                if (lastBusy_) break;
                ++it;
            }
        }
        if (pending_.size() != before) ++revision_;
        if (pending_.empty() && before > 0) {
            busy_ = failing_ = false;
            std::fprintf(stderr, "settings: saving to %s works again; the changes kept since are saved\n",
                         file_.c_str());
        }
    }

    std::int64_t unsavedAmount() const {
        if (countedKey_.empty()) return 0;
        auto it = pending_.find(countedKey_);
        if (it == pending_.end()) return 0;
        if (it->second.op == Change::Op::Add) return it->second.delta;
        if (it->second.op != Change::Op::Set || it->second.value.isString) return 0;
        auto d = disk_.find(countedKey_);
        const std::int32_t onDisk = d != disk_.end() && d->second && !d->second->isString ? d->second->intValue : 0;
        return static_cast<std::int64_t>(it->second.value.intValue) - onDisk;
    }

    // At exit, in the player's terms: how many coins (and other changes) did not make it.
    std::string lossMessage() const {
        const std::int64_t amount = unsavedAmount();
        std::size_t others = pending_.size();
        std::string what;
        if (amount > 0) {
            --others;
            what = std::to_string(amount) + " " + (amount == 1 ? countOne_ : countMany_) + " earned in this run";
        }
        if (others > 0) {
            if (!what.empty()) what += " and ";
            what += std::to_string(others) + (others == 1 ? " other change" : " other changes");
            if (amount <= 0) what = std::to_string(others) + (others == 1 ? " change" : " changes");
        }
        return "settings: " + what + " could not be saved to " + file_.string() + " and " +
               (amount > 0 || others > 1 ? "are" : "is") + " lost (" + lastError_ + ")";
    }

    std::unique_ptr<FolderLock> lock_;  // released after the file is closed
    DbPtr db_;                          // before the statements so they are finalized first
    fs::path file_;
    StmtPtr select_, upsert_, erase_, list_, add_, spend_;
    std::map<std::string, Change> pending_;
    // The last value each key was read with or written as (nullopt: absent), for when a read fails.
    mutable std::map<std::string, std::optional<SettingValue>> disk_;
    std::string lastError_;
    bool lastBusy_ = false;
    bool busy_ = false, failing_ = false;
    mutable bool unreadable_ = false;
    mutable bool readFailing_ = false;
    mutable std::uint64_t revision_ = 0;
    std::chrono::steady_clock::time_point troubleSince_{}, lastRetry_{};
    std::string countedKey_, countOne_ = "unit", countMany_ = "units";
    std::unique_ptr<Checkpointer> checkpointer_;  // last: stopped first
};

}  // namespace

SqliteOpenResult openSqliteSettings(const std::string& dataDir) {
    if (dataDir.empty()) throw StorageError("settings: no data folder given for settings.db");
    const fs::path dir(dataDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw StorageError("settings: cannot create the data folder " + dir.string() + " (" +
                           (ec ? ec.message() : std::string("a file is in the way")) + ")");
    auto lock = std::make_unique<FolderLock>();
    lock->acquire(dir);
    const fs::path file = dir / "settings.db";

    SqliteOpenResult result;
    ProbedFile probed = openAndCheck(file);
    // A passing read error can look like damage; only a file that fails its checks again is
    // moved aside.
    for (int again = 0; again < 2 && !probed.damage.empty(); ++again) probed = openAndCheck(file);
    if (!probed.damage.empty()) {
        const fs::path aside = moveAside(file, probed.damage);
        result.movedAsideTo = aside.string();
        result.message = "settings: " + file.string() + " is damaged (" + probed.damage + "); moved aside to " +
                         aside.string() + " and starting with fresh settings";
        probed = openAndCheck(file);
        if (!probed.db) throw cannotOpen(file, "a fresh file is also unusable: " + probed.damage);
    }
    result.store = std::make_unique<SqliteSettings>(std::move(probed.db), file, std::move(lock));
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
