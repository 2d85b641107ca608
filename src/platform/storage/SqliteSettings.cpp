// The SQLite file the game keeps in the player's data folder. The store is used from the main
// thread only; its one helper thread checkpoints the WAL on a connection of its own.
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/storage/Checkpointer.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/MapSettings.h"
#include "platform/storage/SettingsRecovery.h"
#include "platform/storage/SleepBudget.h"
#include "platform/storage/SqliteFile.h"

namespace qb {
namespace fs = std::filesystem;
using namespace sqlitefile;

namespace {

using Clock = std::chrono::steady_clock;

// Every later statement runs on a frame: a busy file is given a few ms, then the change is kept
// in memory and retried.
constexpr int kFrameBusyTimeoutMs = 4;
// All SQLite may sleep in one frame, however many statements the frame runs: the busy waits
// above and the WAL's read retries. A new frame (maintain) or this long renews it.
constexpr std::chrono::microseconds kFrameSleepBudget{4000};
constexpr auto kFrameLength = std::chrono::milliseconds(16);
// The last attempt to save kept changes at exit may wait longer.
constexpr int kExitBusyTimeoutMs = 500;
constexpr std::chrono::microseconds kExitSleepBudget{600000};
// A failed read is tried again this often before the last known value is used.
constexpr int kReadAttempts = 3;
// Kept changes are retried at most this often from the frame loop (and with every write); the
// file at the path is compared with the open one as often.
constexpr auto kRetryInterval = std::chrono::milliseconds(250);
// Busy for this long counts as failing: the player is told coins are at risk.
constexpr auto kBusyTooLong = std::chrono::seconds(5);
// A lock that stays out of reach this long may be one the file system failed to release on this
// connection's behalf (only closing the file frees it): the connection is opened anew.
constexpr auto kReopenWhenStuck = std::chrono::seconds(1);
// A start that fails in a way that may pass (an I/O error, a failed lock) is tried this often.
constexpr int kOpenAttempts = 3;
constexpr auto kOpenPause = std::chrono::milliseconds(10);

using Values = std::map<std::string, SettingValue>;

class SqliteSettings final : public SettingsStore {
public:
    // `db` is the checked file. Without one (it could not be opened for writing at start), the
    // store starts from `readable` (what could be read of it; nothing: unknown) and keeps trying.
    SqliteSettings(fs::path dir, std::unique_ptr<FolderLock>& lock, DbPtr db, std::optional<Values> readable,
                   const std::string& whyNot)
        : dir_(std::move(dir)), file_(dir_ / "settings.db") {
        if (db) {
            attach(std::move(db));
        } else {
            if (readable) {
                for (auto& [key, v] : *readable) disk_[key] = v;
                diskComplete_ = true;
            }
            lastError_ = whyNot;
            failing_ = true;
            troubleSince_ = Clock::now();
            lastRetry_ = troubleSince_;
            ++revision_;
            tell_ = "Settings cannot be saved right now (" + whyNot + "):\nthe game plays on and keeps trying";
        }
        lock_ = std::move(lock);
    }

    ~SqliteSettings() override {
        std::chrono::microseconds sleepLeft = kExitSleepBudget;
        SleepBudget budget(sleepLeft);
        if (db_) checkFileAtPath();  // removed just before the end: made again now
        if (!pending_.empty() || !db_) {
            if (db_) sqlite3_busy_timeout(db_.get(), kExitBusyTimeoutMs);
            retryPending();
        }
        // A lock still out of reach may be one this connection's own failed release holds: a
        // fresh connection gets the last try.
        if (!pending_.empty() && db_ && lastBusy_) {
            detach(false);
            retryPending();
        }
        if (!pending_.empty()) std::fprintf(stderr, "%s\n", lossMessage().c_str());
        detach(false);
    }

    std::int32_t getInt(const std::string& key, std::int32_t fallback) const override {
        SleepBudget budget = frameBudget();
        const Lookup l = current(key);
        return l.known && l.present && !l.value.isString ? l.value.intValue : fallback;
    }

    std::string getString(const std::string& key, const std::string& fallback) const override {
        SleepBudget budget = frameBudget();
        const Lookup l = current(key);
        return l.known && l.present && l.value.isString ? l.value.stringValue : fallback;
    }

    bool hasKey(const std::string& key) const override {
        SleepBudget budget = frameBudget();
        const Lookup l = current(key);
        return l.known && l.present;
    }

