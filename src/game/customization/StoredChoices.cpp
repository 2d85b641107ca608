/*
 * Keeps a customizer's choices as one settings string of name=number entries, which is read and
 * parsed afresh for each record and each replay. Recording drops the operation's older entry and
 * appends the new one, so text order is the order of latest use. Replay walks that order and calls
 * the matching function from the caller's list. The two share replaying_, which stops replayed
 * operations from recording themselves again.
 */
#include "customization/StoredChoices.h"

#include <charconv>

#include "shell/ComfortSettings.h"
#include "quibbet/Game.h"
#include "quibbet/Log.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"

namespace {

constexpr char kPrefix[] = "choices/";

// Takes a name, the first '=' and a whole int: "a=7" gives (a, 7). "=7", "a=", "a=7x" and a number
// too large for int return false and leave out unchanged.
bool parseEntry(const std::string& text, std::pair<std::string, int>& out) {
    const auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    const char* begin = text.data() + eq + 1;
    const char* end = text.data() + text.size();
    int value = 0;
    auto [p, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || p != end || begin == end) return false;
    out = {text.substr(0, eq), value};
    return true;
}

std::string join(const std::vector<std::pair<std::string, int>>& entries) {
    std::string s;
    for (const auto& [op, arg] : entries) {
        if (!s.empty()) s += ';';
        s += op + "=" + std::to_string(arg);
    }
    return s;
}

}  // namespace

std::string StoredChoices::key() const {
    const qb::Scene* scene = owner_.gameObject().scene();
    const std::string sceneName = scene ? scene->name() : qb::engine().activeSceneName();
    return kPrefix + sceneName + "/" + owner_.typeName();
}

std::vector<std::pair<std::string, int>> StoredChoices::stored() const {
    const std::string text = qb::engine().settings().getString(key());
    std::vector<std::pair<std::string, int>> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::pair<std::string, int> entry;
        if (parseEntry(text.substr(start, end - start), entry)) out.push_back(entry);
        else qb::diag("choices: " + key() + ": cannot read \"" + text.substr(start, end - start) + "\", skipped");
        // Steps over the ';'. For "a=1;b=2" start goes 0, 4, 8, and 8 is past the size of 7, which
        // ends the loop.
        start = end + 1;
    }
    return out;
}

void StoredChoices::record(const std::string& op, int arg) {
    if (replaying_ || !comfort::rememberLooks(qb::engine())) return;
    auto entries = stored();
    // Erasing before appending moves a repeated choice to the end: "a=1;b=2" with a chosen as 3
    // becomes "b=2;a=3".
    std::erase_if(entries, [&](const auto& e) { return e.first == op; });
    entries.emplace_back(op, arg);
    const std::string text = join(entries);
    qb::SettingsStore& s = qb::engine().settings();
    if (s.getString(key()) != text) s.setString(key(), text);
}

void StoredChoices::replay(const std::vector<Choice>& choices) {
    if (!comfort::rememberLooks(qb::engine())) return;
    const auto entries = stored();
    if (entries.empty()) return;
    qb::GameContext& e = qb::engine();
    qb::MuteScope quiet(e);
    // The replayed operations call record themselves; without this flag they would rewrite the
    // setting during the replay.
    replaying_ = true;
    for (const auto& [op, arg] : entries) {
        const Choice* c = nullptr;
        for (const Choice& k : choices)
            if (k.op == op) c = &k;
        if (!c) {
            qb::diag("choices: " + key() + ": no operation \"" + op + "\" to restore, skipped");
        } else if (arg < c->first || arg > c->last) {
            qb::diag("choices: " + key() + ": " + op + " " + std::to_string(arg) + " is outside " +
                     std::to_string(c->first) + " to " + std::to_string(c->last) + ", skipped");
        } else {
            e.guarded(owner_, "restore of a stored choice", [c, value = arg] { c->apply(value); });
        }
    }
    replaying_ = false;
}
