// The software mixer behind the window's sound: many voices at once, each a clip at its own
// volume and pitch (resampled), looping or not, summed with headroom through a limiter so a
// burst of pops never clips. Stopping a voice fades it out over a few milliseconds, so a
// restarted pop never clicks. The player's sound switch and volume are applied here, to what
// leaves the limiter, so every sound of every toy follows them. Thread-safe: the game plays and stops voices on its thread while
// the audio device pulls samples on its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "quibbet/AudioSource.h"

namespace qb {

class Mixer : public AudioOutput {
public:
    static constexpr int kMaxVoices = 48;
    /// Gain of the sum before the limiter: synthesised clips peak at 0.5, so two at full level
    /// still pass untouched.
    static constexpr float kMasterGain = 0.8f;
    /// The limiter keeps every output sample within this.
    static constexpr float kCeiling = 0.89f;  // about -1 dBFS
    static constexpr float kStopFadeSeconds = 0.006f;
    /// A change of the switch or the volume glides over this, so it never clicks.
    static constexpr float kLevelGlideSeconds = 0.005f;

    explicit Mixer(int sampleRate = AudioClip::kSampleRate);

    int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override;
    void stop(int voice) override;
    Mixer* mixer() override { return this; }

    /// The player's sound switch: while muted the output is silent and voices run on unheard,
    /// so what the game knows of its sounds (playing, restarted, looping) is the same either way.
    void setMuted(bool m) { muted_.store(m); }
    bool muted() const { return muted_.load(); }
    /// The player's volume, 0 to 1 (clamped; a value that is not a number is ignored): it
    /// scales the limited output, so 0.5 halves every peak.
    void setVolume(float v);
    float volume() const { return volume_.load(); }

    /// Mixes the next `frames` mono samples into `out` (overwriting it).
    void mix(float* out, int frames);
    /// Voices still sounding (fading ones included).
    int activeVoices() const;
    int sampleRate() const { return rate_; }

private:
    struct Voice {
        int id = 0;
        AudioClipPtr clip;
        double pos = 0.0;
        double step = 1.0;
        float gain = 1.0f;
        bool loop = false;
        int fade = -1;  // samples left of the stop fade; -1 while playing
        std::uint64_t started = 0;
    };
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    int rate_;
    int nextId_ = 1;
    std::uint64_t serial_ = 0;
    float limiterGain_ = 1.0f;
    int fadeSamples_;
    std::atomic<bool> muted_{false};
    std::atomic<float> volume_{1.0f};
    float level_ = -1.0f;  // the level the last mix ended on; -1 before the first mix
};

}  // namespace qb
