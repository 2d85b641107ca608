#include "platform/storage/SettingsRecovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "platform/storage/MapSettings.h"
#include "platform/storage/SleepBudget.h"

namespace qb::sqlitefile {

namespace {

// A result code from probing the file: damage is reported back as a reason, anything else
// (locked, no permission, I/O) says nothing about the contents and is thrown.
std::string damageOrThrow(sqlite3* db, int rc, const fs::path& file) {
    if (isDamageCode(rc)) return oneLine(sqlite3_errmsg(db));
    throw OpenFault(file, rc, openFailure(db, rc));
}

// SQLite opens read-only when opening for writing fails, for any reason. The errno of that open,
// made through the same call SQLite makes (0: it opens now).
int writeOpenErrno(const fs::path& file) {
    using OpenCall = int (*)(const char*, int, int);
    OpenCall call = nullptr;
    if (sqlite3_vfs* unix = sqlite3_vfs_find("unix"); unix && unix->iVersion >= 3 && unix->xGetSystemCall)
        call = reinterpret_cast<OpenCall>(unix->xGetSystemCall(unix, "open"));
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    const int fd = call ? call(file.c_str(), flags, 0) : ::open(file.c_str(), flags);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    return errno;
}

bool playableCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_IOERR || primary == SQLITE_FULL || primary == SQLITE_CANTOPEN || primary == SQLITE_NOMEM;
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
    // Before the first frame: waiting for another program's short write is fine, a stuck lock
    // must still not hold up the start for long.
    std::chrono::microseconds sleepLeft = kOpenSleepBudget;
    SleepBudget budget(sleepLeft);
    const int openRc = sqlite3_open_v2(file.c_str(), &raw,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, boundedVfs());
    DbPtr db(raw);
    if (openRc != SQLITE_OK) throw OpenFault(file, openRc, openFailure(db.get(), openRc));
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        const int err = writeOpenErrno(file);
        if (err == EACCES || err == EPERM)
            throw cannotOpen(file, "it can only be opened read-only; check its permissions");
        if (err == EROFS) throw cannotOpen(file, "its disk is mounted read-only");
        throw OpenFault(file, SQLITE_CANTOPEN,
                        err ? std::string("opening it for writing failed: ") + std::strerror(err)
                            : std::string("it opened read-only for a moment"));
    }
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
        if (vrc != SQLITE_OK) throw OpenFault(file, vrc, openFailure(db.get(), vrc));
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

OpenFault::OpenFault(const fs::path& file, int rc, std::string reason)
    : StorageError(cannotOpen(file, reason)),
      why(oneLine(std::move(reason))),
      busy(isBusyCode(rc)),
      playable(!busy && playableCode(rc)) {}

namespace {

std::optional<std::map<std::string, SettingValue>> readAll(const char* name, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(name, &raw, flags | SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, boundedVfs());
    DbPtr db(raw);
    if (rc != SQLITE_OK) return std::nullopt;
    sqlite3_busy_timeout(db.get(), kOpenBusyTimeoutMs);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT key, kind, ival, sval FROM settings", -1, &st, nullptr) != SQLITE_OK)
        return std::nullopt;
    StmtPtr owned(st);
    std::map<std::string, SettingValue> out;
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        const std::string key = columnText(st, 0);
        out[key] = sqlite3_column_int(st, 1) == kKindString ? stringSetting(key, columnText(st, 3))
                                                             : intSetting(key, sqlite3_column_int(st, 2));
    }
    if (step != SQLITE_DONE) return std::nullopt;
    return out;
}

std::string fileUri(const fs::path& file, const char* query) {
    std::string uri = "file:";
    for (char c : file.string()) {
        if (c == '%' || c == '?' || c == '#') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            uri += hex;
        } else {
            uri += c;
        }
    }
    return uri + "?" + query;
}

}  // namespace

std::optional<std::map<std::string, SettingValue>> readWhatCan(const fs::path& file) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    // No file, or one this start made and could not fill: nothing is stored.
    if (!fs::exists(fs::symlink_status(file, ec)) || (!ec && size == 0)) return std::map<std::string, SettingValue>{};
    std::chrono::microseconds sleepLeft = kOpenSleepBudget;
    SleepBudget budget(sleepLeft);
    if (auto values = readAll(file.c_str(), 0)) return values;
    // Reading through the WAL needs its index, which a full disk may not let SQLite make. With no
    // commits in the WAL the file alone holds everything, and can be read as it lies.
    const auto walSize = fs::file_size(file.string() + "-wal", ec);
    if (!ec && walSize > 0) return std::nullopt;
    return readAll(fileUri(file, "immutable=1").c_str(), SQLITE_OPEN_URI);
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

fs::path moveAside(const fs::path& file, const std::string& tag, const std::string& reason) {
    const std::string base = file.string() + "." + tag + "-" + timestamp();
    fs::path aside;
    for (int n = 1;; ++n) {
        aside = n == 1 ? base : base + "-" + std::to_string(n);
        bool taken = pathTaken(aside);
        for (const char* s : kSideSuffixes) taken = taken || pathTaken(aside.string() + s);
        if (!taken) break;
    }
    const std::string what = tag == "damaged" ? "damaged " + file.string() : file.string();
    std::error_code ec;
    if (pathTaken(file)) {
        fs::rename(file, aside, ec);
        if (ec && tag == "damaged")
            throw StorageError("settings: " + file.string() + " is damaged (" + reason +
                               ") and could not be moved aside to " + aside.string() + " (" + ec.message() +
                               "); move it away by hand to start with fresh settings");
        if (ec)
            throw StorageError("settings: could not move " + file.string() + " aside to " + aside.string() + " (" +
                               ec.message() + ")");
    }
    for (const char* s : kSideSuffixes) {
        const fs::path side = file.string() + s;
        if (!pathTaken(side)) continue;
        fs::rename(side, aside.string() + s, ec);
        if (ec)
            throw StorageError("settings: moved " + what + " aside to " + aside.string() + " but could not move " +
                               side.string() + " along (" + ec.message() + "); move it away by hand");
    }
    return aside;
}

bool sideFilesAt(const fs::path& file) {
    for (const char* s : kSideSuffixes)
        if (pathTaken(file.string() + s)) return true;
    return false;
}

}  // namespace qb::sqlitefile
