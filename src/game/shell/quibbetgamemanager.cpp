/*
 * Writes the coin balance to the label at scene start and offers a named operation that loads
 * build index 0 asynchronously.
 */
#include "shell/quibbetgamemanager.h"

#include "shell/CoinLedger.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

void quibbetgamemanager::Start() { coins::ShowBalance(amounttext); }

void quibbetgamemanager::BacktoHome() { qb::engine().loadSceneAsync(0); }

QB_REGISTER(quibbetgamemanager) {
    t.field("amounttext", &quibbetgamemanager::amounttext, qb::required("needs the scene's coin label"));
    t.op("BacktoHome", &quibbetgamemanager::BacktoHome);
}
