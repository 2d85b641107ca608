// Checkpoints of the settings file's WAL, off the frame.
#pragma once
#include <sqlite3.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qb::sqlitefile {

// WAL pages after which the helper thread checkpoints (automatic checkpoints would sync inside
// the commit of some unlucky award).
constexpr int kCheckpointPages = 400;

// Automatic checkpoints run inside a commit and sync the file there, which stalls the press that
// happens to trigger one. The store turns them off and this thread checkpoints, on a connection
// of its own, once the WAL has grown; a PASSIVE checkpoint never blocks the game's writes.
class Checkpointer {
public:
    explicit Checkpointer(std::filesystem::path file);
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Called by SQLite after each commit, on the game's thread.
    static int onCommit(void* self, sqlite3*, const char*, int pages);

private:
    void request();
    void run();

    std::filesystem::path file_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool due_ = false;
    std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace qb::sqlitefile
