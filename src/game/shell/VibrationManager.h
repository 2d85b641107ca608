// The haptics service: named operations over the platform's haptics package, behind one
// switch. One per engine, created on first use and never replaced.
#pragma once
#include "quibbet/EngineLocal.h"

class VibrationManager {
public:
    static VibrationManager& Instance();

    /// The haptics switch; the player's comfort setting turns it off (ComfortSettings).
    bool isVibrate;

    void SoftVibration();
    void LightVibration();
    void MediumVibration();
    void HeavyVibration();
    void FailureVibration();
    void SelectionVibration();  // not gated
    void TransientHaptic();
    void ContinueVibaration(float intensity, float sharpnes, float duration);
    void StopVibration();
    void StopContinueVibration();  // not gated
    void PlayAHAP(int index);      // does nothing, for any index

    VibrationManager(const VibrationManager&) = delete;
    VibrationManager& operator=(const VibrationManager&) = delete;

    /// Whether the running engine's instance exists yet (tests).
    static bool created() { return instance.made(); }

private:
    VibrationManager() : isVibrate(true) {}
    static qb::EngineLocal<VibrationManager> instance;
};