    std::optional<std::int32_t> readInt(const std::string& key) const override {
        SleepBudget budget = frameBudget();
        const Lookup l = current(key);
        if (!l.known) return std::nullopt;
        return l.present && !l.value.isString ? l.value.intValue : 0;
    }

    void setInt(const std::string& key, std::int32_t value) override {
        SleepBudget budget = frameBudget();
        put(key, Change::set(intSetting(key, value)));
    }
    void setString(const std::string& key, const std::string& value) override {
        SleepBudget budget = frameBudget();
        put(key, Change::set(stringSetting(key, value)));
    }
    void deleteKey(const std::string& key) override {
        SleepBudget budget = frameBudget();
        put(key, Change::erase());
    }

    IntChange changeInt(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) override {
        SleepBudget budget = frameBudget();
        if (!pending_.empty() || !db_) retryPending();
        if (db_ && !pending_.count(key)) {
            if (const auto saved = runAdd(key, delta, atLeast)) return *saved;
        }
        // Not written: build on the value known for the key, or change nothing at all.
        const Lookup l = current(key);
        if (!l.known) {
            noteUnreadable(true);
            return {IntChange::Status::Unknown, 0};
        }
        const std::int32_t before = l.present && !l.value.isString ? l.value.intValue : 0;
        if (atLeast && before < *atLeast) return {IntChange::Status::Refused, before};
        keep(key, Change::add(delta));
        return {IntChange::Status::Queued, saturatedSum(before, delta)};
    }

    std::vector<SettingValue> all() const override {
        SleepBudget budget = frameBudget();
        Values merged = listAll();
        std::vector<SettingValue> out;
        out.reserve(merged.size());
        for (auto& kv : merged) out.push_back(std::move(kv.second));
        return out;
    }

    SettingsHealth health() const override {
        SettingsHealth h;
        h.unsavedChanges = pending_.size();
        h.unsavedAmount = unsavedAmount();
        h.busy = busy_;
        h.failing = failing_;
        h.unreadable = unreadable_;
        h.reason = lastError_;
        h.revision = revision_;
        return h;
    }

    void maintain() override {
        const auto now = Clock::now();
        renewSleep(now);  // a new frame
        SleepBudget budget = frameBudget();
        if (db_ && now - lastLook_ >= kRetryInterval) {
            lastLook_ = now;
            checkFileAtPath();
        }
        if (pending_.empty() && db_) return;
        if (busy_ && !failing_ && now - troubleSince_ >= kBusyTooLong) {
            failing_ = true;
            ++revision_;
        }
        if (now - lastRetry_ < kRetryInterval) return;
        retryPending();
    }

    void countAs(const std::string& key, const std::string& one, const std::string& many) override {
        if (countedKey_ == key) return;
        countedKey_ = key;
        countOne_ = one;
        countMany_ = many;
    }

    std::string takeNotice() override { return std::exchange(tell_, std::string()); }

private:
    // A change not yet on disk: a value, a deletion, or an amount to add to whatever is there.
    struct Change {
        enum class Op { Set, Erase, Add } op = Op::Set;
        SettingValue value;
        std::int32_t delta = 0;
        static Change set(SettingValue v) { return {Op::Set, std::move(v), 0}; }
        static Change erase() { return {Op::Erase, {}, 0}; }
        static Change add(std::int32_t d) { return {Op::Add, {}, d}; }
    };

    struct Lookup {
        bool known = false;    // false: the value cannot be told
        bool present = false;  // the key is stored
        SettingValue value;
    };

    // ---- the connection ----------------------------------------------------------------------

