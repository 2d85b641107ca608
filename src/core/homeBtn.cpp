/*
 * Offers one operation that loads the main menu scene by name.
 */
#include "core/homeBtn.h"

#include "platform/app/Engine.h"
#include "platform/content/Registry.h"

void homeBtn::home() { qb::engine().loadScene("QuibbetMainMenu"); }

QB_REGISTER(homeBtn) { t.op("home", &homeBtn::home); }
