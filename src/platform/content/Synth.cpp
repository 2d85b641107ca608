// Sound synthesis for the toys and the JSON entry that builds clips for scene content.
#include "platform/content/Synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

namespace qb {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Held as a double so that the time and phase arithmetic below stays in double precision.
constexpr double kRate = AudioClip::kSampleRate;

// xorshift32 behind a seed hash: tiny, and the same sequence everywhere.
class Noise {
public:
    explicit Noise(std::uint32_t seed) {
        std::uint32_t z = seed + 0x9E3779B9u;
        z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
        z = (z ^ (z >> 13)) * 0xC2B2AE35u;
        // The low bit is forced on because xorshift can never leave a state of zero. The mixing
        // before it spreads neighbouring seeds far apart.
        state_ = (z ^ (z >> 16)) | 1u;
    }
    std::uint32_t nextU32() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    /// Uniform in [-1, 1).
    float bipolar() { return static_cast<float>(nextU32() >> 8) * (1.0f / 8388608.0f) - 1.0f; }
    /// Uniform in [0, 1).
    float unit() { return static_cast<float>(nextU32() >> 8) * (1.0f / 16777216.0f); }

private:
    std::uint32_t state_;
};

// Topology-preserving state-variable filter: stays stable while its frequency moves.
class Svf {
public:
    void set(double hz, double q) {
        // The limits keep tan finite and positive: at 0.45 of the rate its argument is 0.45 pi,
        // short of the pole at pi/2. Just the coefficients change here, not the filter's memory,
        // so it may be retuned between samples. q must be above zero.
        g_ = std::tan(kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate);
        k_ = 1.0 / q;
        a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
        a2_ = g_ * a1_;
        a3_ = g_ * a2_;
    }
    /// Returns the band-pass output; low() is the low-pass of the same step.
    double band(double x) {
        // Solves both integrators together for this sample, then updates their memories ic1_ and
        // ic2_. At the centre frequency the band-pass gain equals q, so a narrow filter is also a
        // louder one.
        const double v3 = x - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        low_ = v2;
        return v1;
    }
    // Refers to the latest band() call, so step the filter first; before that it is 0.
    double low() const { return low_; }

private:
    double g_ = 0, k_ = 1, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0, low_ = 0;
};

std::size_t samplesFor(double seconds) {
    // At least one sample, so the generators never divide by a zero length or fade an empty clip.
    return static_cast<std::size_t>(std::max(1.0, std::round(seconds * kRate)));
}

void normalise(std::vector<float>& s, float level) {
    // Scales the clip so that its largest absolute sample lands on the level. A level of 0
    // silences it.
    level = std::clamp(level, 0.0f, kSynthMaxPeak);
    float peak = 0.0f;
    for (float v : s) peak = std::max(peak, std::fabs(v));
    // A silent clip has no peak to scale by and is left alone.
    if (peak <= 0.0f) return;
    const float g = level / peak;
    for (float& v : s) v *= g;
}

// A short fade at the very end so a clip never stops on a step.
void fadeTail(std::vector<float>& s, double seconds) {
    // Counts back from the end: with n = 4 the last four samples are scaled by 0.75, 0.5, 0.25 and
    // 0. A clip shorter than the fade is faded over its whole length.
    const std::size_t n = std::min(s.size(), samplesFor(seconds));
    for (std::size_t i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(n);
}

// A loop is rendered longer than its `n` samples; the extra tail is crossfaded (equal power)
// over the head, so sample n-1 is followed by what was sample n.
void foldSeam(std::vector<double>& x, std::size_t n) {
    // x must hold at least n samples, and the extra ones must not outnumber n. At i = 0 the result
    // is purely x[n], the natural successor of x[n-1]; by the end of the fade the original head
    // has taken over. Since sin² + cos² = 1, unrelated noise keeps its loudness through the blend.
    const std::size_t fade = x.size() - n;
    for (std::size_t i = 0; i < fade; ++i) {
        const double a = 0.5 * kPi * static_cast<double>(i) / static_cast<double>(fade);
        x[i] = x[i] * std::sin(a) + x[n + i] * std::cos(a);
    }
    x.resize(n);
}

// The frequency nearest `hz` that repeats a whole number of times (once at the least) in a loop
// of `seconds`, so that it joins itself at the seam.
double wholeInLoop(double hz, double seconds) { return std::max(1.0, std::round(hz * seconds)) / seconds; }

// A pop's decay against the silicone pop's 0.1 s, kept within half to twice.
double decayScale(const PopParams& p) { return std::clamp(static_cast<double>(p.decay) / 0.1, 0.5, 2.0); }

}  // namespace

// =============================================================================================
// Generators
// =============================================================================================

AudioClip synthPop(const PopParams& p) {
    // Two decaying sines with a falling pitch are saturated together, then a short noise click is
    // laid on top.
    AudioClip clip;
    clip.name = "pop";
    const double pitch = std::clamp(static_cast<double>(p.pitch), 20.0, kRate * 0.2);
    const double body = std::clamp(static_cast<double>(p.body), 0.0, 1.0);
    // Body stretches or shortens the decay by up to 15 percent: 0.1 s with body 0.55 becomes 0.1 *
    // 1.015 = 0.1015 s, which makes tau about 22 ms.
    const double decay = std::max(0.005, static_cast<double>(p.decay)) * (0.85 + 0.3 * body);
    const double tau = decay / std::log(100.0);  // -40 dB after `decay`
    constexpr double kGlide = 0.008;             // the octave drop is over in about 25 ms
    // After 1.6 decays the tone is down by 64 dB, so the cut is inaudible; the extra 3 ms make
    // room for the final fade.
    const std::size_t n = samplesFor(decay * 1.6 + 0.003);
    clip.samples.resize(n);
    Noise noise(p.seed);
    const double partial = 0.15 + 0.35 * body;
    // Never below 1, so the division by tanh(drive) is sound, and a tone of 1 still comes out as
    // 1.
    const double drive = 1.0 + 2.0 * body;
    const double clickLevel = 0.35 * (1.0 - 0.5 * body);
    double phase = 0.0, phase2 = 0.0, prevNoise = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = pitch * (1.0 + std::exp(-t / kGlide));
        // The phase is summed step by step because f moves: a pitch of 610 Hz starts at 1220 Hz
        // and sinks towards 610. Computing sin(2 pi f t) from the current f would bend the pitch
        // wrongly.
        phase += 2 * kPi * f / kRate;
        phase2 += 2 * kPi * 1.5 * f / kRate;
        const double attack = 1.0 - std::exp(-t / 0.0004);
        // The partial a fifth above carries its own decay on top of the shared one, so it fades
        // sooner and leaves the plain note. The attack starts at 0, which avoids a step at the
        // first sample.
        const double tone = attack * std::exp(-t / tau) * (std::sin(phase) + partial * std::exp(-t / (0.6 * tau)) * std::sin(phase2));
        // Saturation thickens the larger pops with a few odd harmonics.
        double y = std::tanh(drive * tone) / std::tanh(drive);
        // The click: differentiated (bright) noise over the first few milliseconds.
        const double nz = noise.bipolar();
        // Added after the saturation and without the attack, so the click stays sharp and leads
        // the tone.
        y += clickLevel * std::exp(-t / 0.0007) * (nz - prevNoise);
        prevNoise = nz;
        clip.samples[i] = static_cast<float>(y);
    }
    // Fading comes before normalising, so the level is measured on the samples that are really
    // kept.
    fadeTail(clip.samples, 0.003);
    normalise(clip.samples, p.level);
    return clip;
}

