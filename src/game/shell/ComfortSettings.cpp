#include "shell/ComfortSettings.h"

#include "shell/VibrationManager.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"

namespace comfort {

bool soundOn(qb::GameContext& e) { return e.settings().getInt(kSoundOffKey, 0) != 1; }
bool hapticsOn(qb::GameContext& e) { return e.settings().getInt(kHapticsOffKey, 0) != 1; }

void setSoundOn(qb::GameContext& e, bool on) {
    e.settings().setInt(kSoundOffKey, on ? 0 : 1);
    apply(e);
}

void setHapticsOn(qb::GameContext& e, bool on) {
    e.settings().setInt(kHapticsOffKey, on ? 0 : 1);
    apply(e);
}

void apply(qb::GameContext& e) {
    e.audio().setMuted(!soundOn(e));
    // The service is made on first use and reads the stored switch then; one that exists
    // already is switched here.
    if (VibrationManager::created()) VibrationManager::Instance().isVibrate = hapticsOn(e);
}

namespace {
const bool kApplyAtStart = (qb::GameContext::onCreated(&apply), true);
}

}  // namespace comfort

namespace {
const glm::vec4 kOnTint{0.478f, 0.361f, 0.839f, 1.0f};  // the menu's button violet
const glm::vec4 kOffTint{0.70f, 0.68f, 0.74f, 1.0f};    // greyed out

void show(const qb::Ref<qb::Text>& label, const qb::Ref<qb::Image>& toggle, const char* what, bool on) {
    if (qb::Text* t = label.get()) t->text = std::string(what) + (on ? ": on" : ": off");
    if (qb::Image* i = toggle.get()) i->color = on ? kOnTint : kOffTint;
}
}  // namespace

void ComfortSettings::Awake() { refresh(); }

void ComfortSettings::OpenSettings() {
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
    if (!e.hapticsAvailable()) return;
    const bool on = !comfort::hapticsOn(e);
    comfort::setHapticsOn(e, on);
    // Turning haptics on answers with a tick, so the player feels what came back.
    if (on) VibrationManager::Instance().LightVibration();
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
            if (auto* b = i->gameObject().getComponent<qb::Button>()) b->interactable = false;
        }
    }
}

QB_REGISTER(ComfortSettings) {
    t.field("panel", &ComfortSettings::panel)
        .field("soundLabel", &ComfortSettings::soundLabel)
        .field("soundToggle", &ComfortSettings::soundToggle)
        .field("hapticsLabel", &ComfortSettings::hapticsLabel)
        .field("hapticsToggle", &ComfortSettings::hapticsToggle);
    t.op("OpenSettings", &ComfortSettings::OpenSettings)
        .op("CloseSettings", &ComfortSettings::CloseSettings)
        .op("ToggleSound", &ComfortSettings::ToggleSound)
        .op("ToggleHaptics", &ComfortSettings::ToggleHaptics);
    t.contract([](ComfortSettings& c, qb::Contract& k) {
        k.require(static_cast<bool>(c.panel), "panel", "needs the settings panel it opens and closes");
        k.require(static_cast<bool>(c.soundLabel), "soundLabel", "needs the label that says whether sound is on");
        k.require(static_cast<bool>(c.hapticsLabel), "hapticsLabel", "needs the label that says whether haptics are on");
    });
}