    void attach(DbPtr db) {
        db_ = std::move(db);
        select_ = prepare("SELECT kind, ival, sval FROM settings WHERE key = ?1");
        upsert_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, ?2, ?3, ?4) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, ival = excluded.ival, sval = excluded.sval");
        erase_ = prepare("DELETE FROM settings WHERE key = ?1");
        list_ = prepare("SELECT key, kind, ival, sval FROM settings ORDER BY key");
        // Read, add and write in one statement: nothing can come between them, and a failed
        // read cannot turn into a written value. A string under the key counts as 0.
        add_ = prepare(
            "INSERT INTO settings(key, kind, ival, sval) VALUES(?1, 0, ?2, NULL) "
            "ON CONFLICT(key) DO UPDATE SET "
            "ival = CASE WHEN kind = 0 THEN max(-2147483648, min(2147483647, coalesce(ival, 0) + ?2)) ELSE ?2 END, "
            "kind = 0, sval = NULL RETURNING ival");
        spend_ = prepare(
            "UPDATE settings SET ival = max(-2147483648, min(2147483647, coalesce(ival, 0) + ?2)) "
            "WHERE key = ?1 AND kind = 0 AND coalesce(ival, 0) >= ?3 RETURNING ival");
        sqlite3_busy_timeout(db_.get(), kFrameBusyTimeoutMs);
        // Replaces SQLite's automatic checkpoints (which are a WAL hook too).
        checkpointer_ = std::make_unique<Checkpointer>(file_);
        sqlite3_wal_hook(db_.get(), &Checkpointer::onCommit, checkpointer_.get());
        fileId_ = fileIdAt(file_);
        for (std::size_t i = 0; i < kOwnSides.size(); ++i) sideIds_[i] = fileIdAt(file_.string() + kOwnSides[i]);
    }

    // Closes the file. `quietly`: closing must not checkpoint or delete anything by name (the
    // names may be another file's now, or a frame cannot wait for the checkpoint's sync).
    void detach(bool quietly) {
        if (!db_) return;
        sqlite3_wal_hook(db_.get(), nullptr, nullptr);
        checkpointer_.reset();  // its connection first, so closing the game's one (the last) checkpoints
        select_.reset();
        upsert_.reset();
        erase_.reset();
        list_.reset();
        add_.reset();
        spend_.reset();
        if (quietly) sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        db_.reset();
    }

    // Opens the file again after it could not be used: at start, after it was removed or
    // replaced, or when a lock stayed stuck. False (with the reason in lastError_) when not yet.
    bool reconnect() {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (ec || !fs::is_directory(dir_)) {
            lastError_ = "the data folder cannot be made again: " +
                         (ec ? ec.message() : std::string("a file is in the way"));
            lastBusy_ = false;
            return false;
        }
        try {
            if (!lock_) {
                auto lock = std::make_unique<FolderLock>();
                lock->acquire(dir_);
                lock_ = std::move(lock);
            }
            if (fileGone_ && !pathCleared_) {
                // The old file's WAL and index, left at the path: what they held is in memory, and
                // a new file beside them would take them for its own.
                for (std::size_t i = 0; i < kOwnSides.size(); ++i) {
                    const fs::path side = file_.string() + kOwnSides[i];
                    if (sideIds_[i] && fileIdAt(side) == sideIds_[i]) fs::remove(side, ec);
                }
                // What else is at the path now is not this game's: kept beside, never deleted.
                const auto at = fileIdAt(file_);
                if (at || sideFilesAt(file_)) {
                    const fs::path aside = moveAside(file_, at ? "replaced" : "removed");
                    std::fprintf(stderr, "settings: moved what was at %s aside to %s\n", file_.c_str(),
                                 aside.c_str());
                }
                pathCleared_ = true;  // a file the next line makes and cannot fill is this game's
            }
            ProbedFile probed = openAndCheck(file_);
            if (!probed.db) {
                lastError_ = "it looks damaged: " + probed.damage;
                lastBusy_ = false;
                return false;
            }
            attach(std::move(probed.db));
        } catch (const OpenFault& f) {
            detach(false);
            lastError_ = f.why;
            lastBusy_ = f.busy;
            return false;
        } catch (const StorageError& e) {
            detach(false);
            lastError_ = withoutPrefix(e.what());
            lastBusy_ = false;
            return false;
        }
        std::fprintf(stderr, "settings: %s is open again\n", file_.c_str());
        stuckSince_.reset();
        diskComplete_ = false;
        if (fileGone_) {
            fileGone_ = false;
            wholeStateDue_ = true;
        }
        return true;
    }

    void relock() {
        auto lock = std::make_unique<FolderLock>();
        try {
            lock->acquire(dir_);
            lock_ = std::move(lock);
        } catch (const StorageError& e) {
            std::fprintf(stderr, "%s; keeping the lock file that was removed\n", e.what());
        }
    }

    static std::string withoutPrefix(std::string m) {
        const std::string prefix = "settings: ";
        if (m.rfind(prefix, 0) == 0) m.erase(0, prefix.size());
        return m;
    }

