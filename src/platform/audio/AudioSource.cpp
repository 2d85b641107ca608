/*
 * Starts and stops a source's sound through the current scene host, keeping at most one voice per
 * source. A new start stops the previous voice first, then records the new voice, its start time
 * and what was played. Whether it still plays is worked out from those records and the host's
 * clock, without asking the audio output.
 */
#include "quibbet/AudioSource.h"

#include "platform/scene/SceneHost.h"
#include "platform/audio/Mixer.h"
#include "platform/content/Synth.h"

namespace qb {

void AudioSource::play() {
    SceneHost* e = SceneHost::current();
    if (!e || e->muted()) return;
    if (voice_) e->audio().stop(voice_);
    float v = volume, p = pitch;
    // A negative variation defers to the clip's own; zero turns it off.
    const float vary = variation >= 0.0f ? variation : (clip ? clip->variation : 0.0f);
    if (vary > 0) {
        Random& r = e->soundRandom();
        // With vary 0.1, a draw of 0.25 scales pitch by 0.95, and a second draw of 0.5 scales
        // volume by 0.9.
        p *= 1.0f + vary * static_cast<float>(r.unit() * 2.0 - 1.0);
        v *= 1.0f - 2.0f * vary * static_cast<float>(r.unit());
    }
    const AudioClipPtr heard = voicedIn(clip, e->soundSet());
    voice_ = heard ? e->audio().play(heard, v, p, loop) : 0;
    last_ = Played{p, v, heard};
    playing_ = true;
    startedAt_ = e->time();
    ++starts_;
}

void AudioOutput::setPlayerLevel(bool muted, float volume) {
    if (Mixer* m = mixer()) {
        m->setMuted(muted);
        m->setVolume(volume);
    }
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
