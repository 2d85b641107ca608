// A decoded (here: synthesised) mono sound, ready for the mixer.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qb {

struct PopParams;

/// The player's choice of how every pop sounds. Silicone is the pops as the content describes
/// them; the others voice the same pop (its pitch, body, decay, level and seed) as another
/// material, so each board keeps its own range of notes (Synth.h).
enum class SoundSet { Silicone, BubbleWrap, Wood };
constexpr int kSoundSets = 3;
/// "silicone", "bubblewrap", "wood" (the names kept in settings and shown in dumps).
const char* soundSetName(SoundSet set);
std::optional<SoundSet> parseSoundSet(const std::string& name);

struct AudioClip {
    static constexpr int kSampleRate = 48000;
    std::string name;
    std::vector<float> samples;  // mono, -1..1, kSampleRate
    bool loopable = false;       // built so that the end joins the start without a seam
    /// How much each play varies in pitch and level unless its source says otherwise
    /// (AudioSource::variation): a little for the sounds of presses, none for the rest.
    float variation = 0.0f;
    /// For a synthesised pop, what it was made from, so a sound set can voice it anew
    /// (voicedIn); empty for every other clip.
    std::shared_ptr<const PopParams> pop;
    /// Its voicing in each sound set, made on first use (game thread only).
    mutable std::vector<std::shared_ptr<AudioClip>> voiced;

    double lengthSeconds() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace qb
