#include "shell/CoinLedger.h"

#include <cstdint>
#include <string>

#include "quibbet/Game.h"
#include "quibbet/GameObject.h"
#include "quibbet/SettingsNotice.h"

namespace coins {

namespace {

qb::SettingsStore& store() {
    qb::SettingsStore& s = qb::engine().settings();
    s.countAs(kKey, "coin", "coins");
    return s;
}

void show(const qb::Ref<qb::Text>& label, std::int32_t value) {
    label->text = std::to_string(value);
}

// A balance that is not on disk yet, or cannot be read, is said so under the label's panel.
void noticeIfTroubled(qb::SettingsStore& s, const qb::Ref<qb::Text>& label) {
    if (s.health().ok()) return;
    qb::GameObject& o = label->gameObject();
    qb::watchSaving(o.parent() ? *o.parent() : o, "coins");
}

}  // namespace

void AwardCoin(const qb::Ref<qb::Text>& label) {
    qb::SettingsStore& s = store();
    // Read, add and write as one step of the store: the label shows what the file now holds
    // (or will, once a busy file is free). A balance that cannot be read pays nothing.
    const qb::IntChange r = s.changeInt(kKey, 1);
    if (r.changed()) show(label, r.value);
    noticeIfTroubled(s, label);
}

bool SpendCoins(int cost, const qb::Ref<qb::Text>& label) {
    qb::SettingsStore& s = store();
    // A negative price adds coins, saturating like an award.
    const std::int64_t delta = -static_cast<std::int64_t>(cost);
    const qb::IntChange r = s.changeInt(kKey, delta > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(delta), cost);
    noticeIfTroubled(s, label);
    if (!r.changed()) return false;
    show(label, r.value);
    return true;
}

void ShowBalance(const qb::Ref<qb::Text>& label) {
    qb::SettingsStore& s = store();
    if (const auto v = s.readInt(kKey)) show(label, *v);
    noticeIfTroubled(s, label);
}

bool FloorBalance() {
    qb::SettingsStore& s = store();
    // An unreadable balance is left alone: writing 0 over it could wipe a fortune.
    const auto v = s.readInt(kKey);
    if (!v || *v > 0) return false;
    s.setInt(kKey, 0);
    return true;
}

}  // namespace coins
