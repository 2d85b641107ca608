// A component that plays one sound through the engine's audio output.
#pragma once
#include <atomic>

#include "quibbet/AudioClip.h"
#include "quibbet/Component.h"

namespace qb {

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    /// Plays each time the source becomes enabled (and when its scene starts).
    bool playOnAwake = false;
    /// A few percent of seeded pitch and level variation per play, so repeats don't drone.
    float variation = 0.0f;

    /// Starts the clip from its beginning; restarts it when it is already playing.
    void play();
    void stop();
    bool isPlaying() const;
    /// How many times the clip was started since the source was created.
    int startCount() const { return starts_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    int voice_ = 0;
    double startedAt_ = -1.0;
    bool playing_ = false;
    int starts_ = 0;
};

/// Where sounds go: the SDL mixer in a window, nothing in headless runs.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Returns a voice id (>0), or 0 when nothing plays.
    virtual int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    /// The player's sound switch: while muted, voices run on in silence, so what the game
    /// knows of its sounds (playing, restarted, looping) is the same either way.
    void setMuted(bool m) { muted_.store(m); }
    bool isMuted() const { return muted_.load(); }

private:
    std::atomic<bool> muted_{false};
};

}  // namespace qb
