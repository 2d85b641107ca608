#include "core/CoinLedger.h"

#include <climits>
#include <string>

#include "platform/app/Engine.h"

namespace coins {

void AwardCoin(const qb::Ref<qb::Text>& label) {
    qb::SettingsStore& s = qb::engine().settings();
    const int balance = s.getInt(kKey, 0);
    // A wrap past the top would turn a fortune into a debt; the balance just stays full.
    if (balance < INT_MAX) s.setInt(kKey, balance + 1);
    label->text = std::to_string(s.getInt(kKey, 0));
}

bool SpendCoins(int cost, const qb::Ref<qb::Text>& label) {
    qb::SettingsStore& s = qb::engine().settings();
    const int balance = s.getInt(kKey, 0);
    if (balance < cost) return false;
    // A negative price would add coins; the same overflow guard as an award applies.
    const long long rest = static_cast<long long>(balance) - cost;
    s.setInt(kKey, rest > INT_MAX ? INT_MAX : static_cast<int>(rest));
    label->text = std::to_string(s.getInt(kKey, 0));
    return true;
}

void ShowBalance(const qb::Ref<qb::Text>& label) {
    label->text = std::to_string(qb::engine().settings().getInt(kKey, 0));
}

bool FloorBalance() {
    qb::SettingsStore& s = qb::engine().settings();
    if (s.getInt(kKey, 0) > 0) return false;
    s.setInt(kKey, 0);
    return true;
}

}  // namespace coins
