// A component that plays one sound through the engine's audio output.
#pragma once
#include <atomic>
#include "quibbet/AudioClip.h"
#include "quibbet/Component.h"


namespace qb {

class Mixer;

class AudioSource : public Component {
public:
    AudioClipPtr clip;
    float volume = 1.0f;
    float pitch = 1.0f;
    bool loop = false;
    /// Plays each time the source becomes enabled (and when its scene starts).
    bool playOnAwake = false;
    /// Seeded variation per play, so repeats don't drone: the pitch moves by up to this
    /// fraction either way and the level down by up to twice it. Negative takes the clip's
    /// own (a little for pops and clicks, none for other sounds); 0 plays it the same every time.
    float variation = -1.0f;

    /// Starts the clip from its beginning; restarts it when it is already playing.
    void play();
    void stop();
    bool isPlaying() const;
    /// How many times the clip was started since the source was created.
    int startCount() const { return starts_; }
    /// What the last start played: pitch and volume after the variation, and the clip itself
    /// (a pop voiced in the player's sound set); all empty before the first.
    struct Played {
        float pitch = 0.0f;
        float volume = 0.0f;
        AudioClipPtr clip;
    };
    const Played& lastPlayed() const { return last_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    int voice_ = 0;
    double startedAt_ = -1.0;
    bool playing_ = false;
    int starts_ = 0;
    Played last_;
};

/// Where sounds go: the SDL mixer in a window, nothing in headless runs.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    /// Returns a voice id (>0), or 0 when nothing plays.
    virtual int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(int voice) = 0;
    /// The mixer whose samples the player hears, or nullptr where nothing is heard. The
    /// player's sound switch and volume live on that mixer and nowhere else, so an output that
    /// wraps a mixer (a sound device) must return the one it pulls samples from.
    virtual Mixer* mixer() { return nullptr; }
    /// Sets the player's sound switch and volume (0 to 1) on mixer(); nothing where there is
    /// none. The game's one way to them: it keeps no copy of its own.
    void setPlayerLevel(bool muted, float volume);
};

}  // namespace qb
