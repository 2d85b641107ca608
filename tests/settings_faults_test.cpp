// Stored settings under failing storage: an SQLite VFS shim fails the n-th read, write, sync,
// lock or open with an I/O error, a full disk or a busy lock, once or from then on. For every
// case the balance shown is on disk unless the store says it is not yet, no stored coin is lost,
// and saving recovers once the fault is gone. Then the coin ledger's side of a failed read.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "shell/CoinLedger.h"
#include "platform/app/Headless.h"
#include "quibbet/SettingsStore.h"
#include "quibbet/Ui.h"
#include "support/SettingsFile.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Memory-backed where there is one: the table opens and syncs hundreds of files.
fs::path scratchBase() {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// ---- the shim ------------------------------------------------------------------------------

enum class Op { Read, Write, Sync, Lock, Open, Count };

struct Fault {
    Op op = Op::Count;   // Count: none armed
    int nth = 0;         // the n-th call of that kind (1-based) fails
    int rc = SQLITE_OK;  // what it fails with
    bool persistent = false;
};

struct Shim {
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    sqlite3_io_methods methods{};
    Fault fault;
    std::atomic<int> calls[static_cast<int>(Op::Count)] = {};
    std::atomic<int> fired{0};

    void arm(const Fault& f) {
        for (auto& c : calls) c = 0;
        fired = 0;
        fault = f;
    }
    void disarm() { fault = Fault{}; }
    int check(Op o) {
        const int n = ++calls[static_cast<int>(o)];
        if (o != fault.op) return SQLITE_OK;
        if (n == fault.nth || (fault.persistent && n > fault.nth)) {
            ++fired;
            return fault.rc;
        }
        return SQLITE_OK;
    }
};
Shim gShim;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;  // points just past this struct
};
sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->real; }

int shimClose(sqlite3_file* f) { return realOf(f)->pMethods->xClose(realOf(f)); }
int shimRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    if (int rc = gShim.check(Op::Read)) return rc;
    return realOf(f)->pMethods->xRead(realOf(f), buf, n, off);
}
int shimWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    if (int rc = gShim.check(Op::Write)) return rc;
    return realOf(f)->pMethods->xWrite(realOf(f), buf, n, off);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size) { return realOf(f)->pMethods->xTruncate(realOf(f), size); }
int shimSync(sqlite3_file* f, int flags) {
    if (int rc = gShim.check(Op::Sync)) return rc;
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return realOf(f)->pMethods->xFileSize(realOf(f), size); }
int shimLock(sqlite3_file* f, int level) {
    if (int rc = gShim.check(Op::Lock)) return rc;
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int shimUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int shimReserved(sqlite3_file* f, int* out) { return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out); }
int shimControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int shimSector(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int shimDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int shimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, out);
}
// WAL mode locks through the shared-memory index: a busy lock there is a busy file. Only taking
// a lock can fail; a release always succeeds.
int shimShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if (flags & SQLITE_SHM_LOCK)
        if (int rc = gShim.check(Op::Lock)) return rc;
    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int shimShmUnmap(sqlite3_file* f, int del) { return realOf(f)->pMethods->xShmUnmap(realOf(f), del); }
int shimFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out) {
    return realOf(f)->pMethods->xFetch(realOf(f), off, n, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), off, p); }

// Busy handlers wait through the VFS: the waits are counted, not slept, so the hundreds of busy
// cases run in moments and still see every timeout expire.
int shimSleep(sqlite3_vfs*, int microseconds) { return microseconds; }

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* sf = reinterpret_cast<ShimFile*>(f);
    sf->base.pMethods = nullptr;
    if (int rc = gShim.check(Op::Open)) return rc;
    sf->real = reinterpret_cast<sqlite3_file*>(sf + 1);
    const int rc = gShim.real->xOpen(gShim.real, name, sf->real, flags, outFlags);
    if (rc == SQLITE_OK) sf->base.pMethods = &gShim.methods;
    return rc;
}