    // The file at the path is still the one open here, else everything this run knows goes into
    // a new file there (the old one still reads as it was, removed or not).
    void checkFileAtPath() {
        if (!fileId_) return;  // nothing to compare with
        const auto at = fileIdAt(file_);
        const bool lockMoved = lock_ && !lock_->stillAt(dir_);
        if (at && *at == *fileId_) {
            // Only the lock file went: taken again, so a second game on the folder is still refused.
            if (lockMoved) relock();
            return;
        }
        const char* what = at ? "replaced by another file" : "removed";
        const Values everything = listAll();
        std::fprintf(stderr,
                     "settings: %s was %s while the game ran; writing the %zu settings this run knows into a new "
                     "file there\n",
                     file_.c_str(), what, everything.size());
        detach(true);
        if (lockMoved) lock_.reset();
        pending_.clear();
        for (const auto& [key, v] : everything) pending_[key] = Change::set(v);
        disk_.clear();
        diskComplete_ = true;  // nothing is on disk any more: what is not kept here is absent
        fileGone_ = true;
        pathCleared_ = false;
        lastError_ = std::string("the settings file was ") + what;
        lastBusy_ = false;
        busy_ = false;
        failing_ = true;
        troubleSince_ = Clock::now();
        ++revision_;
        retryPending();
        if (pending_.empty() && db_)
            tell_ = std::string("The settings file was ") + what +
                    " while the game ran;\nit is written again with everything in it";
        else
            tell_ = "The settings file was " + std::string(what) + " and cannot be written again:\nprogress is not saved";
    }

    // ---- reading -----------------------------------------------------------------------------

    // Every call on the frame sleeps out of the frame's allowance.
    SleepBudget frameBudget() const {
        const auto now = Clock::now();
        if (now - sleepWindow_ >= kFrameLength) renewSleep(now);
        return SleepBudget(sleepLeft_);
    }
    void renewSleep(Clock::time_point now) const {
        sleepWindow_ = now;
        sleepLeft_ = kFrameSleepBudget;
    }

