// The settings file failing under a game that plays, through the real store on a real file.
// First the system calls under SQLite, failing the way a failing file system makes them fail (the
// call does nothing and returns -1 with an errno; SQLite's file layer lets its system calls be
// replaced): an unlock of the WAL index while the game plays (no frame may wait on it), and
// faults while the game starts (retried when they pass, played through when they stay). Then the
// data folder or the file taken away while the game plays.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <thread>

#include "platform/app/Headless.h"
#include "quibbet/GameObject.h"
#include "quibbet/SettingsStore.h"
#include "quibbet/Ui.h"
#include "support/SettingsFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The longest a frame may take while storage fails. Under the sanitizers the game's own frame
// costs tens of milliseconds, so the bound there only tells a wait from a stall (which ran to
// tens of seconds).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr double kFrameBoundMs = 1000.0;
#else
constexpr double kFrameBoundMs = 50.0;
#endif

// ---- faults in SQLite's system calls ---------------------------------------------------------

using Fcntl = int (*)(int, int, ...);
using Open = int (*)(const char*, int, int);
using Pread = ssize_t (*)(int, void*, size_t, off_t);
using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
using Write = ssize_t (*)(int, const void*, size_t);

struct Syscalls {
    sqlite3_vfs* unix = nullptr;
    Fcntl realFcntl = nullptr;
    Open realOpen = nullptr;
    Pread realPread = nullptr;
    Pwrite realPwrite = nullptr;
    Write realWrite = nullptr;
    const char* preadName = nullptr;
    const char* pwriteName = nullptr;
    // Unlocks of the WAL index: the `skip` next ones pass, then `fail` fail with `err`.
    std::atomic<int> shmUnlockSkip{0}, shmUnlockFail{0}, shmUnlockErrno{0};
    // Opens of settings.db for writing, locks of it, reads of it: the next so many fail with EIO.
    std::atomic<int> openFail{0}, openErrno{0}, lockFail{0}, readFail{0};
    // Writes into the data folder fail with ENOSPC while set.
    std::atomic<bool> diskFull{false};
    std::atomic<int> fired{0};
};
Syscalls gSys;

