#include "platform/web/WebSettings.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include <nlohmann/json.hpp>

// settings.js: Module.quibbetStore holds the open database and the records read at start.
EM_JS(void, qb_store_put_int, (const char* key, int value), {
    Module.quibbetStore.put(UTF8ToString(key), value);
});
EM_JS(void, qb_store_put_string, (const char* key, const char* value), {
    Module.quibbetStore.put(UTF8ToString(key), UTF8ToString(value));
});
EM_JS(void, qb_store_delete, (const char* key), {
    Module.quibbetStore.remove(UTF8ToString(key));
});
// The records read at start as JSON ([[key, value], ...]) and the notice, in memory the
// caller frees.
EM_JS(char*, qb_store_loaded, (), {
    return Module.quibbetCString(JSON.stringify({records: Module.quibbetStore.loaded, notice: Module.quibbetStore.notice || ""}));
});

namespace qb {

namespace {

class BrowserSettings final : public SettingsStore {
public:
    explicit BrowserSettings(bool persistent) : persistent_(persistent) {}

    void load(const std::string& key, const nlohmann::json& v) {
        SettingValue s;
        s.key = key;
        if (v.is_string()) {
            s.isString = true;
            s.stringValue = v.get<std::string>();
        } else if (v.is_number_integer()) {
            const auto i = v.get<long long>();
            if (i < INT32_MIN || i > INT32_MAX) return;  // not a value this game wrote
            s.intValue = static_cast<std::int32_t>(i);
        } else {
            return;
        }
        values_[key] = s;
    }

    std::int32_t getInt(const std::string& key, std::int32_t fallback) const override {
        auto it = values_.find(key);
        return it != values_.end() && !it->second.isString ? it->second.intValue : fallback;
    }
    std::string getString(const std::string& key, const std::string& fallback) const override {
        auto it = values_.find(key);
        return it != values_.end() && it->second.isString ? it->second.stringValue : fallback;
    }
    void setInt(const std::string& key, std::int32_t value) override {
        SettingValue& s = values_[key];
        s = SettingValue{key, false, value, {}};
        if (persistent_) qb_store_put_int(key.c_str(), value);
    }
    void setString(const std::string& key, const std::string& value) override {
        SettingValue& s = values_[key];
        s = SettingValue{key, true, 0, value};
        if (persistent_) qb_store_put_string(key.c_str(), value.c_str());
    }
    bool hasKey(const std::string& key) const override { return values_.count(key) > 0; }
    void deleteKey(const std::string& key) override {
        if (values_.erase(key) > 0 && persistent_) qb_store_delete(key.c_str());
    }
    std::vector<SettingValue> all() const override {
        std::vector<SettingValue> out;
        out.reserve(values_.size());
        for (const auto& [k, v] : values_) out.push_back(v);
        return out;
    }

private:
    bool persistent_;
    std::map<std::string, SettingValue> values_;  // sorted by key, as all() promises
};

}  // namespace

std::unique_ptr<SettingsStore> openBrowserSettings(std::string& notice) {
    char* raw = qb_store_loaded();
    const auto loaded = nlohmann::json::parse(raw, nullptr, false);
    std::free(raw);
    notice = loaded.is_object() ? loaded.value("notice", "") : "";
    auto store = std::make_unique<BrowserSettings>(notice.empty());
    if (loaded.is_object() && loaded["records"].is_array())
        for (const auto& r : loaded["records"])
            if (r.is_array() && r.size() == 2 && r[0].is_string()) store->load(r[0].get<std::string>(), r[1]);
    return store;
}

// The interface's own steps, as SettingsStore.cpp has them for the desktop (that file also
// holds the SQLite store, which the page leaves out). One change is one put.
std::optional<std::int32_t> SettingsStore::readInt(const std::string& key) const { return getInt(key, 0); }

IntChange SettingsStore::changeInt(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) {
    const auto before = readInt(key);
    if (!before) return {IntChange::Status::Unknown, 0};
    if (atLeast && *before < *atLeast) return {IntChange::Status::Refused, *before};
    const std::int64_t sum = static_cast<std::int64_t>(*before) + delta;
    const auto after = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    setInt(key, after);
    return {IntChange::Status::Saved, after};
}

// The engine's other stores have no place in a page: settings are never files here.
std::unique_ptr<SettingsStore> makeMemorySettings() { return std::make_unique<BrowserSettings>(false); }

SqliteOpenResult openSqliteSettings(const std::string& dataDir) {
    throw StorageError("settings: files (" + dataDir + ") are not used in a browser");
}

std::string defaultDataDir() { return ""; }

}  // namespace qb
