// SQLite plumbing shared by the settings file's parts: owning handles, binding and reading
// text, sorting result codes, and the one-line wording of a failure to open.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quibbet/SettingsStore.h"

namespace qb::sqlitefile {

namespace fs = std::filesystem;

constexpr int kKindInt = 0;
constexpr int kKindString = 1;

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

void bindText(sqlite3_stmt* st, int index, const std::string& text);
std::string columnText(sqlite3_stmt* st, int column);

bool isDamageCode(int rc);
bool isBusyCode(int rc);

std::string oneLine(std::string text, std::size_t maxLength = 200);

StorageError cannotOpen(const fs::path& file, const std::string& why);
// Why opening failed, in words that say whose the lock is.
std::string openFailure(sqlite3* db, int rc);

// Which file a path names (device and inode), to tell when the open file is no longer there.
struct FileId {
    unsigned long long dev = 0, ino = 0;
    bool operator==(const FileId&) const = default;
};
// The file at `path` now, not following a link; nothing when there is none.
std::optional<FileId> fileIdAt(const fs::path& path);

using Rows = std::vector<std::vector<std::string>>;

// Runs one statement and collects its rows as text. Returns the SQLite result code.
int queryRows(sqlite3* db, const char* sql, Rows& rows);

}  // namespace qb::sqlitefile
