// The player's comfort switches, sound and haptics, and the menu's settings panel that flips
// them. Both are stored settings and take effect in every engine as soon as it is created, so
// a toy opened directly (or after a restart) already plays as the player left it.
#pragma once
#include "quibbet/Component.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {
class GameContext;
}

namespace comfort {

// Stored as 1 when the player turned the feature off; absent (0) means on, so a fresh install
// has both on. The '/' keeps them apart from lock keys, which are scene object names.
inline constexpr const char* kSoundOffKey = "comfort/soundOff";
inline constexpr const char* kHapticsOffKey = "comfort/hapticsOff";

bool soundOn(qb::GameContext& e);
bool hapticsOn(qb::GameContext& e);
/// Stores the switch and applies it at once (mixer mute, haptics service switch).
void setSoundOn(qb::GameContext& e, bool on);
void setHapticsOn(qb::GameContext& e, bool on);
/// Applies both stored switches to the engine's audio output and the haptics service.
void apply(qb::GameContext& e);

}  // namespace comfort

/// The menu's settings panel: a button opens it, two toggles flip sound and haptics, and each
/// toggle's label and tint say the current state.
class ComfortSettings : public qb::Component {
public:
    qb::ObjectRef panel;
    qb::Ref<qb::Text> soundLabel;
    qb::Ref<qb::Image> soundToggle;
    qb::Ref<qb::Text> hapticsLabel;
    qb::Ref<qb::Image> hapticsToggle;

    void Awake() override;

    void OpenSettings();
    void CloseSettings();
    void ToggleSound();
    void ToggleHaptics();

private:
    void refresh();
};
