#include "shell/quibbetgamemanager.h"

#include "shell/CoinLedger.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

void quibbetgamemanager::Start() { coins::ShowBalance(amounttext); }

void quibbetgamemanager::BacktoHome() { qb::engine().loadSceneAsync(0); }

QB_REGISTER(quibbetgamemanager) {
    t.field("amounttext", &quibbetgamemanager::amounttext);
    t.op("BacktoHome", &quibbetgamemanager::BacktoHome);
    t.contract([](quibbetgamemanager& g, qb::Contract& k) {
        k.require(static_cast<bool>(g.amounttext), "amounttext", "needs the scene's coin label");
    });
}
