#include "quibbet/AudioSource.h"

#include "platform/scene/SceneHost.h"

namespace qb {

void AudioSource::play() {
    SceneHost* e = SceneHost::current();
    if (!e || e->muted()) return;
    if (voice_) e->audio().stop(voice_);
    float v = volume, p = pitch;
    if (variation > 0) {
        // Seeded apart from the game's own random numbers, so sounds never shift gameplay.
        static Random vary(0x5eed);
        p *= 1.0f + variation * static_cast<float>(vary.unit() * 2.0 - 1.0);
        v *= 1.0f - variation * static_cast<float>(vary.unit());
    }
    voice_ = clip ? e->audio().play(clip, v, p, loop) : 0;
    playing_ = true;
    startedAt_ = e->time();
    ++starts_;
}

void AudioSource::stop() {
    SceneHost* e = SceneHost::current();
    if (e && voice_) e->audio().stop(voice_);
    voice_ = 0;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop) return true;
    SceneHost* e = SceneHost::current();
    const double len = clip ? clip->lengthSeconds() / (pitch > 0 ? pitch : 1.0f) : 0.0;
    return e && e->time() - startedAt_ < len;
}

void AudioSource::OnEnable() {
    if (playOnAwake) play();
}

void AudioSource::OnDisable() { stop(); }
void AudioSource::OnDestroy() { stop(); }

}  // namespace qb
