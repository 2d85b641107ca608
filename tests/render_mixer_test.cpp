// The window's sound mixer: voices that end on time at their pitch, loops, fades without
// clicks, the voice limit, and headroom so that a burst of pops never clips.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/Mixer.h"
#include "platform/content/Synth.h"

namespace {

qb::AudioClipPtr tone(float seconds, float level = 0.5f, float hz = 440.0f) {
    auto c = std::make_shared<qb::AudioClip>();
    const int n = static_cast<int>(seconds * qb::AudioClip::kSampleRate);
    for (int i = 0; i < n; ++i)
        c->samples.push_back(level * std::sin(2.0f * 3.14159265f * hz * static_cast<float>(i) / qb::AudioClip::kSampleRate));
    return c;
}

// Samples until the mixer falls silent for good (at most `limit`).
int soundingSamples(qb::Mixer& m, int limit) {
    std::vector<float> buf(256);
    int last = 0;
    for (int at = 0; at < limit; at += 256) {
        m.mix(buf.data(), 256);
        for (int i = 0; i < 256; ++i)
            if (buf[static_cast<std::size_t>(i)] != 0.0f) last = at + i + 1;
        if (m.activeVoices() == 0) break;
    }
    return last;
}

TEST(Mixer, AVoiceLastsItsClipDividedByItsPitch) {
    const auto clip = tone(0.1f);  // 4800 samples
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        qb::Mixer m;
        ASSERT_GT(m.play(clip, 1.0f, pitch, false), 0);
        const int n = soundingSamples(m, 48000);
        EXPECT_NEAR(n, 4800 / pitch, 4) << "pitch " << pitch;
        EXPECT_EQ(m.activeVoices(), 0);
    }
}

TEST(Mixer, ALoopPlaysUntilStoppedThenFadesOutWithoutAClick) {
    qb::Mixer m;
    const int v = m.play(tone(0.05f, 0.5f, 200.0f), 1.0f, 1.0f, true);
    std::vector<float> buf(48000);
    m.mix(buf.data(), 24000);  // ten times the clip's length
    EXPECT_EQ(m.activeVoices(), 1);
    float peak = 0;
    for (int i = 20000; i < 24000; ++i) peak = std::max(peak, std::fabs(buf[static_cast<std::size_t>(i)]));
    EXPECT_GT(peak, 0.3f) << "still sounding after many loops";
    m.stop(v);
    m.mix(buf.data(), 48000);
    const int fade = static_cast<int>(qb::Mixer::kStopFadeSeconds * 48000);
    // The fade is short and never jumps: each step is at most one step of the tone itself.
    float jump = 0;
    for (int i = 1; i < fade + 2; ++i) jump = std::max(jump, std::fabs(buf[static_cast<std::size_t>(i)] - buf[static_cast<std::size_t>(i - 1)]));
    EXPECT_LT(jump, 0.02f);
    for (int i = fade + 1; i < 48000; ++i) ASSERT_EQ(buf[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(m.activeVoices(), 0);
}

TEST(Mixer, ManyPopsAtOnceNeverClip) {
    qb::Mixer m;
    const auto pop = std::make_shared<qb::AudioClip>(qb::synthPop(qb::popParamsForShape(qb::DimpleShape::Oval)));
    for (int i = 0; i < 40; ++i) m.play(pop, 1.0f, 1.0f + 0.01f * static_cast<float>(i % 5), false);
    std::vector<float> buf(4800);
    m.mix(buf.data(), 4800);
    float peak = 0;
    for (float x : buf) peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, qb::Mixer::kCeiling);
    EXPECT_GT(peak, 0.5f) << "turned down, not silenced";
    // One pop alone passes at its own level times the master gain, untouched by the limiter.
    qb::Mixer one;
    one.play(pop, 1.0f, 1.0f, false);
    std::vector<float> solo(4800);
    one.mix(solo.data(), 4800);
    float soloPeak = 0, srcPeak = 0;
    for (float x : solo) soloPeak = std::max(soloPeak, std::fabs(x));
    for (int i = 0; i < 4800; ++i) srcPeak = std::max(srcPeak, std::fabs(pop->samples[static_cast<std::size_t>(i)]));
    EXPECT_NEAR(soloPeak, srcPeak * qb::Mixer::kMasterGain, 0.01f);
}

TEST(Mixer, TheOldestVoiceGivesWayPastTheLimitAndBadRequestsPlayNothing) {
    qb::Mixer m;
    const auto clip = tone(1.0f, 0.01f);
    std::vector<int> ids;
    for (int i = 0; i < qb::Mixer::kMaxVoices + 5; ++i) ids.push_back(m.play(clip, 1.0f, 1.0f, false));
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
    std::vector<float> buf(1024);
    m.mix(buf.data(), 1024);  // longer than the stop fade
    EXPECT_EQ(m.activeVoices(), qb::Mixer::kMaxVoices);
    EXPECT_EQ(m.play(nullptr, 1.0f, 1.0f, false), 0);
    EXPECT_EQ(m.play(std::make_shared<qb::AudioClip>(), 1.0f, 1.0f, false), 0);
    EXPECT_EQ(m.play(clip, 0.0f, 1.0f, false), 0);
    EXPECT_EQ(m.play(clip, 1.0f, 0.0f, false), 0);
    EXPECT_EQ(m.play(clip, 1.0f, NAN, false), 0);
    m.stop(0);
    m.stop(123456);  // unknown voices are ignored
}

}  // namespace