AudioClip synthBubbleWrap(const PopParams& p) {
    // One noise stream excites a wide filter for the crack and a narrow one for the ring; a quiet
    // sine adds the thump.
    AudioClip clip;
    clip.name = "bubblewrap";
    const double pitch = std::clamp(static_cast<double>(p.pitch), 20.0, kRate * 0.1);
    const double body = std::clamp(static_cast<double>(p.body), 0.0, 1.0);
    // The ring sits well above the silicone note and is over in a few tens of milliseconds;
    // a fuller pop (more body) gives a bigger bubble: lower and a little longer.
    const double ring = std::clamp(pitch * (4.5 - 1.5 * body), 900.0, 9000.0);
    // With body 0.55 and a decay of 0.1 s this is 12.6 ms, and the clip lasts 7 * 12.6 + 12, about
    // 100 ms.
    const double ringTau = (0.006 + 0.012 * body) * decayScale(p);
    const std::size_t n = samplesFor(ringTau * 7.0 + 0.012);
    clip.samples.resize(n);
    // The changed seed gives this voice a different noise sequence from the silicone pop made with
    // the same parameters.
    Noise noise(p.seed ^ 0xB0BB1Eu);
    Svf crack, air;
    crack.set(std::min(ring * 1.8, kRate * 0.4), 0.7);
    air.set(ring, 6.0);
    double thumpPhase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double nz = noise.bipolar();
        // The crack: a burst of bright noise over the first 2-3 ms.
        const double burst = std::exp(-t / 0.0009) * (1.0 - std::exp(-t / 0.00008));
        double y = 0.9 * crack.band(nz * burst);
        // The ring: the same noise through a narrow band at the bubble's note, fed a little
        // longer than the crack so it sings briefly.
        y += 2.4 * air.band(nz * std::exp(-t / (0.35 * ringTau))) * std::exp(-t / ringTau);
        // A faint low thump of the film snapping back.
        thumpPhase += 2 * kPi * pitch * 0.5 / kRate;
        // Scaled by body, so a pop with body 0 has no thump.
        y += 0.12 * body * std::sin(thumpPhase) * std::exp(-t / 0.006) * (1.0 - std::exp(-t / 0.0005));
        clip.samples[i] = static_cast<float>(y);
    }
    fadeTail(clip.samples, 0.003);
    normalise(clip.samples, p.level);
    return clip;
}

