// What the player is told on screen when the settings cannot be kept as usual: a notice under
// a coin panel while saving has trouble, and a one-time notice over every scene at start.
#pragma once
#include <string>

#include "quibbet/SettingsStore.h"

namespace qb {

class SceneHost;
class GameObject;

/// The words for a state of saving ("" when all is well); `many` names what the counted key
/// counts ("coins").
std::string savingNoticeText(const SettingsHealth& h, const std::string& many);

/// Puts a notice under `panel` (once; later calls do nothing) that follows the store's health
/// every frame: shown while changes are unsaved or a value cannot be read, gone when they are.
void watchSaving(GameObject& panel, const std::string& many);

/// Shows `text` over every scene for `seconds` of game time (survives scene loads).
void showSettingsNotice(SceneHost& e, const std::string& text, float seconds);

}  // namespace qb
