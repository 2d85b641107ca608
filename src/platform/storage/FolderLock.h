// The data folder's lock file, held for the store's life: two games writing one file would
// interleave their awards.
#pragma once
#include <filesystem>

#include "quibbet/SettingsStore.h"

namespace qb::sqlitefile {

// Another game holds the folder: final, not a fault that may pass.
class FolderInUse : public StorageError {
public:
    using StorageError::StorageError;
};

// flock belongs to the open file, so the kernel drops it when the process dies, however it dies.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the lock of `dir` (once; again is nothing) and writes this process's id into it.
    // Throws FolderInUse when another game holds it, StorageError when the file cannot be made.
    void acquire(const std::filesystem::path& dir);

    // The lock file is still the one at its path in `dir` (not removed with its folder).
    bool stillAt(const std::filesystem::path& dir) const;

private:
    int fd_ = -1;
};

}  // namespace qb::sqlitefile
