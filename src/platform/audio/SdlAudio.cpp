#include "platform/audio/SdlAudio.h"

#include <vector>

#include <SDL.h>

#if defined(__unix__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qb {

namespace {

class SdlAudio : public AudioOutput {
public:
    ~SdlAudio() override {
        if (dev_) SDL_CloseAudioDevice(dev_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool open(std::string& why) {
        SDL_AudioSpec want{};
        want.freq = AudioClip::kSampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 512;  // about 11 ms: a pop must follow the press at once
        want.callback = &SdlAudio::callback;
        want.userdata = this;
        SDL_AudioSpec got{};
        // Only the rate may differ from what we ask; the mixer resamples to it.
        dev_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (dev_ == 0) {
            why = std::string("no audio device: ") + SDL_GetError();
            return false;
        }
        mixer_ = std::make_unique<Mixer>(got.freq);
        channels_ = got.channels;
        SDL_PauseAudioDevice(dev_, 0);
        return true;
    }

    int play(const AudioClipPtr& clip, float volume, float pitch, bool loop) override {
        return mixer_->play(clip, volume, pitch, loop);
    }
    void stop(int voice) override { mixer_->stop(voice); }
    Mixer* mixer() override { return mixer_.get(); }

private:
    static void SDLCALL callback(void* self, Uint8* stream, int bytes) {
        auto* a = static_cast<SdlAudio*>(self);
        const int channels = a->channels_ > 0 ? a->channels_ : 1;
        const int frames = bytes / static_cast<int>(sizeof(float)) / channels;
        auto* out = reinterpret_cast<float*>(stream);
        if (!a->mixer_) {
            SDL_memset(stream, 0, static_cast<std::size_t>(bytes));
            return;
        }
        a->mono_.resize(static_cast<std::size_t>(frames));
        a->mixer_->mix(a->mono_.data(), frames);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) out[i * channels + c] = a->mono_[static_cast<std::size_t>(i)];
    }

    SDL_AudioDeviceID dev_ = 0;
    int channels_ = 0;
    std::unique_ptr<Mixer> mixer_;
    std::vector<float> mono_;
};

}  // namespace

namespace {
// ALSA prints its own complaints to stderr when a machine has no sound card; the game says so
// in one line of its own instead.
class QuietStderr {
public:
    QuietStderr() {
#if defined(__unix__)
        saved_ = dup(2);
        const int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
#endif
    }
    ~QuietStderr() {
#if defined(__unix__)
        if (saved_ >= 0) {
            dup2(saved_, 2);
            close(saved_);
        }
#endif
    }

private:
    int saved_ = -1;
};
}  // namespace

std::unique_ptr<AudioOutput> openSdlAudio(std::string& why) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    auto out = std::make_unique<SdlAudio>();
    if (!out->open(why)) return nullptr;  // the destructor closes the subsystem again
    return out;
}

}  // namespace qb