AudioClip synthWoodClick(const PopParams& p) {
    // Sums three decaying sines at fixed ratios, softens their onset and adds a filtered noise
    // knock.
    AudioClip clip;
    clip.name = "wood";
    // A 610 Hz pop becomes a 1037 Hz click. The upper limit leaves room for the third mode: 5.404
    // * 0.05 is 0.27 of the sample rate, below the half where it would fold back.
    const double pitch = std::clamp(static_cast<double>(p.pitch) * 1.7, 150.0, kRate * 0.05);
    const double body = std::clamp(static_cast<double>(p.body), 0.0, 1.0);
    const double tau = (0.012 + 0.016 * body) * decayScale(p);
    // A free bar's first three modes; the higher ones ring shorter and softer.
    const double ratio[3] = {1.0, 2.756, 5.404};
    // More body weakens the upper modes, from 0.45 and 0.22 at body 0 to 0.25 and 0.10 at body 1,
    // for a rounder sound.
    const double gain[3] = {1.0, 0.45 - 0.2 * body, 0.22 - 0.12 * body};
    const double life[3] = {1.0, 0.45, 0.22};
    const std::size_t n = samplesFor(tau * 6.0 + 0.004);
    clip.samples.resize(n);
    Noise noise(p.seed ^ 0x900Du);
    Svf mallet;
    mallet.set(std::min(pitch * 6.0, kRate * 0.4), 0.8);
    double phase[3] = {0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double attack = 1.0 - std::exp(-t / 0.00015);
        double y = 0.0;
        for (int m = 0; m < 3; ++m) {
            const double f = pitch * ratio[m];
            if (f >= kRate * 0.45) continue;
            phase[m] += 2 * kPi * f / kRate;
            y += gain[m] * std::sin(phase[m]) * std::exp(-t / (tau * life[m]));
        }
        y *= attack;
        // The knock bypasses the attack above, so the strike is heard at once.
        y += 0.5 * mallet.band(noise.bipolar() * std::exp(-t / 0.0006));
        clip.samples[i] = static_cast<float>(y);
    }
    fadeTail(clip.samples, 0.003);
    normalise(clip.samples, p.level);
    return clip;
}

