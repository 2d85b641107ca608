/*
 * Plays haptic effects through the engine's haptics package. Callers use one shared service per
 * engine, created on first use with the player's stored switch in isVibrate; comfort::apply
 * updates that flag afterwards. Effects reach the package through a lookup that tolerates having
 * no current engine.
 */
#include "shell/VibrationManager.h"

#include "shell/ComfortSettings.h"
#include "quibbet/Game.h"

qb::EngineLocal<VibrationManager> VibrationManager::instance{[] {
    // Without a current engine there are no settings to read, so isVibrate keeps its initial
    // value.
    auto v = std::shared_ptr<VibrationManager>(new VibrationManager());
    // The player's stored haptics switch (the settings panel) holds from the first use.
    if (qb::GameContext* e = qb::GameContext::current()) v->isVibrate = comfort::hapticsOn(*e);
    return v;
}};

VibrationManager& VibrationManager::Instance() { return instance.get(); }

namespace {
// Looked up for each effect and never kept, so it follows the current engine; nullptr means there
// is none and callers do nothing.
qb::HapticsPackage* package() {
    qb::GameContext* e = qb::GameContext::current();
    return e ? &e->haptics() : nullptr;
}
void preset(qb::HapticPreset p) {
    if (auto* h = package()) h->playPreset(p, /*fallbackToVibrate=*/false);
}
}  // namespace

void VibrationManager::SoftVibration() { if (Instance().isVibrate) preset(qb::HapticPreset::Soft); }
void VibrationManager::LightVibration() { if (Instance().isVibrate) preset(qb::HapticPreset::Light); }
void VibrationManager::MediumVibration() { if (Instance().isVibrate) preset(qb::HapticPreset::Medium); }
void VibrationManager::HeavyVibration() { if (Instance().isVibrate) preset(qb::HapticPreset::Heavy); }
void VibrationManager::FailureVibration() { if (Instance().isVibrate) preset(qb::HapticPreset::Failure); }
void VibrationManager::SelectionVibration() { preset(qb::HapticPreset::Selection); }

void VibrationManager::TransientHaptic() {
    if (!Instance().isVibrate) return;
    if (auto* h = package()) h->playTransient(0.5f, 0.5f);
}

void VibrationManager::ContinueVibaration(float intensity, float sharpnes, float duration) {
    if (!Instance().isVibrate) return;
    if (auto* h = package()) h->playContinuous(intensity, sharpnes, duration, /*fullIntensity=*/true);
}

void VibrationManager::StopVibration() {
    if (!Instance().isVibrate) return;
    if (auto* h = package()) h->stop();
}

// Does not test isVibrate, so a continuous effect begun before haptics were turned off can still
// be stopped.
void VibrationManager::StopContinueVibration() {
    if (auto* h = package()) h->stop();
}

void VibrationManager::PlayAHAP(int) {}