std::string pathOfFd(int fd) {
    char buf[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts one down; true when it was above zero.
bool takeOne(std::atomic<int>& n) {
    int v = n.load();
    while (v > 0 && !n.compare_exchange_weak(v, v - 1)) {
    }
    return v > 0;
}

bool inDataFolder(int fd) { return pathOfFd(fd).find("/quibbet-sys") != std::string::npos; }

// The WAL index's locks sit at bytes 120..128 of the -shm file; the database file's own are at
// 1 GiB and up.
bool isShmUnlock(int cmd, const struct flock* f) {
    return (cmd == F_SETLK || cmd == F_SETLKW) && f && f->l_type == F_UNLCK && f->l_start >= 120 && f->l_start <= 128;
}

int fakeFcntl(int fd, int cmd, ...) {
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    const auto* lock = static_cast<const struct flock*>(arg);
    if (isShmUnlock(cmd, lock) && gSys.shmUnlockFail > 0) {
        if (!takeOne(gSys.shmUnlockSkip) && takeOne(gSys.shmUnlockFail)) {
            ++gSys.fired;
            errno = gSys.shmUnlockErrno;
            return -1;
        }
    }
    // A lock (not a release) on the database file itself, whose locks sit at 1 GiB.
    if (gSys.lockFail > 0 && cmd == F_SETLK && lock && lock->l_type != F_UNLCK && lock->l_start >= 0x40000000 &&
        endsWith(pathOfFd(fd), "settings.db") && takeOne(gSys.lockFail)) {
        ++gSys.fired;
        errno = EIO;
        return -1;
    }
    return gSys.realFcntl(fd, cmd, arg);
}

ssize_t fakePread(int fd, void* buf, size_t n, off_t off) {
    if (gSys.readFail > 0 && endsWith(pathOfFd(fd), "settings.db") && takeOne(gSys.readFail)) {
        ++gSys.fired;
        errno = EIO;
        return -1;
    }
    return gSys.realPread(fd, buf, n, off);
}

ssize_t fakePwrite(int fd, const void* buf, size_t n, off_t off) {
    if (gSys.diskFull && inDataFolder(fd)) {
        ++gSys.fired;
        errno = ENOSPC;
        return -1;
    }
    return gSys.realPwrite(fd, buf, n, off);
}

ssize_t fakeWrite(int fd, const void* buf, size_t n) {
    if (gSys.diskFull && inDataFolder(fd)) {
        ++gSys.fired;
        errno = ENOSPC;
        return -1;
    }
    return gSys.realWrite(fd, buf, n);
}

int fakeOpen(const char* path, int flags, int mode) {
    const std::string p = path;
    const bool db = p.size() >= 11 && p.compare(p.size() - 11, 11, "settings.db") == 0;
    if (db && (flags & O_ACCMODE) == O_RDWR && takeOne(gSys.openFail)) {
        ++gSys.fired;
        errno = gSys.openErrno;
        return -1;
    }
    return gSys.realOpen(path, flags, mode);
}

void installSyscalls() {
    if (gSys.unix) return;
    gSys.unix = sqlite3_vfs_find("unix");
    ASSERT_TRUE(gSys.unix && gSys.unix->iVersion >= 3);
    gSys.realFcntl = reinterpret_cast<Fcntl>(gSys.unix->xGetSystemCall(gSys.unix, "fcntl"));
    gSys.realOpen = reinterpret_cast<Open>(gSys.unix->xGetSystemCall(gSys.unix, "open"));
    ASSERT_TRUE(gSys.realFcntl && gSys.realOpen);
    ASSERT_EQ(gSys.unix->xSetSystemCall(gSys.unix, "fcntl", reinterpret_cast<sqlite3_syscall_ptr>(fakeFcntl)),
              SQLITE_OK);
    ASSERT_EQ(gSys.unix->xSetSystemCall(gSys.unix, "open", reinterpret_cast<sqlite3_syscall_ptr>(fakeOpen)),
              SQLITE_OK);
    // Which of the two names a build reads and writes with depends on how SQLite was built.
    for (const char* name : {"pread64", "pread"}) {
        if (gSys.preadName) break;
        if (auto real = gSys.unix->xGetSystemCall(gSys.unix, name)) {
            gSys.realPread = reinterpret_cast<Pread>(real);
            gSys.preadName = name;
        }
    }
    for (const char* name : {"pwrite64", "pwrite"}) {
        if (gSys.pwriteName) break;
        if (auto real = gSys.unix->xGetSystemCall(gSys.unix, name)) {
            gSys.realPwrite = reinterpret_cast<Pwrite>(real);
            gSys.pwriteName = name;
        }
    }
    gSys.realWrite = reinterpret_cast<Write>(gSys.unix->xGetSystemCall(gSys.unix, "write"));
    ASSERT_TRUE(gSys.realPread && gSys.realPwrite && gSys.realWrite);
    gSys.unix->xSetSystemCall(gSys.unix, gSys.preadName, reinterpret_cast<sqlite3_syscall_ptr>(fakePread));
    gSys.unix->xSetSystemCall(gSys.unix, gSys.pwriteName, reinterpret_cast<sqlite3_syscall_ptr>(fakePwrite));
    gSys.unix->xSetSystemCall(gSys.unix, "write", reinterpret_cast<sqlite3_syscall_ptr>(fakeWrite));
}

void clearFaults() {
    gSys.shmUnlockFail = 0;
    gSys.shmUnlockSkip = 0;
    gSys.openFail = 0;
    gSys.lockFail = 0;
    gSys.readFail = 0;
    gSys.diskFull = false;
}

using qbtest::diskBalance;

// Both sides of the shape board: ten coins.
const char* const kRound =
    "tap GameObject/Board/SideA/circle\ntap GameObject/Board/SideA/cube\ntap GameObject/Board/SideA/oval\n"
    "tap GameObject/Board/SideA/triangle\ntap GameObject/Board/SideA/star\nframes 30\n"
    "tap GameObject/Board/SideB/circle\ntap GameObject/Board/SideB/cube\ntap GameObject/Board/SideB/oval\n"
    "tap GameObject/Board/SideB/triangle\ntap GameObject/Board/SideB/star\nframes 30\n";

// The game on the shape board with its settings in `data`, timing every frame it plays.
struct TimedGame {
    qb::Engine engine;
    qb::ScriptRunner run{engine};
    const qb::Text* label = nullptr;
    double slowestMs = 0;
    std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();

    static qb::EngineOptions withData(const fs::path& data) {
        qb::EngineOptions o;
        o.dataDir = data.string();
        return o;
    }

    explicit TimedGame(const fs::path& data) : engine(withData(data)) {
        if (!engine.openScene("ShapeBoard").empty()) return;
        qb::GameObject* o = engine.findPath("Canvas/UIGroup/CoinPanel/CoinLabel");
        if (o) label = o->getComponent<qb::Text>();
        run.afterFrame = [this] {
            const auto now = std::chrono::steady_clock::now();
            slowestMs = std::max(slowestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        };
        last = std::chrono::steady_clock::now();
    }
    bool play(const char* script) {
        std::string err;
        last = std::chrono::steady_clock::now();
        const bool ok = run.runText(script, "round", err);
        EXPECT_TRUE(ok) << err;
        return ok;
    }
    int shown() const { return label ? std::atoi(label->text.get().c_str()) : -1; }
    // The notice under the coin panel, and the one over every scene.
    std::string notice() const { return textAt("Canvas/UIGroup/CoinPanel/SavingNotice/Text"); }
    std::string told() const { return textAt("SettingsNotice/Box/Text"); }
    std::string textAt(const std::string& path) const {
        qb::GameObject* n = engine.findPath(path);
        const qb::Text* t = n ? n->getComponent<qb::Text>() : nullptr;
        return t && t->enabled() ? t->text.get() : "";
    }
    // Long enough for the store's next look at its file, then a frame for it to look.
    void waitForRetry() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        last = std::chrono::steady_clock::now();
        run.frames(2);
    }
    // Plays idle frames until nothing is left unsaved; how long that took (nothing: not in 5 s).
    std::optional<double> secondsUntilSaved() {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            run.frames(1);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (engine.settings().health().ok()) return s;
            if (s > 5) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            last = std::chrono::steady_clock::now();
        }
    }
};

// What the program writes to stderr meanwhile (the store's log and exit lines).
class CaptureStderr {
public:
    CaptureStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* f = std::tmpfile();
        fd_ = dup(fileno(f));
        std::fclose(f);
        dup2(fd_, 2);
    }
    ~CaptureStderr() { restore(); }
    std::string text() {
        restore();
        std::string out;
        char buf[4096];
        lseek(fd_, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1, fd_ = -1;
};

void storeBalance(const fs::path& data, int coins) {
    auto r = qb::openSqliteSettings(data.string());
    r.store->setInt("counter", coins);
}

// ---- a failed unlock of the WAL index while the game plays -----------------------------------

TEST(SettingsSyscallFaults, AFailedUnlockOfTheWalIndexStallsNoFrameAndLosesNoCoin) {
    installSyscalls();
    int cases = 0, fired = 0, kept = 0, noticed = 0;
    double slowest = 0, longestRecovery = 0;
    for (int err : {EIO, EAGAIN}) {
        // Which unlock fails: the first few the game makes once it plays, each in a run of its own.
        for (int skip = 0; skip < 12; ++skip) {
            SCOPED_TRACE(std::string(err == EIO ? "EIO" : "EAGAIN") + " on unlock " + std::to_string(skip + 1));
            qbtest::TempDir dir("quibbet-sys");
            int shown = 0;
            bool sawNotice = false;
            {
                TimedGame g(dir.path());
                ASSERT_TRUE(g.label);
                gSys.fired = 0;
                gSys.shmUnlockErrno = err;
                gSys.shmUnlockSkip = skip;
                gSys.shmUnlockFail = 1;
                g.play(kRound);
                sawNotice = !g.notice().empty();
                if (sawNotice) {
                    EXPECT_NE(g.notice().find("coins kept until it is free"), std::string::npos) << g.notice();
                }
                const int firedHere = gSys.fired;
                clearFaults();
                // The fault is gone: the coins kept meanwhile reach the file while the game plays.
                g.play(kRound);
                const auto recovery = g.secondsUntilSaved();
                ASSERT_TRUE(recovery) << "still unsaved 5 s after the fault cleared: " << g.notice();
                longestRecovery = std::max(longestRecovery, *recovery);
                EXPECT_LT(g.slowestMs, kFrameBoundMs);
                slowest = std::max(slowest, g.slowestMs);
                EXPECT_EQ(g.shown(), 20);
                EXPECT_TRUE(g.engine.settings().health().ok()) << g.notice();
                EXPECT_EQ(g.notice(), "");
                shown = g.shown();
                ++cases;
                fired += firedHere > 0;
                noticed += sawNotice;
            }
            EXPECT_EQ(diskBalance(dir.path() / "settings.db"), shown);
            kept += diskBalance(dir.path() / "settings.db") == shown;
            if (HasFailure()) return;
        }
    }
    std::printf("WAL index unlock faults: %d runs, %d with the fault fired, %d noticed while it lasted, %d kept "
                "every coin; slowest frame %.1f ms, all saved at most %.2f s after the fault cleared\n",
                cases, fired, noticed, kept, slowest, longestRecovery);
    EXPECT_GT(fired, cases / 2);
}

// ---- faults while the game starts ------------------------------------------------------------

TEST(SettingsSyscallFaults, StartUpFaultsAreRetriedOrPlayedThrough) {
    installSyscalls();
    struct Case {
        const char* name;
        std::function<void()> arm;
        bool passes;         // one fault: the start tries again and the player sees nothing
        bool clears;         // a lasting fault is gone after the first round
        const char* reason;  // what the notices say, for a lasting one
    };
    const Case cases[] = {
        {"one EIO opening settings.db", [] { gSys.openErrno = EIO; gSys.openFail = 1; }, true, true, ""},
        {"one EIO on a lock of settings.db", [] { gSys.lockFail = 1; }, true, true, ""},
        {"one EIO reading settings.db", [] { gSys.readFail = 1; }, true, true, ""},
        {"EIO opening settings.db until it clears", [] { gSys.openErrno = EIO; gSys.openFail = 1 << 20; }, false,
         true, "Input/output error"},
        {"a full disk until it clears", [] { gSys.diskFull = true; }, false, true, "disk I/O error"},
        {"a full disk the whole run", [] { gSys.diskFull = true; }, false, false, "disk I/O error"},
    };
    int started = 0, coinsKept = 0, coinsCounted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir dir("quibbet-sys");
        const fs::path file = dir.path() / "settings.db";
        storeBalance(dir.path(), 5);
        gSys.fired = 0;
        c.arm();
        CaptureStderr err;
        {
            std::optional<TimedGame> g;
            ASSERT_NO_THROW(g.emplace(dir.path()));
            ASSERT_TRUE(g->label);
            EXPECT_GT(gSys.fired, 0) << "the fault never came";
            g->run.frames(2);
            EXPECT_EQ(g->shown(), 5) << "the balance on disk is read";
            if (c.passes) {
                EXPECT_EQ(g->told(), "");
                EXPECT_TRUE(g->engine.settings().health().ok());
            } else {
                EXPECT_NE(g->told().find(c.reason), std::string::npos) << g->told();
                EXPECT_EQ(g->told().find("permissions"), std::string::npos) << g->told();
            }
            g->play(kRound);
            EXPECT_EQ(g->shown(), 15);
            EXPECT_LT(g->slowestMs, kFrameBoundMs);
            if (!c.passes) {
                EXPECT_NE(g->notice().find("10 coins not saved"), std::string::npos) << g->notice();
                EXPECT_NE(g->notice().find(c.reason), std::string::npos) << g->notice();
            }
            if (c.clears) {
                clearFaults();
                g->waitForRetry();
                EXPECT_TRUE(g->engine.settings().health().ok()) << g->notice();
                EXPECT_EQ(g->notice(), "");
            }
            ++started;
        }
        clearFaults();
        const std::string said = err.text();
        if (c.clears) {
            EXPECT_EQ(diskBalance(file), 15) << said;
            coinsKept += diskBalance(file) == 15 ? 10 : 0;
        } else {
            EXPECT_EQ(diskBalance(file), 5);
            EXPECT_NE(said.find("settings: 10 coins earned in this run could not be saved to " + file.string()),
                      std::string::npos)
                << said;
            coinsCounted += said.find("10 coins earned") != std::string::npos ? 10 : 0;
        }
    }
    std::printf("start-up faults: %d of %zu starts played; %d coins kept once the fault cleared, %d counted as "
                "lost at exit where it never did\n",
                started, std::size(cases), coinsKept, coinsCounted);
}

// ---- the file taken away while the game plays ---------------------------------------------------

void makeOtherSettings(const fs::path& file, int coins) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL CHECK(kind IN (0, 1)), ival "
        "INTEGER, sval TEXT) WITHOUT ROWID; INSERT INTO settings VALUES('counter', 0, " +
        std::to_string(coins) + ", NULL);";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::vector<std::string> asideNames(const fs::path& data, const std::string& tag) {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(data, ec))
        if (f.path().filename().string().rfind("settings.db." + tag + "-", 0) == 0)
            out.push_back(f.path().filename().string());
    return out;
}