const char* soundSetName(SoundSet set) {
    // These names are also what parseSoundSet accepts and what voicedIn appends to clip names, so
    // a change here reaches both.
    switch (set) {
        case SoundSet::Silicone: return "silicone";
        case SoundSet::BubbleWrap: return "bubblewrap";
        case SoundSet::Wood: return "wood";
    }
    return "silicone";
}

std::optional<SoundSet> parseSoundSet(const std::string& name) {
    // Relies on the enum values running from 0 to kSoundSets - 1 without gaps. The match is exact,
    // including case.
    for (int i = 0; i < kSoundSets; ++i)
        if (name == soundSetName(static_cast<SoundSet>(i))) return static_cast<SoundSet>(i);
    return std::nullopt;
}

AudioClipPtr voicedIn(const AudioClipPtr& clip, SoundSet set) {
    // Without stored pop parameters there is nothing to render again, and the clip itself already
    // is the silicone voice.
    if (!clip || !clip->pop || set == SoundSet::Silicone) return clip;
    const auto i = static_cast<std::size_t>(set);
    if (clip->voiced.size() < static_cast<std::size_t>(kSoundSets)) clip->voiced.resize(kSoundSets);
    // Rendered on first request and kept in the source clip, indexed by set, so later calls return
    // the same object. Nothing is locked here: calls for one clip must not overlap.
    if (!clip->voiced[i]) {
        auto v = std::make_shared<AudioClip>(set == SoundSet::BubbleWrap ? synthBubbleWrap(*clip->pop) : synthWoodClick(*clip->pop));
        // Gives names such as "pop.star@wood".
        v->name = clip->name + "@" + soundSetName(set);
        v->variation = clip->variation;
        clip->voiced[i] = std::move(v);
    }
    return clip->voiced[i];
}

PopParams popParamsForShape(DimpleShape shape) {
    PopParams p;
    // From oval to star the pitch rises while body and decay shrink, so the pops go from deep and
    // long to bright and short. Separate seeds keep their clicks from being identical. Values not
    // set in a case keep the defaults of PopParams.
    switch (shape) {
        case DimpleShape::Oval: p.pitch = 430.0f; p.body = 0.85f; p.decay = 0.13f; p.level = 0.45f; p.seed = 11; break;
        case DimpleShape::Square: p.pitch = 520.0f; p.body = 0.65f; p.decay = 0.115f; p.seed = 12; break;
        case DimpleShape::Circle: p.pitch = 610.0f; p.body = 0.55f; p.decay = 0.10f; p.seed = 13; break;
        case DimpleShape::Triangle: p.pitch = 720.0f; p.body = 0.4f; p.decay = 0.09f; p.seed = 14; break;
        case DimpleShape::Star: p.pitch = 840.0f; p.body = 0.3f; p.decay = 0.08f; p.seed = 15; break;
    }
    return p;
}

AudioClip synthWhoosh(const WhooshParams& p) {
    AudioClip clip;
    clip.name = "whoosh";
    const double dur = std::max(0.01, static_cast<double>(p.duration));
    const double lo = std::max(20.0, static_cast<double>(p.lowHz));
    // Keeps hi / lo at 1 or more, so the sweep never runs downwards first.
    const double hi = std::max(lo, static_cast<double>(p.highHz));
    const std::size_t n = samplesFor(dur);
    clip.samples.resize(n);
    Noise noise(p.seed);
    Svf band, band2;
    const double q = std::max(0.3, static_cast<double>(p.q));
    constexpr double kPeakAt = 0.4;  // the air rushes in faster than it settles
    for (std::size_t i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / static_cast<double>(n);
        const double sweep = std::sin(kPi * u);
        // Moves by ratio, not by difference, so the sweep sounds even: from 200 to 3200 Hz, a
        // sweep of 0.5 gives 200 * sqrt(16) = 800 Hz. It peaks at mid-clip and returns to lo.
        const double fc = lo * std::pow(hi / lo, sweep);
        // Both filters are retuned for each sample; run in series they cut the noise outside the
        // band more steeply than one would.
        band.set(fc, q);
        band2.set(fc, q);
        // The two halves meet at 1 when u is 0.4. The envelope starts at 0 and closes almost at 0,
        // which is why no end fade follows.
        const double env = u < kPeakAt ? std::pow(std::sin(0.5 * kPi * u / kPeakAt), 2)
                                       : std::pow(std::cos(0.5 * kPi * (u - kPeakAt) / (1 - kPeakAt)), 2);
        clip.samples[i] = static_cast<float>(env * band2.band(band.band(noise.bipolar())));
    }
    normalise(clip.samples, p.level);
    return clip;
}

