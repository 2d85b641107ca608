#include "platform/storage/Checkpointer.h"

#include <utility>

#include "platform/storage/SleepBudget.h"
#include "platform/storage/SqliteFile.h"

namespace qb::sqlitefile {

Checkpointer::Checkpointer(std::filesystem::path file) : file_(std::move(file)), thread_([this] { run(); }) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

int Checkpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) static_cast<Checkpointer*>(self)->request();
    return SQLITE_OK;
}

void Checkpointer::request() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        due_ = true;
    }
    wake_.notify_one();
}

void Checkpointer::run() {
    DbPtr db;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || due_; });
        if (stop_) return;
        due_ = false;
        lock.unlock();
        // Off the frame, but the game's exit waits for this thread.
        std::chrono::microseconds sleepLeft = std::chrono::milliseconds(250);
        SleepBudget budget(sleepLeft);
        if (!db) {
            sqlite3* raw = nullptr;
            // Opened on first need, so a game that never fills the WAL opens nothing more.
            if (sqlite3_open_v2(file_.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW,
                                boundedVfs()) ==
                SQLITE_OK) {
                db.reset(raw);
                sqlite3_busy_timeout(raw, 200);
                sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
                sqlite3_wal_autocheckpoint(raw, 0);
            } else {
                sqlite3_close_v2(raw);
            }
        }
        // A failure leaves the WAL longer; the next request tries again.
        if (db) sqlite3_wal_checkpoint_v2(db.get(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}

}  // namespace qb::sqlitefile
