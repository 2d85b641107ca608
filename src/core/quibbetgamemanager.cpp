/*
 * Writes the stored coin balance into the label when the scene starts; registration requires that
 * label because Start uses it unchecked.
 */
#include "core/quibbetgamemanager.h"

#include "core/CoinLedger.h"
#include "platform/content/Registry.h"

void quibbetgamemanager::Start() { coins::ShowBalance(amounttext); }

QB_REGISTER(quibbetgamemanager) {
    t.field("amounttext", &quibbetgamemanager::amounttext);
    t.contract([](quibbetgamemanager& g, qb::Contract& k) {
        k.require(static_cast<bool>(g.amounttext), "amounttext", "needs the scene's coin label");
    });
}
