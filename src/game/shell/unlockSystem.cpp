/*
 * Sells a one-time unlock for coins and records it in the settings store as the value 1 under the
 * object's name. Start reads that key and shows the tick in place of a lock already paid for.
 * clickUnlock compares the price with the stored balance and either opens the panel, or spends,
 * records and swaps the two objects.
 */
#include "shell/unlockSystem.h"

#include <algorithm>

#include "shell/CoinLedger.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

void unlockSystem::Start() {
    // A key not written yet reads as 0, so an unpaid lock stays visible.
    if (qb::engine().settings().getInt(gameObject().name(), 0) != 1) return;
    gameObject().setActive(false);
    tickSign->setActive(true);
}

void unlockSystem::clickUnlock(int coinVal) {
    qb::SettingsStore& s = qb::engine().settings();
    if (const int balance = s.getInt(coins::kKey, 0); balance < coinVal) {
        if (qb::Text* t = shortfallText.get()) t->text = shortfall(coinVal, balance);
        dontenoughcoinpannel->setActive(true);
        return;
    }
    // Both references are checked before any coin moves: a broken lock must not take the
    // price and stay locked.
    qb::GameObject& tick = *tickSign;
    (void)*coinTxt;
    coins::SpendCoins(coinVal, coinTxt);
    s.setInt(gameObject().name(), 1);
    gameObject().setActive(false);
    tick.setActive(true);
}

std::string unlockSystem::shortfall(int price, int balance) {
    // A negative balance counts as 0, so a price of 50 against -10 reports 50 missing; the wide
    // type keeps the subtraction from overflowing.
    const long long missing = static_cast<long long>(price) - std::max(balance, 0);
    auto coinsOf = [](long long n) { return std::to_string(n) + (n == 1 ? " coin" : " coins"); };
    return "It costs " + coinsOf(price) + ": " + std::to_string(missing) + " more to go.";
}

QB_REGISTER(unlockSystem) {
    t.field("coinTxt", &unlockSystem::coinTxt, qb::required("needs the coin label to refresh after paying"))
        .field("dontenoughcoinpannel", &unlockSystem::dontenoughcoinpannel, qb::required("needs the not-enough-coins panel"))
        .field("tickSign", &unlockSystem::tickSign, qb::required("needs the mark shown once unlocked"))
        .field("shortfallText", &unlockSystem::shortfallText);
    t.op("clickUnlock", &unlockSystem::clickUnlock);
}
