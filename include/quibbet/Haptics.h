// The haptics package: preset impacts, transient and continuous haptics, stop.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace qb {

enum class HapticPreset { Soft, Light, Medium, Heavy, Failure, Selection };
const char* hapticPresetName(HapticPreset p);

struct HapticRequest {
    enum class Kind { Preset, Transient, Continuous, Stop } kind = Kind::Preset;
    HapticPreset preset = HapticPreset::Soft;
    float intensity = 0, sharpness = 0, duration = 0;
    bool fallbackToVibrate = false;
    bool fullIntensity = false;
    std::string describe() const;
};

class HapticsPackage {
public:
    virtual ~HapticsPackage() = default;
    virtual void playPreset(HapticPreset preset, bool fallbackToVibrate) = 0;
    virtual void playTransient(float intensity, float sharpness) = 0;
    virtual void playContinuous(float intensity, float sharpness, float duration, bool fullIntensity) = 0;
    virtual void stop() = 0;
    /// False where the device has nothing to play them on; requests are still taken.
    virtual bool available() const { return true; }
};

/// Drops every request.
class NoHaptics : public HapticsPackage {
public:
    void playPreset(HapticPreset, bool) override {}
    void playTransient(float, float) override {}
    void playContinuous(float, float, float, bool) override {}
    void stop() override {}
};

/// Keeps every request in order (tests and dumps read them).
class RecordingHaptics : public HapticsPackage {
public:
    void playPreset(HapticPreset preset, bool fallbackToVibrate) override;
    void playTransient(float intensity, float sharpness) override;
    void playContinuous(float intensity, float sharpness, float duration, bool fullIntensity) override;
    void stop() override;
    const std::vector<HapticRequest>& requests() const { return requests_; }
    void clear() { requests_.clear(); }
    /// Keeps at most about `n` of the latest requests from now on (0: all of them).
    void setLimit(std::size_t n) { limit_ = n; }

protected:
    virtual void record(const HapticRequest& r);
    std::vector<HapticRequest> requests_;
    std::size_t limit_ = 0;
};

/// A desktop has nothing to vibrate: requests are recorded and written to diagnostics.
class DesktopHaptics : public RecordingHaptics {
protected:
    void record(const HapticRequest& r) override;
};

}  // namespace qb
