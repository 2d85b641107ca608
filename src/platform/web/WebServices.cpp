// Haptics, sound and links through the browser.
#include "platform/web/WebServices.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

#include "quibbet/Log.h"
#include "quibbet/Links.h"

EM_JS(void, qb_vibrate, (int ms), {
    if (navigator.vibrate) navigator.vibrate(ms);
});
EM_JS(int, qb_can_vibrate, (), { return Module.quibbetCanVibrate() ? 1 : 0; });

// page.js: an AudioWorklet fed with the mixer's blocks; the sample rate the first time, 0 after
// that or without Web Audio.
EM_JS(int, qb_audio_start, (int block), { return Module.quibbetAudioStart(block); });
EM_JS(void, qb_audio_resume, (), { Module.quibbetAudioResume(); });

EM_JS(void, qb_open_window, (const char* url), {
    window.open(UTF8ToString(url), "_blank", "noopener,noreferrer");
});

namespace qb {

namespace {

int vibrationMs(const HapticRequest& r) {
    switch (r.kind) {
        case HapticRequest::Kind::Preset:
            switch (r.preset) {
                case HapticPreset::Selection: return 8;
                case HapticPreset::Soft: return 10;
                case HapticPreset::Light: return 15;
                case HapticPreset::Medium: return 25;
                case HapticPreset::Heavy: return 40;
                case HapticPreset::Failure: return 60;
            }
            return 10;
        case HapticRequest::Kind::Transient: return 8 + static_cast<int>(std::clamp(r.intensity, 0.0f, 1.0f) * 24.0f);
        case HapticRequest::Kind::Continuous: return std::clamp(static_cast<int>(r.duration * 1000.0f), 1, 5000);
        case HapticRequest::Kind::Stop: return 0;
    }
    return 0;
}

Mixer* gMixer = nullptr;
std::vector<float> gMixed;

// The mixer itself is the game's output (its own mixer()), so the player's sound switch and
// volume are set on the mixer the worklet pulls from.
class BrowserAudio : public Mixer {
public:
    explicit BrowserAudio(int rate) : Mixer(rate) { gMixer = this; }
    ~BrowserAudio() override { gMixer = nullptr; }
    int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override {
        qb_audio_resume();
        return Mixer::play(clip, volume, pitch, loop);
    }
};

}  // namespace

bool BrowserHaptics::available() const {
    static const bool can = qb_can_vibrate() != 0;
    return can;
}

void BrowserHaptics::record(const HapticRequest& r) {
    RecordingHaptics::record(r);
    qb_vibrate(vibrationMs(r));
}

std::unique_ptr<AudioOutput> startBrowserAudio() {
    const int rate = qb_audio_start(512);  // blocks of about 11 ms at 48 kHz
    if (rate <= 0) return nullptr;
    return std::make_unique<BrowserAudio>(rate);
}

// The browser's opener: a checked link (RecordingLinks::open) in a new tab that cannot reach
// back into the game's page.
std::string SystemLinks::launch(const std::string& url) {
    qb_open_window(url.c_str());
    return "";
}

}  // namespace qb

extern "C" EMSCRIPTEN_KEEPALIVE float* qb_web_mix(int frames) {
    qb::gMixed.resize(static_cast<std::size_t>(std::max(frames, 0)));
    if (qb::gMixer) qb::gMixer->mix(qb::gMixed.data(), frames);
    else std::fill(qb::gMixed.begin(), qb::gMixed.end(), 0.0f);
    return qb::gMixed.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE int qb_web_voices() { return qb::gMixer ? qb::gMixer->activeVoices() : 0; }
