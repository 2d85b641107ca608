/*
 * Holds an exclusive flock on quibbet.lock so that a second game on the same folder is turned
 * away. The descriptor fd_ is the whole state: acquire opens and locks the file and writes the
 * process id, stillAt compares the held file with the one at the path, and the destructor's close
 * drops the lock.
 */
#include "platform/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quibbet/SettingsStore.h"

namespace qb::sqlitefile {

namespace fs = std::filesystem;

FolderLock::~FolderLock() {
    if (fd_ >= 0) close(fd_);
}

void FolderLock::acquire(const fs::path& dir) {
    if (fd_ >= 0) return;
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
            // One byte is kept back so the zeroed buffer stays terminated for atol. An empty or
            // unreadable file gives 0, and the message then names no process.
            const ssize_t n = pread(fd_, buf, sizeof buf - 1, 0);
            const long pid = n > 0 ? std::atol(buf) : 0;
            close(fd_);
            // Back to -1, so a later acquire tries again and the destructor does not close twice.
            fd_ = -1;
            throw FolderInUse("settings: the game is already running with the data folder " + dir.string() +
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
    // Emptied first, or "99" written over "12345" would leave old digits behind. A failure here
    // costs only the process id in the message.
    if (ftruncate(fd_, 0) == 0) (void)!pwrite(fd_, pid.data(), pid.size(), 0);
}

bool FolderLock::stillAt(const fs::path& dir) const {
    if (fd_ < 0) return true;
    struct stat mine {}, there {};
    if (fstat(fd_, &mine) != 0) return true;
    if (lstat((dir / "quibbet.lock").c_str(), &there) != 0) return false;
    // The open descriptor keeps the old inode from being reused, so a file made anew at the path
    // cannot match.
    return mine.st_dev == there.st_dev && mine.st_ino == there.st_ino;
}

}  // namespace qb::sqlitefile
