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
EM_JS(void, qb_store_add, (const char* key, int delta, int hasFloor, int floor), {
    Module.quibbetStore.add(UTF8ToString(key), delta, hasFloor ? floor : null);
});
// What is not saved yet (settings.js), as JSON in memory the caller frees.
EM_JS(char*, qb_store_health, (const char* counted), {
    return Module.quibbetCString(JSON.stringify(Module.quibbetStore.health(UTF8ToString(counted))));
});
// The records read at start as JSON ([[key, value], ...]) and the notice, in memory the
// caller frees.
EM_JS(char*, qb_store_loaded, (), {
    return Module.quibbetCString(JSON.stringify({records: Module.quibbetStore.loaded, notice: Module.quibbetStore.notice || ""}));
});

namespace qb {

namespace {

// The values live in memory, read from the database at start; each change goes through to it.
// Without a database every change is unsaved, and says so.
class BrowserSettings final : public MapSettings {
public:
    void take(const std::string& key, const nlohmann::json& v) {
        if (v.is_string()) {
            load(stringSetting(key, v.get<std::string>()));
        } else if (v.is_number_integer()) {
            const auto i = v.get<long long>();
            if (i < INT32_MIN || i > INT32_MAX) return;  // not a value this game wrote
            load(intSetting(key, static_cast<std::int32_t>(i)));
        }
    }

    // The sum is made again in the database's transaction from what it holds then, so an add
    // never writes back a stale balance; the page's copy follows the same sum.
    IntChange changeInt(const std::string& key, std::int32_t delta, std::optional<std::int32_t> atLeast) override {
        const std::int32_t before = getInt(key, 0);
        if (atLeast && before < *atLeast) return {IntChange::Status::Refused, before};
        const std::int32_t after = saturatedSum(before, delta);
        load(intSetting(key, after));
        qb_store_add(key.c_str(), delta, atLeast ? 1 : 0, atLeast.value_or(0));
        return {health().unsavedChanges == 0 ? IntChange::Status::Saved : IntChange::Status::Queued, after};
    }

    SettingsHealth health() const override {
        char* raw = qb_store_health(counted_.c_str());
        const auto j = nlohmann::json::parse(raw, nullptr, false);
        std::free(raw);
        SettingsHealth h;
        if (!j.is_object()) return h;
        h.unsavedChanges = j.value("unsaved", std::size_t{0});
        h.unsavedAmount = j.value("amount", std::int64_t{0});
        h.failing = h.unsavedChanges > 0;
        h.reason = j.value("reason", std::string());
        h.revision = j.value("revision", std::uint64_t{0});
        return h;
    }

    void countAs(const std::string& key, const std::string&, const std::string&) override { counted_ = key; }

private:
    void stored(const SettingValue& v) override {
        if (v.isString) qb_store_put_string(v.key.c_str(), v.stringValue.c_str());
        else qb_store_put_int(v.key.c_str(), v.intValue);
    }
    void erased(const std::string& key) override { qb_store_delete(key.c_str()); }

    std::string counted_;
};

}  // namespace

std::unique_ptr<SettingsStore> openBrowserSettings(std::string& notice) {
    char* raw = qb_store_loaded();
    const auto loaded = nlohmann::json::parse(raw, nullptr, false);
    std::free(raw);
    notice = loaded.is_object() ? loaded.value("notice", "") : "";
    auto store = std::make_unique<BrowserSettings>();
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
