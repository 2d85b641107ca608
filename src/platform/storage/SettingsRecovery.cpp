#include "platform/storage/SettingsRecovery.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace qb::sqlitefile {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace qb::sqlitefile