AudioClip synthClick(const ClickParams& p) {
    AudioClip clip;
    clip.name = "click";
    const double decay = std::clamp(static_cast<double>(p.decay), 0.0005, 0.2);
    const double tau = decay / std::log(100.0);
    const double pitch = std::clamp(static_cast<double>(p.pitch), 50.0, kRate * 0.4);
    // 1.5 decays bring the tick down by 60 dB before the end.
    const std::size_t n = samplesFor(decay * 1.5 + 0.002);
    clip.samples.resize(n);
    Noise noise(p.seed);
    double prev = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double nz = noise.bipolar();
        // The pitch is constant, so the phase can come straight from t. The sine starts at 0 and
        // needs no attack.
        const double tick = std::sin(2 * kPi * pitch * t) * std::exp(-t / tau);
        clip.samples[i] = static_cast<float>(tick + 0.6 * (nz - prev) * std::exp(-t / (0.4 * tau)));
        prev = nz;
    }
    fadeTail(clip.samples, 0.001);
    normalise(clip.samples, p.level);
    return clip;
}

AudioClip synthWaterLoop(const WaterParams& p) {
    AudioClip clip;
    clip.name = "water";
    clip.loopable = true;
    const double dur = std::max(0.2, static_cast<double>(p.duration));
    const std::size_t n = samplesFor(dur);
    // Rendered longer by the crossfade of the seam.
    const std::size_t fade = std::min(samplesFor(0.25), n / 4);
    const std::size_t total = n + fade;
    std::vector<double> x(total, 0.0);
    Noise noise(p.seed);

    // The bed: two-pole low-passed noise with slow swells. The swell periods divide the loop, so
    // the loudness matches across the seam as well.
    Svf lowpass;
    lowpass.set(std::clamp(static_cast<double>(p.cutoff), 40.0, 16000.0), 0.7);
    // In a 4 s loop 0.35 Hz makes 1.4 cycles, rounded to 1, so it becomes 0.25 Hz; 0.9 Hz makes
    // 3.6, rounded to 4, and becomes 1 Hz.
    const double swell1 = wholeInLoop(0.35, dur);
    const double swell2 = wholeInLoop(0.9, dur);
    for (std::size_t i = 0; i < total; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Called to advance the filter; its band-pass result is dropped and low() is read below.
        lowpass.band(noise.bipolar());
        // Stays between 0.3 and 1, so the bed never falls silent.
        const double swell = 0.65 + 0.2 * std::sin(2 * kPi * swell1 * t) + 0.15 * std::sin(2 * kPi * swell2 * t + 1.0);
        x[i] = 2.0 * lowpass.low() * swell;
    }

    // Bubbles: short upward chirps at random times (exponential gaps).
    const double rate = std::max(0.0, static_cast<double>(p.bubbles));
    // A rate of 0 must skip this, as the gaps divide by it. The bubbles draw from the same noise
    // after the bed, so reordering the two changes the sound of a given seed.
    if (rate > 0.0) {
        // unit() stays below 1, so the logarithm is finite. The mean gap is 1 / rate; at 5 bubbles
        // a second a draw of 0.5 gives 0.693 / 5, about 0.14 s.
        double at = -std::log(1.0 - noise.unit()) / rate;
        // Runs through the extra tail too, so bubbles there are blended over the head along with
        // the bed.
        while (at < static_cast<double>(total) / kRate) {
            const double f0 = 350.0 + 900.0 * noise.unit();
            const double len = 0.03 + 0.06 * noise.unit();
            const double amp = 0.15 + 0.25 * noise.unit();
            const std::size_t start = static_cast<std::size_t>(at * kRate);
            const std::size_t count = samplesFor(len);
            double phase = 0.0;
            for (std::size_t k = 0; k < count && start + k < total; ++k) {
                const double t = static_cast<double>(k) / kRate;
                // Climbs to 2.5 times the start over the bubble's length, for example from 350 to
                // 875 Hz.
                phase += 2 * kPi * f0 * (1.0 + 1.5 * t / len) / kRate;
                const double env = (1.0 - std::exp(-t / 0.002)) * std::exp(-t / (0.3 * len));
                x[start + k] += amp * env * std::sin(phase);
            }
            at += -std::log(1.0 - noise.unit()) / rate;
        }
    }

    // Folding comes before normalising because the blend can change the peak. A loop gets no end
    // fade, which would be heard as a dip at each repeat.
    foldSeam(x, n);
    clip.samples.assign(x.begin(), x.end());
    normalise(clip.samples, p.level);
    return clip;
}

