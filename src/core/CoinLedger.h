// The coin balance: one integer in stored settings under "counter". There is no ledger
// object; every controller runs these steps itself so the stored value stays the only truth.
#pragma once
#include "platform/scene/Ref.h"
#include "platform/ui/Ui.h"

namespace coins {

inline constexpr const char* kKey = "counter";

/// Read, write the value plus one, read again, show that second read in `label`.
/// At the largest balance the award is dropped rather than wrapping to a negative balance.
void AwardCoin(const qb::Ref<qb::Text>& label);
/// Spends `cost` when the balance covers it (an equal balance is enough) and shows the rest;
/// returns false and writes nothing otherwise.
bool SpendCoins(int cost, const qb::Ref<qb::Text>& label);
/// Shows the stored balance.
void ShowBalance(const qb::Ref<qb::Text>& label);
/// A balance of 0 or less (or none yet) is stored as 0. Returns true when it floored.
bool FloorBalance();

}  // namespace coins
