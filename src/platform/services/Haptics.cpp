/*
 * Turns haptic calls into HapticRequest values kept in a list, and turns presets and requests into
 * short text. The play methods and stop fill a fresh request with just the fields its kind needs
 * and hand it to record, which appends it and trims the list to limit_. Fields left alone keep the
 * defaults of HapticRequest.
 */
#include "quibbet/Haptics.h"

#include <cstdio>

#include "platform/core/Bounded.h"
#include "quibbet/Log.h"

namespace qb {

const char* hapticPresetName(HapticPreset p) {
    switch (p) {
        case HapticPreset::Soft: return "soft";
        case HapticPreset::Light: return "light";
        case HapticPreset::Medium: return "medium";
        case HapticPreset::Heavy: return "heavy";
        case HapticPreset::Failure: return "failure";
        case HapticPreset::Selection: return "selection";
    }
    // Reached only by a value outside the six cases, such as one cast from an integer.
    return "?";
}

// fallbackToVibrate and fullIntensity are left out, so requests that differ only in these read
// alike.
std::string HapticRequest::describe() const {
    // %g writes at most 13 characters a number, so three of them and 42 of labels fit well within
    // 160.
    char buf[160];
    switch (kind) {
        case Kind::Preset: return std::string("preset ") + hapticPresetName(preset);
        case Kind::Transient:
            std::snprintf(buf, sizeof buf, "transient intensity=%g sharpness=%g", intensity, sharpness);
            return buf;
        case Kind::Continuous:
            std::snprintf(buf, sizeof buf, "continuous intensity=%g sharpness=%g duration=%g", intensity, sharpness, duration);
            return buf;
        case Kind::Stop: return "stop";
    }
    return "?";
}

void RecordingHaptics::playPreset(HapticPreset preset, bool fallback) {
    HapticRequest r;
    r.kind = HapticRequest::Kind::Preset;
    r.preset = preset;
    r.fallbackToVibrate = fallback;
    record(r);
}

void RecordingHaptics::playTransient(float i, float s) {
    HapticRequest r;
    r.kind = HapticRequest::Kind::Transient;
    r.intensity = i;
    r.sharpness = s;
    record(r);
}

void RecordingHaptics::playContinuous(float i, float s, float d, bool full) {
    HapticRequest r;
    r.kind = HapticRequest::Kind::Continuous;
    r.intensity = i;
    r.sharpness = s;
    r.duration = d;
    r.fullIntensity = full;
    record(r);
}

void RecordingHaptics::stop() {
    HapticRequest r;
    r.kind = HapticRequest::Kind::Stop;
    record(r);
}

void RecordingHaptics::record(const HapticRequest& r) {
    requests_.push_back(r);
    keepLatest(requests_, limit_);
}

// A line per request would flood the console of a long session; the requests are kept instead.
void DesktopHaptics::record(const HapticRequest& r) { RecordingHaptics::record(r); }

}  // namespace qb
