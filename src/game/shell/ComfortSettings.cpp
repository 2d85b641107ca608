/*
 * Keeps the player's sound, haptics, volume, sound-set and board-look choices in stored settings
 * and runs the panel that changes them. The store is the one copy: a setter that affects output
 * writes its key first and then calls apply, which reads the values back and hands them to the
 * mixer, the engine and the haptics service. The panel caches nothing either, so its switches call
 * a setter and then refresh, which redraws every control from the store. Apply is also registered
 * with the engine during static initialisation, so stored choices take hold without the panel
 * being opened.
 */
#include "shell/ComfortSettings.h"

#include <algorithm>

#include "shell/VibrationManager.h"
#include "shell/unlockSystem.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

namespace comfort {

// Only a stored 1 means off; an absent key, 0 or a stray value such as 2 all read as on.
bool soundOn(qb::GameContext& e) { return e.settings().getInt(kSoundOffKey, 0) != 1; }
bool hapticsOn(qb::GameContext& e) { return e.settings().getInt(kHapticsOffKey, 0) != 1; }

void setSoundOn(qb::GameContext& e, bool on) {
    // The write has to come before apply, which takes the switch from the store and not from `on`.
    e.settings().setInt(kSoundOffKey, on ? 0 : 1);
    apply(e);
}

void setHapticsOn(qb::GameContext& e, bool on) {
    e.settings().setInt(kHapticsOffKey, on ? 0 : 1);
    apply(e);
}

// Clamped on reading as well as on writing, so a stored 250 counts as 100 and a stored -5 as 0.
int volumePercent(qb::GameContext& e) { return std::clamp(e.settings().getInt(kVolumeKey, 100), 0, 100); }

void setVolumePercent(qb::GameContext& e, int percent) {
    // This clamp is what lets VolumeUp pass 110 from a full volume and still store 100.
    e.settings().setInt(kVolumeKey, std::clamp(percent, 0, 100));
    apply(e);
}

qb::SoundSet soundSet(qb::GameContext& e) {
    return qb::parseSoundSet(e.settings().getString(kSoundSetKey)).value_or(qb::SoundSet::Silicone);
}

void setSoundSet(qb::GameContext& e, qb::SoundSet set) {
    e.settings().setString(kSoundSetKey, qb::soundSetName(set));
    apply(e);
}

// The reverse of the sound and haptics tests: only a stored 1 turns this on, so an absent key
// means off.
bool rememberLooks(qb::GameContext& e) { return e.settings().getInt(kRememberLooksKey, 0) == 1; }

void setRememberLooks(qb::GameContext& e, bool on) {
    qb::SettingsStore& s = e.settings();
    s.setInt(kRememberLooksKey, on ? 1 : 0);
    if (on) return;
    // rfind with position 0 can match only at the very start of a key, so it acts as a prefix
    // test: "choices/..." entries go, while "comfort/rememberLooks", written just above, stays.
    for (const auto& v : s.all())
        if (v.key.rfind(kChoicesPrefix, 0) == 0) s.deleteKey(v.key);
}

void apply(qb::GameContext& e) {
    // The mixer holds the only switch the output obeys; headless runs have none.
    e.audio().setPlayerLevel(!soundOn(e), static_cast<float>(volumePercent(e)) / 100.0f);
    e.setSoundSet(soundSet(e));
    // The service is made on first use and reads the stored switch then; one that exists
    // already is switched here.
    if (VibrationManager::created()) VibrationManager::Instance().isVibrate = hapticsOn(e);
}

namespace {
// The comma expression exists for its two registrations, which run while the program's statics are
// initialised; the bool itself carries no information.
const bool kApplyAtStart = (qb::GameContext::onCreated(&apply), qb::GameContext::onAudioChanged(&apply), true);
}

}  // namespace comfort

