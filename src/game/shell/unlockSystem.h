// A coin lock: paying its price removes it for good. The unlock is stored under the lock
// object's own name, so locks that share a name share one unlock.
#pragma once
#include <string>

#include "quibbet/Component.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

class unlockSystem : public qb::Component {
public:
    qb::Ref<qb::Text> coinTxt;
    qb::ObjectRef dontenoughcoinpannel;
    qb::ObjectRef tickSign;
    /// Optional: a line of the not-enough-coins panel that tells the price and what is missing.
    qb::Ref<qb::Text> shortfallText;

    void Start() override;
    /// The price comes from the button; a balance equal to it is enough.
    void clickUnlock(int coinVal);

    /// What the panel says when `balance` is short of `price`.
    static std::string shortfall(int price, int balance);
};