void installShim() {
    if (gShim.real) return;
    gShim.real = sqlite3_vfs_find("unix");
    gShim.vfs = *gShim.real;
    gShim.vfs.zName = "faulty";
    gShim.vfs.szOsFile = static_cast<int>(sizeof(ShimFile)) + gShim.real->szOsFile;
    gShim.vfs.xOpen = shimOpen;
    gShim.vfs.xSleep = shimSleep;
    gShim.vfs.pNext = nullptr;
    sqlite3_io_methods& m = gShim.methods;
    m.iVersion = 3;
    m.xClose = shimClose;
    m.xRead = shimRead;
    m.xWrite = shimWrite;
    m.xTruncate = shimTruncate;
    m.xSync = shimSync;
    m.xFileSize = shimFileSize;
    m.xLock = shimLock;
    m.xUnlock = shimUnlock;
    m.xCheckReservedLock = shimReserved;
    m.xFileControl = shimControl;
    m.xSectorSize = shimSector;
    m.xDeviceCharacteristics = shimDevice;
    m.xShmMap = shimShmMap;
    m.xShmLock = shimShmLock;
    m.xShmBarrier = shimShmBarrier;
    m.xShmUnmap = shimShmUnmap;
    m.xFetch = shimFetch;
    m.xUnfetch = shimUnfetch;
    sqlite3_vfs_register(&gShim.vfs, 1);  // the default, so the store goes through it
}

using qbtest::diskBalance;

// Silences the store's stderr lines for the length of a case; the table runs hundreds.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* null = std::fopen("/dev/null", "w");
        dup2(fileno(null), 2);
        std::fclose(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
    }

private:
    int saved_;
};

struct ErrorKind {
    const char* name;
    Op op;
    int rc;
};

constexpr int kStartBalance = 5;
constexpr int kAwards = 12;

TEST(SettingsFaults, EveryFailingCallKeepsEveryCoin) {
    installShim();
    const ErrorKind kinds[] = {
        {"read EIO", Op::Read, SQLITE_IOERR_READ},       {"write EIO", Op::Write, SQLITE_IOERR_WRITE},
        {"write ENOSPC", Op::Write, SQLITE_FULL},        {"sync EIO", Op::Sync, SQLITE_IOERR_FSYNC},
        {"lock BUSY", Op::Lock, SQLITE_BUSY},            {"lock EIO", Op::Lock, SQLITE_IOERR_LOCK},
        {"open EIO", Op::Open, SQLITE_CANTOPEN},         {"open ENOSPC", Op::Open, SQLITE_FULL},
    };
    // How far to go: every call of the kind that a clean run makes, up to a bound (longer by
    // hand with QUIBBET_FAULT_DEPTH).
    const char* depthEnv = std::getenv("QUIBBET_FAULT_DEPTH");
    const int maxDepth = depthEnv ? std::atoi(depthEnv) : 40;

    int cases = 0, injected = 0, refusedAtOpen = 0, queued = 0, unknown = 0, recovered = 0;
    for (const ErrorKind& kind : kinds) {
        for (bool persistent : {false, true}) {
            for (int nth = 1; nth <= maxDepth; ++nth) {
                const std::string label = std::string(kind.name) + (persistent ? " from" : " at") + " call " +
                                          std::to_string(nth);
                SCOPED_TRACE(label);
                if (const char* only = std::getenv("QUIBBET_FAULT_ONLY"); only && label != only) continue;
                qbtest::TempDir dir("quibbet-faults", scratchBase());
                const fs::path file = dir.path() / "settings.db";
                {
                    auto r = qb::openSqliteSettings(dir.path().string());
                    r.store->setInt("counter", kStartBalance);
                }
                std::optional<QuietStderr> quiet;
                if (!std::getenv("QUIBBET_FAULT_ONLY")) quiet.emplace();
                gShim.arm(Fault{kind.op, nth, kind.rc, persistent});
                std::unique_ptr<qb::SettingsStore> store;
                try {
                    store = qb::openSqliteSettings(dir.path().string()).store;
                } catch (const qb::StorageError& e) {
                    // Refused at start: one clear line naming the file, and the file untouched.
                    gShim.disarm();
                    ++refusedAtOpen;
                    EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos) << e.what();
                    EXPECT_EQ(diskBalance(file), kStartBalance);
                }
                ++cases;
                if (!store) {
                    injected += gShim.fired > 0;
                    continue;
                }
                bool fired = false;
                int expected = kStartBalance;  // coins the store has taken on
                for (int i = 0; i < kAwards; ++i) {
                    const qb::IntChange r = store->changeInt("counter", 1);
                    const qb::SettingsHealth h = store->health();
                    if (r.changed()) {
                        ++expected;
                        EXPECT_EQ(r.value, expected) << "award " << i;
                    }
                    if (r.status == qb::IntChange::Status::Queued) {
                        ++queued;
                        EXPECT_GT(h.unsavedChanges, 0u) << "a queued coin without a notice";
                    }
                    if (r.status == qb::IntChange::Status::Unknown) {
                        ++unknown;
                        EXPECT_TRUE(h.unreadable) << "nothing paid without a notice";
                    }
                    EXPECT_NE(r.status, qb::IntChange::Status::Refused);
                    if (i % 4 == 1) store->setString("name", "n" + std::to_string(i));
                    // What is shown without a notice is on disk.
                    if (store->health().ok()) {
                        EXPECT_EQ(diskBalance(file), expected) << "award " << i;
                    }
                }
                fired = gShim.fired > 0;
                injected += fired;
                gShim.disarm();
                // The fault is gone: the next award saves everything kept.
                const qb::IntChange last = store->changeInt("counter", 1);
                EXPECT_EQ(last.status, qb::IntChange::Status::Saved);
                if (last.changed()) ++expected;
                EXPECT_EQ(last.value, expected);
                EXPECT_TRUE(store->health().ok());
                recovered += store->health().ok();
                store.reset();
                EXPECT_EQ(diskBalance(file), expected);
                if (HasFailure()) return;
                if (!fired) break;  // a clean run makes fewer calls of this kind
            }
        }
    }
    std::printf("faults: %d cases, %d with a fault injected; %d refused at start, %d awards queued, %d awards "
                "not paid (value unknown), %d recovered\n",
                cases, injected, refusedAtOpen, queued, unknown, recovered);
    EXPECT_GT(injected, 100);
}

