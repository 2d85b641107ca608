/*
 * Registers a copy of SQLite's default VFS whose sleep is limited by the calling thread's budgets,
 * while its other methods forward to the base. A connection opened under the name from
 * boundedVfs() reaches boundedSleep whenever SQLite waits, and that asks SleepBudget::take how
 * long it may be. Live budgets form a per-thread stack linked through outer_, so they must end in
 * reverse order on the thread that made them.
 */
#include "platform/storage/SleepBudget.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace qb::sqlitefile {

namespace {

// The innermost live budget on this thread; null means sleeps are not limited.
thread_local SleepBudget* tBudget = nullptr;

// One copy per VFS that has been the default (normally only "unix"); never unregistered, as
// connections may use them until the process ends.
struct BoundedCopy {
    sqlite3_vfs vfs{};
    sqlite3_vfs* base = nullptr;
    // vfs.zName points into this string, so it must stay unchanged while the copy is registered.
    std::string name;
};

int boundedSleep(sqlite3_vfs* vfs, int microseconds) {
    auto* copy = static_cast<BoundedCopy*>(vfs->pAppData);
    // The grant is charged before sleeping, whatever time the base then really takes. It never
    // exceeds a positive request, so it fits an int again.
    microseconds = static_cast<int>(SleepBudget::take(std::chrono::microseconds(microseconds)).count());
    if (microseconds <= 0) return 0;
    return copy->base->xSleep(copy->base, microseconds);
}

// The base's own methods read their app data, which the copy has taken over: each is passed
// the base itself.
int boundedOpen(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xOpen(base, name, f, flags, outFlags);
}
int boundedDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xDelete(base, name, syncDir);
}
int boundedAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xAccess(base, name, flags, out);
}
int boundedFullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xFullPathname(base, name, n, out);
}
int boundedRandomness(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xRandomness(base, n, out);
}
int boundedCurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xCurrentTime(base, out);
}
int boundedLastError(sqlite3_vfs* vfs, int n, char* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xGetLastError ? base->xGetLastError(base, n, out) : 0;
}
int boundedCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* base = static_cast<BoundedCopy*>(vfs->pAppData)->base;
    return base->xCurrentTimeInt64(base, out);
}

}  // namespace

const char* boundedVfs() {
    static std::mutex mutex;
    static std::deque<BoundedCopy> copies;  // a deque: the registered structs never move
    std::lock_guard<std::mutex> lock(mutex);
    sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
    // Keyed by the base's address: a repeated call reuses its copy, and a changed default gets a
    // new one.
    for (const BoundedCopy& c : copies)
        if (c.base == base) return c.name.c_str();
    BoundedCopy& c = copies.emplace_back();
    c.base = base;
    c.name = std::string("quibbet-bounded-") + base->zName;
    // Extension methods (dlopen, system calls) are left out; the store needs none of them.
    c.vfs.iVersion = std::min(base->iVersion, 2);
    // The base's xOpen builds its own file object in memory SQLite allocates by this size, so the
    // two must match.
    c.vfs.szOsFile = base->szOsFile;
    c.vfs.mxPathname = base->mxPathname;
    c.vfs.zName = c.name.c_str();
    c.vfs.pAppData = &c;
    c.vfs.xOpen = boundedOpen;
    c.vfs.xDelete = boundedDelete;
    c.vfs.xAccess = boundedAccess;
    c.vfs.xFullPathname = boundedFullPathname;
    c.vfs.xRandomness = boundedRandomness;
    c.vfs.xSleep = boundedSleep;
    c.vfs.xCurrentTime = boundedCurrentTime;
    c.vfs.xGetLastError = boundedLastError;
    if (c.vfs.iVersion >= 2) c.vfs.xCurrentTimeInt64 = boundedCurrentTimeInt64;
    // The 0 keeps the copy from becoming the default; otherwise the next call would find it as
    // base and wrap it again.
    sqlite3_vfs_register(&c.vfs, 0);
    return c.name.c_str();
}

// The allowance is held by reference: what is spent stays spent for the caller's next budget on
// the same variable, which must outlive this one.
SleepBudget::SleepBudget(std::chrono::microseconds& allowance) : allowance_(allowance), outer_(tBudget) {
    tBudget = this;
}

SleepBudget::~SleepBudget() { tBudget = outer_; }

std::chrono::microseconds SleepBudget::take(std::chrono::microseconds wanted) {
    if (!tBudget) return wanted;
    // The tightest budget decides and each one pays: asked for 5000 with 3000 left inside and 4000
    // outside, it grants 3000 and leaves 0 and 1000.
    for (SleepBudget* b = tBudget; b; b = b->outer_) wanted = std::min(wanted, b->allowance_);
    // A negative amount would add to the allowances below instead of reducing them.
    wanted = std::max(wanted, std::chrono::microseconds(0));
    for (SleepBudget* b = tBudget; b; b = b->outer_) b->allowance_ -= wanted;
    return wanted;
}

}  // namespace qb::sqlitefile
