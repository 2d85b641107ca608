// The player's comfort switches, sound and haptics, and the menu's settings panel that flips
// them. Both are stored settings and take effect in every engine as soon as it is created, so
// a toy opened directly (or after a restart) already plays as the player left it.
#pragma once
#include <vector>

#include "quibbet/AudioSource.h"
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
// The sound volume in percent, 0 to 100; absent means full. A stored value outside the range
// (edited by hand) is taken as the nearest end.
inline constexpr const char* kVolumeKey = "comfort/volume";
inline constexpr int kVolumeStep = 10;
// 1 when the player asked every board to open as it was left (StoredChoices); absent or 0
// means boards open as authored.
inline constexpr const char* kRememberLooksKey = "comfort/rememberLooks";
// The sound set every pop is voiced in, by name ("silicone", "bubblewrap", "wood"); absent or
// unknown means silicone, the free one.
inline constexpr const char* kSoundSetKey = "comfort/soundSet";
/// The prefix of the stored board looks.
inline constexpr const char* kChoicesPrefix = "choices/";

bool soundOn(qb::GameContext& e);
bool hapticsOn(qb::GameContext& e);
/// Stores the switch and applies it at once (mixer mute, haptics service switch).
void setSoundOn(qb::GameContext& e, bool on);
void setHapticsOn(qb::GameContext& e, bool on);
int volumePercent(qb::GameContext& e);
/// Stores the volume (clamped to 0..100) and applies it at once.
void setVolumePercent(qb::GameContext& e, int percent);
qb::SoundSet soundSet(qb::GameContext& e);
/// Stores the set and applies it at once (the engine voices every pop in it).
void setSoundSet(qb::GameContext& e, qb::SoundSet set);
bool rememberLooks(qb::GameContext& e);
/// Stores the switch; turning it off forgets every stored board look, so boards open as
/// authored from now on and turning it on again starts from there.
void setRememberLooks(qb::GameContext& e, bool on);
/// Applies the stored switches and the volume to the engine's mixer and the haptics service.
void apply(qb::GameContext& e);

}  // namespace comfort

/// The menu's settings panel: a button opens it, two toggles flip sound and haptics, and each
/// toggle's label and tint say the current state; beside the sound switch, two buttons turn
/// the volume down and up a step, and its label and bar show the level. A row per sound set
/// chooses how pops sound (and plays one); a set that costs coins carries a coin lock
/// (unlockSystem) over its row until it is bought, and its lock's button also chooses it, so a
/// purchase that goes through puts the set to use at once.
class ComfortSettings : public qb::Component {
public:
    qb::ObjectRef panel;
    qb::Ref<qb::Text> soundLabel;
    qb::Ref<qb::Image> soundToggle;
    qb::Ref<qb::Text> hapticsLabel;
    qb::Ref<qb::Image> hapticsToggle;
    qb::Ref<qb::Text> volumeLabel;
    qb::Ref<qb::Image> volumeBar;
    qb::Ref<qb::Text> rememberLabel;
    qb::Ref<qb::Image> rememberToggle;
    /// The sound sets' rows, in the order of qb::SoundSet; each has a "Label" child.
    std::vector<qb::ObjectRef> soundSets;
    /// Played when a set is chosen, voiced in it (optional).
    qb::Ref<qb::AudioSource> preview;

    void Awake() override;

    void OpenSettings();
    void CloseSettings();
    void ToggleSound();
    void ToggleHaptics();
    void VolumeDown();
    void VolumeUp();
    void ToggleRememberLooks();
    /// Chooses the sound set of row `index`, if the player owns it (free, or its lock paid).
    void ChooseSoundSet(int index);

    /// Whether the set of row `index` may be chosen: it has no coin lock, or its lock was paid.
    bool owns(int index) const;

private:
    void refresh();
};
