// Persistent key-value settings (32-bit ints and strings), one SQLite file per player.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qb {

struct SettingValue {
    std::string key;
    bool isString = false;
    std::int32_t intValue = 0;
    std::string stringValue;
};

/// Game-facing store. Missing keys read as 0 or "". Int and string keys share one namespace:
/// writing an int under a key that held a string replaces it, and reading a key as the
/// other type gives the default. Every write is committed before the call returns.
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

/// Opens (creating if needed) "settings.db" in `dataDir` (created if missing). A damaged file
/// is renamed aside (never deleted) and a fresh store is opened in its place. Throws
/// std::runtime_error only when even a fresh file cannot be created.
SqliteOpenResult openSqliteSettings(const std::string& dataDir);

/// The default per-user data folder: $XDG_DATA_HOME/quibbet or ~/.local/share/quibbet.
std::string defaultDataDir();

}  // namespace qb
