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

// A script processor pulls mono samples from the mixer on the page's thread; returns the
// context's sample rate the first time, 0 after that or without Web Audio.
EM_JS(int, qb_audio_start, (int frames), {
    if (Module.quibbetAudio) {
        if (Module.quibbetAudio.ctx.state !== "running") Module.quibbetAudio.ctx.resume();
        return 0;
    }
    var AC = window.AudioContext || window.webkitAudioContext;
    if (!AC) return 0;
    var ctx = new AC({latencyHint: "interactive"});
    var node = ctx.createScriptProcessor(frames, 0, 1);
    node.onaudioprocess = function(ev) {
        var out = ev.outputBuffer.getChannelData(0);
        var p = Module._qb_web_mix(out.length) >> 2;
        out.set(HEAPF32.subarray(p, p + out.length));
    };
    node.connect(ctx.destination);
    Module.quibbetAudio = {ctx: ctx, node: node};
    ctx.resume();
    return ctx.sampleRate;
});

// A context with nothing to play is suspended (its callbacks cost the page's thread even
// when silent) and resumed by the next sound; the player has touched the page by then.
EM_JS(void, qb_audio_suspend, (), {
    if (Module.quibbetAudio && Module.quibbetAudio.ctx.state === "running") Module.quibbetAudio.ctx.suspend();
});
EM_JS(void, qb_audio_resume, (), {
    if (Module.quibbetAudio && Module.quibbetAudio.ctx.state === "suspended") Module.quibbetAudio.ctx.resume();
});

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

class BrowserAudio : public AudioOutput {
public:
    explicit BrowserAudio(int rate) : mixer_(rate) { gMixer = &mixer_; }
    ~BrowserAudio() override { gMixer = nullptr; }
    int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override {
        qb_audio_resume();
        return mixer_.play(clip, volume, pitch, loop);
    }
    void stop(int voice) override { mixer_.stop(voice); }

private:
    Mixer mixer_;
};

}  // namespace

void BrowserHaptics::record(const HapticRequest& r) {
    RecordingHaptics::record(r);
    qb_vibrate(vibrationMs(r));
}

std::unique_ptr<AudioOutput> startBrowserAudio() {
    const int rate = qb_audio_start(1024);  // about 21 ms at 48 kHz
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
    static int silent = 0;  // callbacks in a row with no voice
    if (qb::gMixer) qb::gMixer->mix(qb::gMixed.data(), frames);
    else std::fill(qb::gMixed.begin(), qb::gMixed.end(), 0.0f);
    silent = qb::gMixer && qb::gMixer->activeVoices() > 0 ? 0 : silent + 1;
    if (silent == 100) qb_audio_suspend();  // about 2 s
    return qb::gMixed.data();
}
