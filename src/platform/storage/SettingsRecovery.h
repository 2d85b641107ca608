// Opening the settings file with its checks, and moving a damaged one aside.
#pragma once
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/storage/SqliteFile.h"

namespace qb::sqlitefile {

// Opening happens before the first frame and may wait for another program's short write.
constexpr int kOpenBusyTimeoutMs = 1000;
// All the sleeping one attempt to open may do, busy waits and WAL read retries together.
constexpr std::chrono::milliseconds kOpenSleepBudget{1500};
// Schema version kept in PRAGMA user_version; a file with a higher one is a newer game's.
constexpr int kSchemaVersion = 1;

// Opening failed in a way that says nothing about the contents: an I/O error, a full disk, a
// failed lock, another program's lock. Such a start is tried again; `playable` ones that stay
// let the game start on what can be read.
class OpenFault : public StorageError {
public:
    OpenFault(const fs::path& file, int rc, std::string why);
    std::string why;  // the reason alone, for the notice
    bool busy;        // another program holds a lock
    bool playable;    // not busy, and not a reason the player must see to first
};

struct ProbedFile {
    DbPtr db;            // set when the file is usable
    std::string damage;  // set when it is not
};

// Opens `file`, creating it if missing, and checks it before anything is written to it. Throws
// OpenFault or StorageError when the file cannot be used and is not damaged either (locked, a
// newer game's, a folder).
ProbedFile openAndCheck(const fs::path& file);

// Every setting that can be read from `file` without writing anything; an empty set when there
// is no file, nothing when it cannot be read.
std::optional<std::map<std::string, SettingValue>> readWhatCan(const fs::path& file);

// Renames `file` and its side files (those there are, with or without it) to
// settings.db.<tag>-<stamp>[-n]; never deletes. Returns the new name of `file`.
fs::path moveAside(const fs::path& file, const std::string& tag, const std::string& reason = "");
// A side file of `file` (its WAL, index or journal) is there.
bool sideFilesAt(const fs::path& file);

}  // namespace qb::sqlitefile
