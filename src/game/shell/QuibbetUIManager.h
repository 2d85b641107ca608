// The menu's navigation: a toy button starts its scene behind the loading screen, whose bar
// fills by 0.01 per frame, asks for an interstitial on the way and loads the toy when full.
#pragma once
#include "quibbet/Component.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

class QuibbetUIManager : public qb::Component {
public:
    bool show_it = false;   // the interstitial may still be requested
    bool go_next = false;   // the toy scene may still be loaded
    bool fill_bar = false;  // the bar may fill
    int index1 = 0;         // build index of the toy scene to load
    qb::ObjectRef dontenoughcoinpannel;
    qb::Ref<qb::Text> amountText;

    void Awake() override;
    void Update() override;

    void loadscene(int index);
    /// The pause after the interstitial request: 1 second, then the bar fills on.
    qb::Routine play_it();
    void closeDontEnoghCoinPannl();
};
