// Toy-scene component that shows the coin balance when its scene starts and takes the
// player back to the menu.
#pragma once
#include "quibbet/Component.h"
#include "quibbet/Ui.h"

class quibbetgamemanager : public qb::Component {
public:
    qb::Ref<qb::Text> amounttext;

    void Start() override;
    /// Loads the menu (build index 0) in the background.
    void BacktoHome();
};
