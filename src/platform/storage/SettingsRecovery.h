// Opening the settings file with its checks, and moving a damaged one aside.
#pragma once
#include <filesystem>
#include <string>

#include "platform/storage/SqliteFile.h"

namespace qb::sqlitefile {

// Opening happens before the first frame and may wait for another program's short write.
constexpr int kOpenBusyTimeoutMs = 1000;
// Schema version kept in PRAGMA user_version; a file with a higher one is a newer game's.
constexpr int kSchemaVersion = 1;

struct ProbedFile {
    DbPtr db;            // set when the file is usable
    std::string damage;  // set when it is not
};

// Opens `file`, creating it if missing, and checks it before anything is written to it. Throws
// StorageError when the file cannot be used and is not damaged either (locked, a newer game's).
ProbedFile openAndCheck(const fs::path& file);

// Renames the damaged file (and its side files) to settings.db.damaged-<stamp>[-n]; never deletes.
fs::path moveAside(const fs::path& file, const std::string& reason);

}  // namespace qb::sqlitefile
