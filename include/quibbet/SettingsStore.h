// Persistent key-value settings (32-bit ints and strings), one SQLite file per player.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qb {

struct SettingValue {
    std::string key;
    bool isString = false;
    std::int32_t intValue = 0;
    std::string stringValue;
};

/// Settings that cannot be opened at all: the message names the path and the cause, on one line.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What an atomic change of an int key did.
struct IntChange {
    enum class Status {
        Saved,    // on disk; `value` is what the file holds now
        Queued,   // could not be written yet: kept in memory and retried; `value` includes it
        Refused,  // the value was below the minimum asked for; nothing written; `value` is it
        Unknown,  // the value could not be read and nothing is known of it: nothing changed
    };
    Status status = Status::Unknown;
    std::int32_t value = 0;
    bool changed() const { return status == Status::Saved || status == Status::Queued; }
};

/// How well saving goes, for notices on screen and at exit.
struct SettingsHealth {
    /// Changes made this run that only live in memory so far.
    std::size_t unsavedChanges = 0;
    /// Of those, the net amount of the counted key (see countAs) not yet on disk.
    std::int64_t unsavedAmount = 0;
    /// Writes wait for someone else holding the file.
    bool busy = false;
    /// Writes fail for another reason (full disk, I/O error) or have been busy for long.
    bool failing = false;
    /// A read failed and no earlier value of the key was known.
    bool unreadable = false;
    std::string reason;
    /// Changes whenever anything above does.
    std::uint64_t revision = 0;
    bool ok() const { return unsavedChanges == 0 && !unreadable && !failing; }
};

/// Game-facing store. Missing keys read as 0 or "". Int and string keys share one namespace:
/// writing an int under a key that held a string replaces it, and reading a key as the
/// other type gives the default. Every write is committed before the call returns, unless the
/// file refuses it: then the change is kept in memory, visible to reads, and retried.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void setInt(const std::string& key, std::int32_t value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    /// Every stored key with its value, sorted by key.
    virtual std::vector<SettingValue> all() const = 0;

    /// The int value of `key` (0 when absent or a string), or nothing when it cannot be read
    /// and no earlier value is known: a failed read is never a value.
    virtual std::optional<std::int32_t> readInt(const std::string& key) const;
    /// Adds `delta` to the int value of `key` (absent or a string counts as 0) in one atomic
    /// step, saturating at the int range; with `atLeast`, only when the value before is at least
    /// that much.
    virtual IntChange changeInt(const std::string& key, std::int32_t delta,
                                std::optional<std::int32_t> atLeast = std::nullopt);
    virtual SettingsHealth health() const { return {}; }
    /// Retries unsaved changes now and then; called once per frame, takes a few ms at most.
    virtual void maintain() {}
    /// Something that happened to the file that the player should hear of, once ("" when
    /// nothing did): a file made again after it was removed, a start that cannot save.
    virtual std::string takeNotice() { return {}; }
    /// Names what the int under `key` counts, for the exit message about unsaved changes.
    virtual void countAs(const std::string& key, const std::string& one, const std::string& many) {
        (void)key, (void)one, (void)many;
    }
};

/// In-memory store for tests and tools.
std::unique_ptr<SettingsStore> makeMemorySettings();

struct SqliteOpenResult {
    std::unique_ptr<SettingsStore> store;
    /// Non-empty when the existing file was unreadable and was moved aside: where it went.
    std::string movedAsideTo;
    /// A human-readable line for the log when something unusual happened, else empty.
    std::string message;
};

/// Opens (creating if needed) "settings.db" in `dataDir` (created if missing), holding the
/// folder's lock file "quibbet.lock" for as long as the store lives, so a second instance on
/// the same folder is refused. A damaged file is renamed aside (never deleted) and a fresh store
/// is opened in its place. Throws StorageError when the settings cannot be used at all (folder
/// not writable, already in use, file locked or from a newer version, even a fresh file fails).
SqliteOpenResult openSqliteSettings(const std::string& dataDir);

/// The default per-user data folder: $XDG_DATA_HOME/quibbet or ~/.local/share/quibbet.
std::string defaultDataDir();

}  // namespace qb