AudioClip synthStretchLoop(const StretchParams& p) {
    AudioClip clip;
    clip.name = "stretch";
    clip.loopable = true;
    const double dur = std::max(0.2, static_cast<double>(p.duration));
    const std::size_t n = samplesFor(dur);
    const std::size_t fade = std::min(samplesFor(0.2), n / 4);
    const double wobble = std::clamp(static_cast<double>(p.wobble), 0.0, 1.0);
    // Every periodic part repeats a whole number of times per loop, so the tone joins itself
    // exactly; only the noise needs the crossfade (where a tone would comb-filter).
    const double f0 = wholeInLoop(std::clamp(static_cast<double>(p.pitch), 30.0, 2000.0), dur);
    // A 3 s loop holds 15 whole cycles at 5 Hz, while the 0.7 Hz swell is rounded from 2.1 cycles
    // to 2.
    const double vib = wholeInLoop(5.0, dur);
    const double swell = wholeInLoop(0.7, dur);
    const double depth = 0.04 * wobble;  // of the pitch
    std::vector<double> tone(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Dividing by vib makes the pitch swing by the fraction depth whatever the vibrato rate:
        // 200 Hz at full wobble moves between 192 and 208 Hz.
        const double phi = 2 * kPi * f0 * t + depth * f0 / vib * std::sin(2 * kPi * vib * t);
        double v = 0.0;
        // Whole multiples of phi close at the seam just as the fundamental does.
        for (int k = 1; k <= 6; ++k) v += std::sin(k * phi) / std::pow(k, 1.4);
        tone[i] = v * (0.75 + 0.25 * std::sin(2 * kPi * swell * t));
    }
    // Friction: band-passed noise whose grain follows the wobble.
    std::vector<double> rub(n + fade, 0.0);
    Noise noise(p.seed);
    Svf band;
    band.set(std::clamp(f0 * 6.0, 300.0, 6000.0), 2.0);
    for (std::size_t i = 0; i < rub.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Shares the vibrato's rate, so the grain has the same phase in the tail as in the head it
        // is blended with.
        const double grain = 0.6 + 0.4 * wobble * std::sin(2 * kPi * vib * t + 0.7);
        rub[i] = band.band(noise.bipolar()) * grain;
    }
    foldSeam(rub, n);
    clip.samples.resize(n);
    for (std::size_t i = 0; i < n; ++i) clip.samples[i] = static_cast<float>(tone[i] + 0.9 * rub[i]);
    normalise(clip.samples, p.level);
    return clip;
}

// =============================================================================================
// JSON entry
// =============================================================================================

