// Synthesised sounds for the toys: pops, whooshes, clicks, a water loop and a
// stretching-rubber loop. Mono at
// AudioClip::kSampleRate. Deterministic: the same parameters (seed included) give the same
// samples on every platform's standard library, because the noise comes from our own generator.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "quibbet/AudioClip.h"
#include "platform/content/ProceduralMesh.h"

namespace qb {

/// Every clip is normalised to a peak of `level`, at most this, so that many pops at once keep
/// their headroom in the mixer.
constexpr float kSynthMaxPeak = 0.5f;

struct PopParams {
    float pitch = 600.0f;   // Hz the pop settles on; it starts about an octave higher
    float body = 0.5f;      // 0..1: more of the second partial, warmer, a little longer
    float decay = 0.1f;     // seconds for the tone to fall by 40 dB
    float level = 0.4f;     // peak
    std::uint32_t seed = 1; // the noise of the click at the start
};

struct WhooshParams {
    float duration = 0.9f;  // seconds
    float lowHz = 350.0f;   // band centre at the start and end
    float highHz = 2600.0f; // band centre at the top of the sweep
    float q = 1.6f;         // band sharpness
    float level = 0.3f;
    std::uint32_t seed = 2;
};

struct ClickParams {
    float pitch = 2800.0f;  // Hz of the short tick
    float decay = 0.008f;   // seconds for the tick to fall by 40 dB
    float level = 0.3f;
    std::uint32_t seed = 3;
};

struct WaterParams {
    float duration = 4.0f;  // loop length in seconds
    float bubbles = 3.0f;   // bubbles per second, on average
    float cutoff = 900.0f;  // Hz of the low-passed noise bed
    float level = 0.2f;
    std::uint32_t seed = 4;
};

struct StretchParams {
    float duration = 2.0f;  // loop length in seconds
    float pitch = 150.0f;   // Hz of the rubber's hum, moved a little so whole cycles fill the loop
    float wobble = 0.35f;   // 0..1: how far the pitch and the friction waver
    float level = 0.25f;
    std::uint32_t seed = 5;
};

/// A pop: a sine burst whose pitch falls about an octave in the first 25 ms, a tiny noise click
/// at the start, a second partial for body and an exponential decay.
AudioClip synthPop(const PopParams& params);
/// Each shape's own pop: larger dimples are lower and fuller (the oval is the big one).
PopParams popParamsForShape(DimpleShape shape);
/// Band-passed noise whose centre rises and then falls over the duration, with soft ends.
AudioClip synthWhoosh(const WhooshParams& params);
/// A short dry click.
AudioClip synthClick(const ClickParams& params);
/// Low-passed noise with slow swells and bubbles; `loopable`, its end joins its start.
AudioClip synthWaterLoop(const WaterParams& params);

/// Rubber being stretched: a soft, wavering hum with friction noise over it; `loopable`.
AudioClip synthStretchLoop(const StretchParams& params);

/// How much a press sound (a pop, a click) varies from play to play by default: its pitch by
/// up to this fraction either way, its level down by up to twice it (AudioSource::variation).
constexpr float kPressVariation = 0.04f;

/// A bubble of packing film bursting: a dry crack of noise, then the brief high ring of the
/// air let out, an octave and more above the pop's note.
AudioClip synthBubbleWrap(const PopParams& params);
/// A small wooden block struck: three inharmonic modes of a bar (1, 2.76, 5.40 times the note,
/// the higher ones dying first) with a mallet's click; short and dry.
AudioClip synthWoodClick(const PopParams& params);
/// The clip as `set` voices it: a pop synthesised anew from its own parameters (once, then
/// kept on the clip); Silicone, and every clip that is not a pop, give the clip itself.
AudioClipPtr voicedIn(const AudioClipPtr& clip, SoundSet set);

/// Builds a clip from a JSON description, "synth" choosing the generator:
///   {"synth":"pop", "shape":"star"}                 the shape's preset (optional), then overrides:
///   {"synth":"pop", "pitch":700, "body":0.4, "decay":0.09, "level":0.4, "seed":1}
///   {"synth":"whoosh", "duration":0.9, "low":350, "high":2600, "q":1.6, "level":0.3, "seed":2}
///   {"synth":"click", "pitch":2800, "decay":0.008, "level":0.3, "seed":3}
///   {"synth":"water", "duration":4, "bubbles":3, "cutoff":900, "level":0.2, "seed":4}
///   {"synth":"stretch", "duration":2, "pitch":150, "wobble":0.35, "level":0.25, "seed":5}
/// Every key but "synth" is optional; "name" names the clip. On bad input returns an empty pointer
/// and sets `error` to a message naming the key and the reason.
AudioClipPtr makeClip(const nlohmann::json& spec, std::string& error);

}  // namespace qb
