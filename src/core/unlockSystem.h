// A coin lock: paying its price removes it for good. The unlock is stored under the lock
// object's own name, so locks that share a name share one unlock.
#pragma once
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Ui.h"

class unlockSystem : public qb::Component {
public:
    qb::Ref<qb::Text> coinTxt;
    qb::ObjectRef dontenoughcoinpannel;
    qb::ObjectRef tickSign;

    void Start() override;
    /// The price comes from the button; a balance equal to it is enough.
    void clickUnlock(int coinVal);
};
