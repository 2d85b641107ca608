/*
 * Publishes a single named operation that replaces the current scene with QuibbetMainMenu.
 */
#include "shell/homeBtn.h"

#include "quibbet/Game.h"
#include "quibbet/Registry.h"

void homeBtn::home() { qb::engine().loadScene("QuibbetMainMenu"); }

QB_REGISTER(homeBtn) { t.op("home", &homeBtn::home); }
