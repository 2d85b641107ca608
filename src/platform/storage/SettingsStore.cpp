// What every settings store shares, whatever keeps its values: the interface's own steps and
// the store that holds them in a map (SqliteSettings.cpp has the player's file).
#include "platform/storage/MapSettings.h"

#include <algorithm>
#include <memory>

namespace qb {

SettingValue intSetting(const std::string& key, std::int32_t value) {
    SettingValue v;
    v.key = key;
    v.intValue = value;
    return v;
}

SettingValue stringSetting(const std::string& key, const std::string& value) {
    SettingValue v;
    v.key = key;
    v.isString = true;
    v.stringValue = value;
    return v;
}

// The sum is made in 64 bits and clamped before narrowing: 2147483647 + 5 stays 2147483647.
// changeInt passes a 32-bit delta, so its 64-bit sum cannot overflow.
std::int32_t saturatedSum(std::int32_t value, std::int64_t delta) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(static_cast<std::int64_t>(value) + delta, INT32_MIN, INT32_MAX));
}

// This default always holds a value, so changeInt reports Unknown only for a store that overrides
// it.
std::optional<std::int32_t> SettingsStore::readInt(const std::string& key) const { return getInt(key, 0); }

IntChange SettingsStore::changeInt(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) {
    const auto before = readInt(key);
    if (!before) return {IntChange::Status::Unknown, 0};
    // The minimum is tested against the value before the change. With `delta` -50 and `atLeast`
    // 50, a stored 30 is refused and returned as it is, while 70 becomes 20.
    if (atLeast && *before < *atLeast) return {IntChange::Status::Refused, *before};
    const std::int32_t after = saturatedSum(*before, delta);
    setInt(key, after);
    return {IntChange::Status::Saved, after};
}

std::int32_t MapSettings::getInt(const std::string& key, std::int32_t fallback) const {
    auto it = values_.find(key);
    // The fallback covers both a missing key and one that holds a string.
    return it == values_.end() || it->second.isString ? fallback : it->second.intValue;
}

std::string MapSettings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it == values_.end() || !it->second.isString ? fallback : it->second.stringValue;
}

void MapSettings::setInt(const std::string& key, std::int32_t value) {
    // Replacing the whole entry also drops a string held under this key. The map is updated before
    // the hook runs, so an override of stored that reads the store sees the new value.
    const SettingValue& v = values_[key] = intSetting(key, value);
    stored(v);
}

void MapSettings::setString(const std::string& key, const std::string& value) {
    const SettingValue& v = values_[key] = stringSetting(key, value);
    stored(v);
}

bool MapSettings::hasKey(const std::string& key) const { return values_.count(key) != 0; }

void MapSettings::deleteKey(const std::string& key) {
    // The entry is already gone when erased runs.
    if (values_.erase(key) > 0) erased(key);
}

std::vector<SettingValue> MapSettings::all() const {
    std::vector<SettingValue> out;
    out.reserve(values_.size());
    for (const auto& kv : values_) out.push_back(kv.second);
    return out;
}

void MapSettings::load(SettingValue v) {
    // The map key and the value's own `key` are separate strings, so one is copied before both are
    // moved in. Loading a key twice keeps the later value.
    std::string key = v.key;
    values_[std::move(key)] = std::move(v);
}

std::unique_ptr<SettingsStore> makeMemorySettings() { return std::make_unique<MapSettings>(); }

}  // namespace qb
