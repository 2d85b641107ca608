// Bounds the time SQLite sleeps on a thread. The busy handler and the WAL's read retry wait by
// calling their VFS's sleep; the store opens its files through a copy of the default VFS whose
// sleep is taken out of the calling thread's allowance, so a lock that never frees (another
// program's, or one the file system failed to release) costs a frame a few ms, never seconds.
// Once the allowance is spent a sleep returns at once: the busy handler then gives up after its
// few tries and the read retry after its hundred, both within microseconds.
#pragma once
#include <sqlite3.h>

#include <chrono>

namespace qb::sqlitefile {

// The name to open settings files with: the default VFS as it is now, with a bounded sleep.
const char* boundedVfs();

// While alive, sleeps through boundedVfs() on this thread come out of `allowance` (and out of an
// outer budget's, when one is alive too). Without one, a sleep is as long as asked.
class SleepBudget {
public:
    explicit SleepBudget(std::chrono::microseconds& allowance);
    ~SleepBudget();
    SleepBudget(const SleepBudget&) = delete;
    SleepBudget& operator=(const SleepBudget&) = delete;

    // Called by the bounded sleep: how much of `wanted` the budgets on this thread allow, taken
    // out of each of them.
    static std::chrono::microseconds take(std::chrono::microseconds wanted);

private:
    std::chrono::microseconds& allowance_;
    SleepBudget* outer_;
};

}  // namespace qb::sqlitefile
