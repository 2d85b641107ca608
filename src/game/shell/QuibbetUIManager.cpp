/*
 * Moves the player from the menu to a toy scene behind a loading bar. loadscene records the target
 * and creates the loading screen; Update then finds the bar, fills it frame by frame, pauses once
 * for an interstitial and finally starts the load. Three flags carry the progress between frames,
 * and play_it ends the pause.
 */
#include "shell/QuibbetUIManager.h"

#include <string>

#include "shell/AdsHandler.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

// These fields are also registered, so values set for them in the content are overwritten here.
void QuibbetUIManager::Awake() {
    show_it = true;
    go_next = true;
    fill_bar = true;
}

void QuibbetUIManager::Update() {
    // Looked up every frame: the bar only exists once loadscene made the loading screen.
    qb::GameObject* bar = qb::engine().findActive("bar");
    if (!bar) return;
    qb::Image* image = bar->getComponent<qb::Image>();
    if (!image || !(image->fillAmount < 1.0f) || !fill_bar) return;
    image->fillAmount += 0.01f;
    if (image->fillAmount > 0.74f && show_it) {
        AdsHandler::Instance().ShowIntestitialOrvale();
        // Halts the fill at about three quarters until play_it sets it again; clearing show_it
        // keeps later frames from asking for a second interstitial.
        fill_bar = false;
        show_it = false;
        StartCoroutine(play_it());
    }
    if (image->fillAmount > 0.99f && go_next) {
        qb::log("sceneload" + std::to_string(index1));
        // Cleared so that a further frame with the bar still below 1 cannot start the load twice.
        go_next = false;
        qb::engine().loadSceneAsync(index1);
    }
}

void QuibbetUIManager::loadscene(int index) {
    // Set before the loading screen exists, since Update reads it once the bar is full.
    index1 = index;
    qb::engine().instantiateResource("LoadingCanvas");
}

qb::Routine QuibbetUIManager::play_it() {
    co_await qb::WaitForSeconds(1.0f);
    fill_bar = true;
}

void QuibbetUIManager::closeDontEnoghCoinPannl() { dontenoughcoinpannel->setActive(false); }

QB_REGISTER(QuibbetUIManager) {
    t.field("show_it", &QuibbetUIManager::show_it)
        .field("go_next", &QuibbetUIManager::go_next)
        .field("fill_bar", &QuibbetUIManager::fill_bar)
        .field("index1", &QuibbetUIManager::index1)
        .field("dontenoughcoinpannel", &QuibbetUIManager::dontenoughcoinpannel,
               qb::required("needs the menu's not-enough-coins panel (its close button calls closeDontEnoghCoinPannl)"))
        .field("amountText", &QuibbetUIManager::amountText);
    // play_it is a coroutine, so its operation starts it through StartCoroutine instead of calling
    // it directly.
    t.op("loadscene", &QuibbetUIManager::loadscene)
        .op("play_it", std::function<void(QuibbetUIManager&, const qb::OpArg&)>(
                           [](QuibbetUIManager& m, const qb::OpArg&) { m.StartCoroutine(m.play_it()); }))
        .op("closeDontEnoghCoinPannl", &QuibbetUIManager::closeDontEnoghCoinPannl);
}