    StmtPtr prepare(const char* sql) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK)
            throw OpenFault(file_, rc, std::string("preparing a statement failed: ") + sqlite3_errmsg(db_.get()));
        return StmtPtr(raw);
    }

    // What the file holds for `key`, retried on failure, else the value last read or written.
    Lookup stored(const std::string& key) const {
        for (int attempt = 0; db_ && attempt < kReadAttempts; ++attempt) {
            sqlite3_stmt* st = select_.get();
            ResetOnExit reset{st};
            bindText(st, 1, key);
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
                Lookup l{true, rc == SQLITE_ROW, {}};
                if (l.present)
                    l.value = sqlite3_column_int(st, 0) == kKindString ? stringSetting(key, columnText(st, 2))
                                                                      : intSetting(key, sqlite3_column_int(st, 1));
                disk_[key] = l.present ? std::optional<SettingValue>(l.value) : std::nullopt;
                readFailing_ = false;
                noteUnreadable(false);
                return l;
            }
        }
        auto it = disk_.find(key);
        if (it != disk_.end()) {
            if (db_) reportReadFailure("\"" + key + "\"");
            return Lookup{true, it->second.has_value(), it->second.value_or(SettingValue{})};
        }
        if (!db_ && diskComplete_) return Lookup{true, false, {}};
        reportReadFailure("\"" + key + "\"");
        noteUnreadable(true);
        return {};
    }

    // The value this run sees: the file's, with any unsaved change on top.
    Lookup current(const std::string& key) const {
        auto it = pending_.find(key);
        if (it == pending_.end()) return stored(key);
        const Change& c = it->second;
        if (c.op == Change::Op::Set) return {true, true, c.value};
        if (c.op == Change::Op::Erase) return {true, false, {}};
        Lookup base = stored(key);
        if (!base.known) return base;
        const std::int32_t before = base.present && !base.value.isString ? base.value.intValue : 0;
        return {true, true, intSetting(key, saturatedSum(before, c.delta))};
    }

    // Every key this run sees, with unsaved changes on top.
    Values listAll() const {
        Values merged;
        int rc = SQLITE_ERROR;
        if (db_) {
            sqlite3_stmt* st = list_.get();
            ResetOnExit reset{st};
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const std::string key = columnText(st, 0);
                merged[key] = sqlite3_column_int(st, 1) == kKindString ? stringSetting(key, columnText(st, 3))
                                                                        : intSetting(key, sqlite3_column_int(st, 2));
            }
        }
        if (rc != SQLITE_DONE) {
            // Nothing listed can be trusted; the values known from earlier reads stand in.
            if (db_) reportReadFailure("the list of keys");
            merged.clear();
            for (const auto& [key, v] : disk_)
                if (v) merged[key] = *v;
        }
        for (const auto& [key, change] : pending_) {
            const Lookup l = current(key);
            if (l.known && l.present) merged[key] = l.value;
            else if (l.known) merged.erase(key);
        }
        return merged;
    }

    void reportReadFailure(const std::string& what) const {
        if (readFailing_) return;  // once per run of failures, not once per frame
        readFailing_ = true;
        std::fprintf(stderr, "settings: cannot read %s from %s (%s); using the value read before\n", what.c_str(),
                     file_.c_str(), db_ ? sqlite3_errmsg(db_.get()) : lastError_.c_str());
    }

    void noteUnreadable(bool on) const {
        if (unreadable_ == on) return;
        unreadable_ = on;
        ++revision_;
    }

    // ---- writing -----------------------------------------------------------------------------

    // Steps a write to its end. Returns the value a RETURNING clause gave, if any.
    bool finish(sqlite3_stmt* st, std::optional<std::int32_t>* returned = nullptr) {
        ResetOnExit reset{st};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (returned) *returned = sqlite3_column_int(st, 0);
        if (rc == SQLITE_DONE) {
            noteUnreadable(false);  // the file answers again
            return true;
        }
        failed(rc);
        return false;
    }

    void failed(int rc) {
        lastError_ = oneLine(sqlite3_errmsg(db_.get()));
        lastBusy_ = isBusyCode(rc);
    }

    bool exec(const char* sql) {
        const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        failed(rc);
        return false;
    }

    bool write(const std::string& key, const Change& c) {
        if (!db_) return false;
        if (c.op == Change::Op::Add) return runAdd(key, c.delta, std::nullopt).has_value();
        sqlite3_stmt* st = c.op == Change::Op::Erase ? erase_.get() : upsert_.get();
        bindText(st, 1, key);
        if (c.op == Change::Op::Set) {
            sqlite3_bind_int(st, 2, c.value.isString ? kKindString : kKindInt);
            if (c.value.isString) {
                sqlite3_bind_null(st, 3);
                bindText(st, 4, c.value.stringValue);
            } else {
                sqlite3_bind_int(st, 3, c.value.intValue);
                sqlite3_bind_null(st, 4);
            }
        }
        if (!finish(st)) return false;
        disk_[key] = c.op == Change::Op::Set ? std::optional<SettingValue>(c.value) : std::nullopt;
        return true;
    }

    // The atomic add; nothing when it could not run (the reason is in lastError_).
    std::optional<IntChange> runAdd(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) {
        std::optional<std::int32_t> after;
        if (atLeast) {
            sqlite3_stmt* st = spend_.get();
            bindText(st, 1, key);
            sqlite3_bind_int(st, 2, delta);
            sqlite3_bind_int(st, 3, *atLeast);
            if (!finish(st, &after)) return std::nullopt;
            if (after) {
                disk_[key] = intSetting(key, *after);
                return IntChange{IntChange::Status::Saved, *after};
            }
            // No stored int covered it: an absent key or a string is 0, which only a minimum of
            // 0 or less accepts.
            const Lookup l = stored(key);
            if (!l.known) return std::nullopt;
            const std::int32_t before = l.present && !l.value.isString ? l.value.intValue : 0;
            if (before < *atLeast) return IntChange{IntChange::Status::Refused, before};
        }
        sqlite3_stmt* st = add_.get();
        bindText(st, 1, key);
        sqlite3_bind_int(st, 2, delta);
        if (!finish(st, &after) || !after) return std::nullopt;
        disk_[key] = intSetting(key, *after);
        return IntChange{IntChange::Status::Saved, *after};
    }

    void put(const std::string& key, Change c) {
        if (!pending_.empty() || !db_) retryPending();
        if (!pending_.count(key) && write(key, c)) return;
        keep(key, std::move(c));
    }

    // A change that could not be written (busy file, full disk, I/O error) is kept in memory so
    // this run still sees it, and retried with every write and from the frame loop: freed space
    // or a released lock lets it reach the file after all. One line per outage goes to the log.
    void keep(const std::string& key, Change c) {
        auto it = pending_.find(key);
        if (it != pending_.end() && c.op == Change::Op::Add) {
            Change& old = it->second;
            if (old.op == Change::Op::Add) old.delta = saturatedSum(old.delta, c.delta);
            else if (old.op == Change::Op::Erase) old = Change::set(intSetting(key, c.delta));
            else if (old.value.isString) old = Change::set(intSetting(key, c.delta));
            else old.value.intValue = saturatedSum(old.value.intValue, c.delta);
        } else {
            pending_[key] = std::move(c);
        }
        if (!busy_ && !failing_) {
            troubleSince_ = Clock::now();
            std::fprintf(stderr,
                         "settings: cannot save \"%s\" to %s (%s); keeping unsaved changes for this run and "
                         "retrying\n",
                         key.c_str(), file_.c_str(), lastError_.c_str());
        }
        noteTrouble();
    }

    void noteTrouble() {
        busy_ = lastBusy_;
        failing_ = failing_ || !lastBusy_;
        ++revision_;
    }

    // Writes what it can of pending_; one change that keeps failing does not hold back the rest,
    // but a busy file stops the round, so a frame waits for it once at most.
    void retryPending() {
        const auto now = Clock::now();
        lastRetry_ = now;
        if (db_ && lastBusy_ && stuckSince_ && now - *stuckSince_ >= kReopenWhenStuck) {
            std::fprintf(stderr, "settings: a lock on %s stays out of reach; opening the file again\n",
                         file_.c_str());
            detach(true);  // no checkpoint on the way out: the frame would wait for its sync
        }
        if (!db_ && !reconnect()) {
            if (!pending_.empty()) noteTrouble();
            return;
        }
        const std::size_t before = pending_.size();
        if (wholeStateDue_) writeWholeState();
        for (auto it = pending_.begin(); !wholeStateDue_ && it != pending_.end();) {
            if (write(it->first, it->second)) {
                it = pending_.erase(it);
            } else {
                if (lastBusy_) break;
                ++it;
            }
        }
        stuckSince_ = !pending_.empty() && lastBusy_ ? stuckSince_.value_or(now) : std::optional<Clock::time_point>();
        if (pending_.size() != before) ++revision_;
        if (pending_.empty() && (before > 0 || failing_ || busy_)) {
            busy_ = failing_ = false;
            ++revision_;
            std::fprintf(stderr, "settings: saving to %s works again; the changes kept since are saved\n",
                         file_.c_str());
        }
    }

    // A file made again gets everything at once, so it never holds only part of what was known.
    void writeWholeState() {
        const auto diskBefore = disk_;
        bool ok = exec("BEGIN IMMEDIATE");
        for (auto it = pending_.begin(); ok && it != pending_.end(); ++it) ok = write(it->first, it->second);
        if (ok) ok = exec("COMMIT");
        if (!ok) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            disk_ = diskBefore;
            return;
        }
        pending_.clear();
        wholeStateDue_ = false;
    }

    std::int64_t unsavedAmount() const {
        if (countedKey_.empty()) return 0;
        auto it = pending_.find(countedKey_);
        if (it == pending_.end()) return 0;
        if (it->second.op == Change::Op::Add) return it->second.delta;
        if (it->second.op != Change::Op::Set || it->second.value.isString) return 0;
        auto d = disk_.find(countedKey_);
        const std::int32_t onDisk = d != disk_.end() && d->second && !d->second->isString ? d->second->intValue : 0;
        return static_cast<std::int64_t>(it->second.value.intValue) - onDisk;
    }

    // At exit, in the player's terms: how many coins (and other changes) did not make it.
    std::string lossMessage() const {
        const std::int64_t amount = unsavedAmount();
        std::size_t others = pending_.size();
        std::string what;
        const char* earned = fileGone_ ? "" : " earned in this run";
        if (amount > 0) {
            --others;
            what = std::to_string(amount) + " " + (amount == 1 ? countOne_ : countMany_) + earned;
        }
        if (others > 0) {
            if (!what.empty()) what += " and ";
            what += std::to_string(others) + (others == 1 ? " other change" : " other changes");
            if (amount <= 0) what = std::to_string(others) + (others == 1 ? " change" : " changes");
        }
        return "settings: " + what + " could not be saved to " + file_.string() + " and " +
               (amount > 0 || others > 1 ? "are" : "is") + " lost (" + lastError_ + ")";
    }

    fs::path dir_, file_;
    std::unique_ptr<FolderLock> lock_;  // released after the file is closed
    DbPtr db_;                          // before the statements so they are finalized first
    StmtPtr select_, upsert_, erase_, list_, add_, spend_;
    std::map<std::string, Change> pending_;
    // The last value each key was read with or written as (nullopt: absent), for when a read fails.
    mutable std::map<std::string, std::optional<SettingValue>> disk_;
    // Without a file open: disk_ holds every key there is (a key it lacks is absent).
    bool diskComplete_ = false;
    // The file was removed or replaced and is not made again yet; the new one gets all at once.
    bool fileGone_ = false, wholeStateDue_ = false;
    bool pathCleared_ = false;  // what else was at the path is moved aside
    std::optional<FileId> fileId_;  // the open file's
    static constexpr std::array<const char*, 2> kOwnSides = {"-wal", "-shm"};
    std::array<std::optional<FileId>, 2> sideIds_;  // its WAL's and index's
    std::string lastError_;
    bool lastBusy_ = false;
    bool busy_ = false, failing_ = false;
    mutable bool unreadable_ = false;
    mutable bool readFailing_ = false;
    mutable std::uint64_t revision_ = 0;
    Clock::time_point troubleSince_{}, lastRetry_{}, lastLook_{};
    std::optional<Clock::time_point> stuckSince_;
    mutable std::chrono::microseconds sleepLeft_ = kFrameSleepBudget;
    mutable Clock::time_point sleepWindow_{};
    std::string countedKey_, countOne_ = "unit", countMany_ = "units";
    std::string tell_;
    std::unique_ptr<Checkpointer> checkpointer_;  // last: stopped first
};

}  // namespace