namespace {


AudioClipPtr buildPop(GenParamReader& r) {
    PopParams p;
    std::string shapeName;
    r.string("shape", shapeName);
    std::string name = "pop";
    // The shape's values are loaded before the number keys are read, so an explicit key wins over
    // the shape.
    if (r.ok() && !shapeName.empty()) {
        const std::optional<DimpleShape> shape = parseDimpleShape(shapeName);
        if (!shape) {
            r.fail("shape", "names no shape: \"" + shapeName + "\" (known: circle, cube, oval, triangle, star)");
            return nullptr;
        }
        p = popParamsForShape(*shape);
        name += std::string(".") + dimpleShapeName(*shape);
    }
    r.number("pitch", p.pitch, 40.0f, 8000.0f);
    r.number("body", p.body, 0.0f, 1.0f);
    r.number("decay", p.decay, 0.01f, 2.0f);
    r.number("level", p.level, 0.0f, kSynthMaxPeak, true);
    r.seed("seed", p.seed);
    if (!r.ok()) return nullptr;
    auto clip = std::make_shared<AudioClip>(synthPop(p));
    clip->name = name;
    clip->variation = kPressVariation;
    // Kept so that voicedIn can render the same press in another sound set.
    clip->pop = std::make_shared<const PopParams>(p);
    return clip;
}

AudioClipPtr buildWhoosh(GenParamReader& r) {
    WhooshParams p;
    // The ranges here report bad content as an error, whereas synthWhoosh quietly clamps what
    // direct callers pass.
    r.number("duration", p.duration, 0.05f, 10.0f);
    r.number("low", p.lowHz, 20.0f, 20000.0f);
    r.number("high", p.highHz, 20.0f, 20000.0f);
    r.number("q", p.q, 0.3f, 20.0f);
    r.number("level", p.level, 0.0f, kSynthMaxPeak, true);
    r.seed("seed", p.seed);
    // Compared once both numbers have been read without error; otherwise the earlier failure
    // stands.
    if (r.ok() && p.highHz < p.lowHz) {
        r.fail("high", "must not be below \"low\" (got " + formatNumber(p.highHz) + " < " + formatNumber(p.lowHz) + ")");
    }
    if (!r.ok()) return nullptr;
    return std::make_shared<AudioClip>(synthWhoosh(p));
}

AudioClipPtr buildClick(GenParamReader& r) {
    ClickParams p;
    r.number("pitch", p.pitch, 200.0f, 16000.0f);
    r.number("decay", p.decay, 0.001f, 0.1f);
    r.number("level", p.level, 0.0f, kSynthMaxPeak, true);
    r.seed("seed", p.seed);
    if (!r.ok()) return nullptr;
    auto clip = std::make_shared<AudioClip>(synthClick(p));
    // Clicks and pops answer a press and carry this variation; the whoosh and the loops keep the
    // clip's default.
    clip->variation = kPressVariation;
    return clip;
}

AudioClipPtr buildWater(GenParamReader& r) {
    WaterParams p;
    r.number("duration", p.duration, 0.5f, 60.0f);
    r.number("bubbles", p.bubbles, 0.0f, 50.0f);
    r.number("cutoff", p.cutoff, 100.0f, 8000.0f);
    r.number("level", p.level, 0.0f, kSynthMaxPeak, true);
    r.seed("seed", p.seed);
    if (!r.ok()) return nullptr;
    return std::make_shared<AudioClip>(synthWaterLoop(p));
}

AudioClipPtr buildStretch(GenParamReader& r) {
    StretchParams p;
    r.number("duration", p.duration, 0.5f, 60.0f);
    r.number("pitch", p.pitch, 30.0f, 2000.0f);
    r.number("wobble", p.wobble, 0.0f, 1.0f);
    r.number("level", p.level, 0.0f, kSynthMaxPeak, true);
    r.seed("seed", p.seed);
    if (!r.ok()) return nullptr;
    return std::make_shared<AudioClip>(synthStretchLoop(p));
}

}  // namespace

AudioClipPtr makeClip(const nlohmann::json& spec, std::string& error) {
    // Pairs each generator name with its builder, so a new sound needs an entry here besides its
    // build function.
    static const Generator<AudioClipPtr> generators[] = {
        {"pop", buildPop}, {"whoosh", buildWhoosh}, {"click", buildClick}, {"water", buildWater}, {"stretch", buildStretch}};
    return generate(spec, "sound", "synth", generators, error);
}

}  // namespace qb
