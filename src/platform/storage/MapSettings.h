// Settings kept in a sorted map: the in-memory store of tests and tools, and the base of
// stores that hold every value in memory and write each change through to somewhere else
// (the browser's IndexedDB).
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "quibbet/SettingsStore.h"

namespace qb {

SettingValue intSetting(const std::string& key, std::int32_t value);
SettingValue stringSetting(const std::string& key, const std::string& value);
/// `value + delta`, held to the int range (an award never wraps a balance round).
std::int32_t saturatedSum(std::int32_t value, std::int64_t delta);

class MapSettings : public SettingsStore {
public:
    std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const override;
    std::string getString(const std::string& key, const std::string& fallback = "") const override;
    void setInt(const std::string& key, std::int32_t value) override;
    void setString(const std::string& key, const std::string& value) override;
    bool hasKey(const std::string& key) const override;
    void deleteKey(const std::string& key) override;
    std::vector<SettingValue> all() const override;

protected:
    /// Takes a value read from elsewhere at start, without writing it back.
    void load(SettingValue v);
    /// A value was set, or a stored key deleted (not called for keys that were absent).
    virtual void stored(const SettingValue& v) { (void)v; }
    virtual void erased(const std::string& key) { (void)key; }

private:
    std::map<std::string, SettingValue> values_;  // sorted by key, as all() promises
};

}  // namespace qb