// ---- the ledger when the balance cannot be read ------------------------------------------------

// A store whose reads fail with nothing known, as after an I/O error on a fresh start.
class UnreadableStore : public qb::SettingsStore {
public:
    std::int32_t getInt(const std::string&, std::int32_t fallback) const override { return fallback; }
    std::string getString(const std::string&, const std::string& fallback) const override { return fallback; }
    void setInt(const std::string& key, std::int32_t) override { writes.push_back(key); }
    void setString(const std::string& key, const std::string&) override { writes.push_back(key); }
    bool hasKey(const std::string&) const override { return false; }
    void deleteKey(const std::string& key) override { writes.push_back(key); }
    std::vector<qb::SettingValue> all() const override { return {}; }
    std::optional<std::int32_t> readInt(const std::string&) const override { return std::nullopt; }
    qb::IntChange changeInt(const std::string&, std::int32_t, std::optional<std::int32_t>) override { return {}; }
    qb::SettingsHealth health() const override {
        qb::SettingsHealth h;
        h.unreadable = true;
        h.revision = 1;
        return h;
    }
    std::vector<std::string> writes;
};

TEST(SettingsFaults, AnUnreadableBalancePaysNothingWritesNothingAndSaysSo) {
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    ASSERT_TRUE(e.openScene("Quibbet3").empty());
    qb::ScriptRunner run(e);
    run.frames(1);
    auto* store = new UnreadableStore;
    e.setSettings(std::unique_ptr<qb::SettingsStore>(store));
    qb::GameObject* label = e.findPath("Canvas/CoinPanel/CoinLabel");
    ASSERT_TRUE(label);
    auto text = label->getComponentRef<qb::Text>();
    text->text = "1022";

    coins::AwardCoin(text);
    coins::ShowBalance(text);
    EXPECT_FALSE(coins::SpendCoins(1, text));
    EXPECT_FALSE(coins::FloorBalance());
    EXPECT_EQ(text->text, "1022");
    EXPECT_TRUE(store->writes.empty()) << store->writes.front();

    run.frames(1);
    qb::GameObject* notice = e.findPath("Canvas/CoinPanel/SavingNotice/Text");
    ASSERT_TRUE(notice);
    const std::string said = notice->getComponent<qb::Text>()->text;
    EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
}

}  // namespace
