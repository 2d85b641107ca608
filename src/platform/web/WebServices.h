// The browser's haptics and sound.
#pragma once
#include <memory>

#include "platform/audio/Mixer.h"
#include "quibbet/Haptics.h"

namespace qb {

/// Every request recorded (the dump reads them) and played on navigator.vibrate where the
/// browser has it (phones; desktops have nothing to vibrate).
class BrowserHaptics : public RecordingHaptics {
public:
    /// Whether the browser has navigator.vibrate (iOS has none), read once.
    bool available() const override;

protected:
    void record(const HapticRequest& r) override;
};

/// Starts Web Audio (or resumes it: browsers start it suspended until the player touches the
/// page, so this is called from each press) and returns the output that plays through it the
/// first time; nullptr afterwards or where the browser has no Web Audio.
std::unique_ptr<AudioOutput> startBrowserAudio();

}  // namespace qb
