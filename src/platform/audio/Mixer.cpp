#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace qb {

Mixer::Mixer(int sampleRate)
    : rate_(sampleRate > 0 ? sampleRate : AudioClip::kSampleRate),
      fadeSamples_(std::max(1, static_cast<int>(std::lround(kStopFadeSeconds * rate_)))) {
    // Spare room beyond the limit, because fading voices do not count towards kMaxVoices.
    voices_.reserve(kMaxVoices + 8);
}

int Mixer::play(const AudioClipPtr& clip, float volume, float pitch, bool loop) {
    // Written as negated comparisons so that a NaN volume or pitch is refused too.
    if (!clip || clip->samples.empty() || !(volume > 0.0f) || !(pitch > 0.0f) || !std::isfinite(volume * pitch)) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Too many at once: the oldest playing voice gives way, fading out.
    int playing = 0;
    for (const Voice& v : voices_) playing += v.fade < 0 ? 1 : 0;
    if (playing >= kMaxVoices) {
        Voice* oldest = nullptr;
        for (Voice& v : voices_)
            if (v.fade < 0 && (!oldest || v.started < oldest->started)) oldest = &v;
        if (oldest) oldest->fade = fadeSamples_;
    }
    Voice v;
    v.id = nextId_++;
    if (nextId_ <= 0) nextId_ = 1;
    v.clip = clip;
    // Clip samples per output frame: pitch 1 on a 44100 Hz device gives about 1.088.
    v.step = static_cast<double>(pitch) * AudioClip::kSampleRate / rate_;
    v.gain = volume;
    v.loop = loop;
    v.started = ++serial_;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::stop(int voice) {
    if (voice <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice && v.fade < 0) v.fade = fadeSamples_;
}

int Mixer::activeVoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(voices_.size());
}

void Mixer::mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Voice& v : voices_) {
            const std::vector<float>& s = v.clip->samples;
            const double len = static_cast<double>(s.size());
            for (int i = 0; i < frames; ++i) {
                if (v.pos >= len) {
                    if (!v.loop) break;
                    v.pos = std::fmod(v.pos, len);
                }
                // Linear interpolation; a looping clip reads across its seam.
                const auto i0 = static_cast<std::size_t>(v.pos);
                const std::size_t i1 = i0 + 1 < s.size() ? i0 + 1 : (v.loop ? 0 : i0);
                const float f = static_cast<float>(v.pos - static_cast<double>(i0));
                const float x = s[i0] + (s[i1] - s[i0]) * f;
                float g = v.gain;
                if (v.fade >= 0) {
                    if (v.fade == 0) break;
                    g *= static_cast<float>(v.fade) / static_cast<float>(fadeSamples_);
                    --v.fade;
                }
                out[i] += x * g;
                v.pos += v.step;
            }
        }
        voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                     [](const Voice& v) {
                                         return v.fade == 0 || (!v.loop && v.pos >= static_cast<double>(v.clip->samples.size()));
                                     }),
                      voices_.end());
    }
    // Limiter: the gain drops at once to what keeps the sample under the ceiling, then recovers
    // over about 80 ms, so loud moments are turned down smoothly instead of clipped.
    const float release = 1.0f - std::exp(-1.0f / (0.08f * static_cast<float>(rate_)));
    for (int i = 0; i < frames; ++i) {
        const float x = out[i] * kMasterGain;
        const float a = std::fabs(x);
        const float target = a > kCeiling ? kCeiling / a : 1.0f;
        limiterGain_ = std::min(target, limiterGain_ + (1.0f - limiterGain_) * release);
        out[i] = std::clamp(x * limiterGain_, -kCeiling, kCeiling);
    }
    // The player's level, after the limiter so that it scales the peak exactly. The first mix
    // takes it at once (a game started muted plays nothing), later changes glide.
    const float target = muted() ? 0.0f : volume();
    if (level_ < 0.0f) level_ = target;
    const float glide = 1.0f / std::max(1.0f, kLevelGlideSeconds * static_cast<float>(rate_));
    for (int i = 0; i < frames; ++i) {
        if (level_ != target)
            level_ = level_ < target ? std::min(target, level_ + glide) : std::max(target, level_ - glide);
        out[i] *= level_;
    }
}

void Mixer::setVolume(float v) {
    if (std::isnan(v)) return;
    volume_.store(std::clamp(v, 0.0f, 1.0f));
}

}  // namespace qb