namespace {
const glm::vec4 kOnTint{0.478f, 0.361f, 0.839f, 1.0f};  // the menu's button violet
const glm::vec4 kOffTint{0.70f, 0.68f, 0.74f, 1.0f};    // greyed out
const glm::vec4 kRowTint{0.93f, 0.91f, 0.97f, 1.0f};    // a sound set not chosen
const glm::vec4 kOnText{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 kRowText{0.29f, 0.23f, 0.42f, 1.0f};

// Either reference may be empty and is then skipped, which is why the toggle images can stay unset
// in the content.
void show(const qb::Ref<qb::Text>& label, const qb::Ref<qb::Image>& toggle, const char* what, bool on) {
    if (qb::Text* t = label.get()) t->text = std::string(what) + (on ? ": on" : ": off");
    if (qb::Image* i = toggle.get()) i->color = on ? kOnTint : kOffTint;
}
}  // namespace

void ComfortSettings::Awake() { refresh(); }

void ComfortSettings::OpenSettings() {
    // Redrawn before the panel is shown, so it opens on the current state even if a setting
    // changed while it was closed.
    refresh();
    panel->setActive(true);
}

void ComfortSettings::CloseSettings() { panel->setActive(false); }

void ComfortSettings::ToggleSound() {
    comfort::setSoundOn(qb::engine(), !comfort::soundOn(qb::engine()));
    refresh();
}

void ComfortSettings::ToggleHaptics() {
    qb::GameContext& e = qb::engine();
    // Without haptics the stored switch is left untouched, so a tap here cannot change it.
    if (!e.hapticsAvailable()) return;
    const bool on = !comfort::hapticsOn(e);
    // Must come before the tick below: LightVibration checks the service's switch, which this call
    // has just updated, or which the service reads from the store if the tick is its first use.
    comfort::setHapticsOn(e, on);
    // Turning haptics on answers with a tick, so the player feels what came back.
    if (on) VibrationManager::Instance().LightVibration();
    refresh();
}

void ComfortSettings::VolumeDown() {
    qb::GameContext& e = qb::engine();
    // Steps land on multiples of the step, also from a level set by hand in between.
    const int v = comfort::volumePercent(e);
    // Subtracting 1 first makes a level already on a step move down a whole one: 50 gives 49 / 10
    // * 10 = 40, and 45 gives 40. At 0, -1 / 10 truncates to 0, so the volume stays there.
    comfort::setVolumePercent(e, (v - 1) / comfort::kVolumeStep * comfort::kVolumeStep);
    refresh();
}

void ComfortSettings::VolumeUp() {
    qb::GameContext& e = qb::engine();
    const int v = comfort::volumePercent(e);
    // Integer division drops the remainder before the step is added: 45 gives (4 + 1) * 10 = 50
    // and 50 gives 60.
    comfort::setVolumePercent(e, (v / comfort::kVolumeStep + 1) * comfort::kVolumeStep);
    refresh();
}

void ComfortSettings::ToggleRememberLooks() {
    qb::GameContext& e = qb::engine();
    comfort::setRememberLooks(e, !comfort::rememberLooks(e));
    refresh();
}

namespace {
// Looks at direct children only and returns the first lock found; nullptr means the row has no
// coin lock, which owns treats as free.
const unlockSystem* lockOf(const qb::GameObject& row) {
    for (const auto& c : row.children())
        if (const auto* l = c->getComponent<unlockSystem>()) return l;
    return nullptr;
}
}  // namespace

bool ComfortSettings::owns(int index) const {
    // Both limits matter: the first keeps the index inside the row list, the second keeps it a
    // valid qb::SoundSet once ChooseSoundSet casts it.
    if (index < 0 || index >= static_cast<int>(soundSets.size()) || index >= qb::kSoundSets) return false;
    const qb::GameObject* row = soundSets[static_cast<std::size_t>(index)].get();
    if (!row) return false;
    // The coin lock's own rule: paid once its object's name is stored as 1.
    const unlockSystem* lock = lockOf(*row);
    // The key is the name of the object carrying the lock, so renaming that object in the scene
    // makes a paid set count as unpaid.
    return !lock || qb::engine().settings().getInt(lock->gameObject().name(), 0) == 1;
}

void ComfortSettings::ChooseSoundSet(int index) {
    // A lock's button calls this too, so a purchase that was refused ends here with the old set
    // still in use.
    if (!owns(index)) return;
    qb::GameContext& e = qb::engine();
    // Stored and applied before the preview plays, so the sample is heard in the new set.
    comfort::setSoundSet(e, static_cast<qb::SoundSet>(index));
    if (qb::AudioSource* p = preview.get()) p->play();
    refresh();
}

void ComfortSettings::refresh() {
    qb::GameContext& e = qb::engine();
    show(soundLabel, soundToggle, "Sound", comfort::soundOn(e));
    if (e.hapticsAvailable()) {
        show(hapticsLabel, hapticsToggle, "Haptics", comfort::hapticsOn(e));
    } else {
        // A switch that changes nothing is not offered (a phone browser without vibration).
        if (qb::Text* t = hapticsLabel.get()) t->text = "Haptics: not available";
        if (qb::Image* i = hapticsToggle.get()) {
            i->color = kOffTint;
            // The button is looked up on the image's own object; without one there, only the label
            // and tint show that haptics are missing.
            if (auto* b = i->gameObject().getComponent<qb::Button>()) b->interactable = false;
        }
    }
    show(rememberLabel, rememberToggle, "Remember board looks", comfort::rememberLooks(e));
    const int chosen = static_cast<int>(comfort::soundSet(e));
    for (std::size_t i = 0; i < soundSets.size(); ++i) {
        qb::GameObject* row = soundSets[i].get();
        if (!row) continue;
        // The row's position is compared with the enum's number, so reordering rows without
        // reordering qb::SoundSet would highlight, and choose, the wrong set.
        const bool on = static_cast<int>(i) == chosen;
        if (auto* img = row->getComponent<qb::Image>()) img->color = on ? kOnTint : kRowTint;
        if (qb::Transform* label = row->transform().find("Label"))
            if (auto* t = label->gameObject().getComponent<qb::Text>()) t->color = on ? kOnText : kRowText;
    }
    const int volume = comfort::volumePercent(e);
    if (qb::Text* t = volumeLabel.get()) t->text = std::to_string(volume) + "%";
    if (qb::Image* i = volumeBar.get()) {
        // The bar's fill runs from 0 to 1, so 70 percent becomes 0.7.
        i->fillAmount = static_cast<float>(volume) / 100.0f;
        // A muted game shows its level greyed: it comes back when sound is turned on.
        i->color = comfort::soundOn(e) ? kOnTint : kOffTint;
    }
}

QB_REGISTER(ComfortSettings) {
    t.field("panel", &ComfortSettings::panel, qb::required("needs the settings panel it opens and closes"))
        .field("soundLabel", &ComfortSettings::soundLabel, qb::required("needs the label that says whether sound is on"))
        .field("soundToggle", &ComfortSettings::soundToggle)
        .field("hapticsLabel", &ComfortSettings::hapticsLabel, qb::required("needs the label that says whether haptics are on"))
        .field("hapticsToggle", &ComfortSettings::hapticsToggle)
        .field("volumeLabel", &ComfortSettings::volumeLabel)
        .field("volumeBar", &ComfortSettings::volumeBar)
        .field("rememberLabel", &ComfortSettings::rememberLabel)
        .field("rememberToggle", &ComfortSettings::rememberToggle)
        .field("soundSets", &ComfortSettings::soundSets, qb::optional().everyEntry("needs the row of the set"))
        .field("preview", &ComfortSettings::preview);
    t.op("OpenSettings", &ComfortSettings::OpenSettings)
        .op("CloseSettings", &ComfortSettings::CloseSettings)
        .op("ToggleSound", &ComfortSettings::ToggleSound)
        .op("ToggleHaptics", &ComfortSettings::ToggleHaptics)
        .op("VolumeDown", &ComfortSettings::VolumeDown)
        .op("VolumeUp", &ComfortSettings::VolumeUp)
        .op("ToggleRememberLooks", &ComfortSettings::ToggleRememberLooks)
        .op("ChooseSoundSet", &ComfortSettings::ChooseSoundSet);
    // Fewer rows than sets are accepted. A surplus row could never be chosen, since owns refuses
    // its index, so it is reported here.
    t.contract([](ComfortSettings& c, qb::Contract& k) {
        k.require(c.soundSets.size() <= static_cast<std::size_t>(qb::kSoundSets), k.name(c.soundSets),
                  "has a row for each of the " + std::to_string(qb::kSoundSets) + " sound sets at most");
    });
}