SqliteOpenResult openSqliteSettings(const std::string& dataDir) {
    if (dataDir.empty()) throw StorageError("settings: no data folder given for settings.db");
    const fs::path dir(dataDir);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        throw StorageError("settings: cannot create the data folder " + dir.string() + " (" +
                           (ec ? ec.message() : std::string("a file is in the way")) + ")");
    const fs::path file = dir / "settings.db";
    auto lock = std::make_unique<FolderLock>();
    SqliteOpenResult result;
    for (int attempt = 1;; ++attempt) {
        try {
            lock->acquire(dir);
            ProbedFile probed = openAndCheck(file);
            // A passing read error can look like damage; only a file that fails its checks again
            // is moved aside.
            for (int again = 0; again < 2 && !probed.damage.empty(); ++again) probed = openAndCheck(file);
            if (!probed.damage.empty()) {
                const fs::path aside = moveAside(file, "damaged", probed.damage);
                result.movedAsideTo = aside.string();
                result.message = "settings: " + file.string() + " is damaged (" + probed.damage +
                                 "); moved aside to " + aside.string() + " and starting with fresh settings";
                probed = openAndCheck(file);
                if (!probed.db) throw cannotOpen(file, "a fresh file is also unusable: " + probed.damage);
            }
            result.store = std::make_unique<SqliteSettings>(dir, lock, std::move(probed.db), std::nullopt, "");
            return result;
        } catch (const OpenFault& f) {
            if (attempt < kOpenAttempts && !f.busy) {  // a busy file has had its wait
                std::this_thread::sleep_for(kOpenPause * attempt);
                continue;
            }
            if (!f.playable) throw;
            // The game starts on what can be read; the store keeps trying to open the file.
            std::optional<Values> readable = readWhatCan(file);
            std::fprintf(stderr, "settings: %s; the game starts with %s and retries\n", f.what(),
                         readable ? "the settings it could read" : "no settings read");
            result.store = std::make_unique<SqliteSettings>(dir, lock, nullptr, std::move(readable), f.why);
            return result;
        } catch (const FolderInUse&) {
            throw;
        } catch (const StorageError&) {
            // The lock file could not be made: may pass too.
            if (attempt == kOpenAttempts) throw;
            std::this_thread::sleep_for(kOpenPause * attempt);
        }
    }
}

std::string defaultDataDir() {
    // Relative XDG paths are to be ignored, as the base-directory convention asks.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && fs::path(xdg).is_absolute()) return (fs::path(xdg) / "quibbet").string();
    const char* home = std::getenv("HOME");
    if (home && *home) return (fs::path(home) / ".local" / "share" / "quibbet").string();
    return "./quibbet-data";
}

}  // namespace qb
