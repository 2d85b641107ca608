// The player's settings in the browser: the same store the game reads, kept in IndexedDB.
#pragma once
#include <memory>
#include <string>

#include "quibbet/SettingsStore.h"

namespace qb {

/// The store over the database the page opened and read before the game started
/// (settings.js). Every change is one put or delete, issued at the moment of the change.
/// Without a database (IndexedDB missing or refused) the settings live until the page closes,
/// and `notice` says so.
std::unique_ptr<SettingsStore> openBrowserSettings(std::string& notice);

}  // namespace qb