TEST(SettingsRemoved, TheFileIsWrittenAgainWithEveryCoinOrTheLossIsCounted) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> takeAway;
        bool madeAgain;
        const char* told;
    };
    const Case cases[] = {
        {"the data folder removed", [](const fs::path& d) { fs::remove_all(d); }, true, "removed"},
        {"settings.db removed", [](const fs::path& d) { fs::remove(d / "settings.db"); }, true, "removed"},
        {"settings.db replaced by another game's file",
         [](const fs::path& d) {
             makeOtherSettings(d / "other.db", 999);
             fs::rename(d / "other.db", d / "settings.db");
         },
         true, "replaced"},
        {"only the lock file removed", [](const fs::path& d) { fs::remove(d / "quibbet.lock"); }, true, ""},
        {"the data folder removed and a file put in its place",
         [](const fs::path& d) {
             fs::remove_all(d);
             std::FILE* f = std::fopen(d.c_str(), "w");
             std::fputs("in the way", f);
             std::fclose(f);
         },
         false, "cannot be written again"},
    };
    int madeAgain = 0, coinsThere = 0, lossesCounted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempDir dir("quibbet-gone");
        const fs::path data = dir.path() / "data";
        storeBalance(data, 5);
        CaptureStderr err;
        {
            TimedGame g(data);
            ASSERT_TRUE(g.label);
            g.engine.settings().setString("name", "kept too");
            g.play(kRound);
            EXPECT_EQ(g.shown(), 15);
            c.takeAway(data);
            g.waitForRetry();
            if (*c.told) {
                EXPECT_NE(g.told().find(c.told), std::string::npos) << g.told();
            } else {
                EXPECT_EQ(g.told(), "") << "the file itself is still there";
                EXPECT_TRUE(fs::exists(data / "quibbet.lock")) << "a second game would not be refused";
            }
            g.play(kRound);
            EXPECT_EQ(g.shown(), 25);
            if (c.madeAgain) {
                EXPECT_TRUE(g.engine.settings().health().ok()) << g.notice();
            } else {
                EXPECT_NE(g.notice().find("25 coins not saved"), std::string::npos) << g.notice();
            }
        }
        const std::string said = err.text();
        if (!c.madeAgain) {
            EXPECT_NE(said.find("settings: 25 coins and 1 other change could not be saved"), std::string::npos)
                << said;
            lossesCounted += said.find("25 coins") != std::string::npos;
            continue;
        }
        // The next start has every coin and the other setting.
        {
            auto r = qb::openSqliteSettings(data.string());
            EXPECT_EQ(r.store->getInt("counter"), 25);
            EXPECT_EQ(r.store->getString("name"), "kept too");
            ++madeAgain;
            coinsThere += r.store->getInt("counter");
        }
        if (!*c.told) {
            EXPECT_TRUE(asideNames(data, "replaced").empty()) << said;
        }
        if (std::string(c.told) == "replaced") {
            const auto aside = asideNames(data, "replaced");
            ASSERT_EQ(aside.size(), 1u) << said;
            EXPECT_EQ(diskBalance(data / aside[0]), 999) << "the other file is kept as it was";
        }
    }
    std::printf("file taken away: %d of %zu made again, %d coins there at the next start (of %d), %d loss counted "
                "at exit\n",
                madeAgain, std::size(cases), coinsThere, madeAgain * 25, lossesCounted);
}

}  // namespace
