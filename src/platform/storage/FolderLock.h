// The data folder's lock file, held for the store's life: two games writing one file would
// interleave their awards.
#pragma once
#include <filesystem>

namespace qb::sqlitefile {

// flock belongs to the open file, so the kernel drops it when the process dies, however it dies.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();

    // Takes the lock of `dir` and writes this process's id into it. Throws StorageError when
    // the lock file cannot be made or another game holds it.
    void acquire(const std::filesystem::path& dir);

private:
    int fd_ = -1;
};

}  // namespace qb::sqlitefile
