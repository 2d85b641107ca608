// Toy-scene component that shows the coin balance when its scene starts.
#pragma once
#include "platform/scene/Component.h"
#include "platform/ui/Ui.h"

class quibbetgamemanager : public qb::Component {
public:
    qb::Ref<qb::Text> amounttext;

    void Start() override;
};
