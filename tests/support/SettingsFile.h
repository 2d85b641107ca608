// Reading the settings file behind the store's back, on a connection of its own.
#pragma once
#include <sqlite3.h>

#include <filesystem>
#include <optional>

namespace qbtest {

// The balance in `file` as it is on disk, through SQLite's own file layer (past any test shim);
// nothing when there is no such value.
inline std::optional<int> diskBalance(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::optional<int> out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ival FROM settings WHERE key = 'counter' AND kind = 0", -1, &st,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace qbtest
