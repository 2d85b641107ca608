#include "platform/web/WebSettings.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/storage/MapSettings.h"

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

// The values live in memory, read from the database at start; each change goes through to it.
class BrowserSettings final : public MapSettings {
public:
    explicit BrowserSettings(bool persistent) : persistent_(persistent) {}

    void take(const std::string& key, const nlohmann::json& v) {
        if (v.is_string()) {
            load(stringSetting(key, v.get<std::string>()));
        } else if (v.is_number_integer()) {
            const auto i = v.get<long long>();
            if (i < INT32_MIN || i > INT32_MAX) return;  // not a value this game wrote
            load(intSetting(key, static_cast<std::int32_t>(i)));
        }
    }

private:
    void stored(const SettingValue& v) override {
        if (!persistent_) return;
        if (v.isString) qb_store_put_string(v.key.c_str(), v.stringValue.c_str());
        else qb_store_put_int(v.key.c_str(), v.intValue);
    }
    void erased(const std::string& key) override {
        if (persistent_) qb_store_delete(key.c_str());
    }

    bool persistent_;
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
            if (r.is_array() && r.size() == 2 && r[0].is_string()) store->take(r[0].get<std::string>(), r[1]);
    return store;
}

// The page has no settings files (SqliteSettings.cpp is left out of it).
SqliteOpenResult openSqliteSettings(const std::string& dataDir) {
    throw StorageError("settings: files (" + dataDir + ") are not used in a browser");
}

std::string defaultDataDir() { return ""; }

}  // namespace qb
