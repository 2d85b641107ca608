// The coin balance: one integer in stored settings under "counter". There is no ledger
// object; every controller runs these steps itself so the stored value stays the only truth.
#pragma once
#include "quibbet/Ref.h"
#include "quibbet/Ui.h"

namespace coins {

inline constexpr const char* kKey = "counter";

/// Adds one to the stored balance in one atomic step and shows the balance that results in
/// `label`. At the largest balance the award is dropped rather than wrapping to a negative
/// balance; when the balance cannot be read at all nothing is paid and the label keeps its text.
void AwardCoin(const qb::Ref<qb::Text>& label);
/// Spends `cost` when the balance covers it (an equal balance is enough) and shows the rest;
/// returns false and writes nothing otherwise.
bool SpendCoins(int cost, const qb::Ref<qb::Text>& label);
/// Shows the stored balance (the label keeps its text when it cannot be read).
void ShowBalance(const qb::Ref<qb::Text>& label);
/// A balance of 0 or less (or none yet) is stored as 0; one that cannot be read is left alone.
/// Returns true when it floored.
bool FloorBalance();

}  // namespace coins
