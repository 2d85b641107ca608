// The comfort switches: the menu's settings panel turns sound and haptics off and on, and the
// choice holds across a restart (a second engine, and a second process, over the same data).
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/ComfortSettings.h"
#include "shell/VibrationManager.h"
#include "platform/app/Headless.h"
#include "platform/audio/Mixer.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a data folder of its own, and every engine or process it starts is pointed there.
// What one block stores is therefore all that the next one can know of it on disk.
class Comfort : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("quibbet-comfort-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a folder left by a killed run may still be here. Its stored
        // switches would break the tests that expect to start with sound and haptics on.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    qb::EngineOptions options() const {
        qb::EngineOptions o{QUIBBET_CONTENT_DIR, dir.string(), false};
        return o;
    }
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return (dir / name).string();
    }
    // Runs the program as a separate process, so only the files under dir carry state from one
    // call to the next. The checks here are EXPECT because gtest's ASSERT macros need a function
    // that returns void. Output that is not JSON makes parse throw, which fails the test.
    nlohmann::json dumpOf(const std::string& scene, const std::string& script) {
        const std::string s = write("play.txt", script);
        const auto run = qbtest::runQuibbet("--headless --scene " + scene + " --data-dir " + dir.string() +
                                            " --script " + s + " --dump " + (dir / "dump.json").string());
        EXPECT_EQ(run.code, 0) << run.output;
        std::ifstream in(dir / "dump.json");
        return nlohmann::json::parse(in);
    }
    fs::path dir;
};

const char* kPanel = "Canvas/Settings";

TEST_F(Comfort, ThePanelFlipsBothSwitchesAndSaysSo) {
    {
        qb::Engine e{options()};
        e.setAudio(std::make_unique<qb::Mixer>());
        qb::Mixer& mixer = *e.audio().mixer();
        ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
        qb::ScriptRunner run{e};
        auto text = [&](const std::string& p) { return e.findPath(p)->getComponent<qb::Text>()->text.get(); };
        // runLine hands back an error text, so an empty string means the step went through.
        ASSERT_EQ(run.runLine("frames 1"), "");
        EXPECT_FALSE(e.findPath(kPanel)->activeSelf());
        ASSERT_EQ(run.runLine("click Canvas/SettingsButton"), "");
        ASSERT_TRUE(e.findPath(kPanel)->activeSelf());
        EXPECT_EQ(text("Canvas/Settings/Box/Sound/Label"), "Sound: on");
        EXPECT_EQ(text("Canvas/Settings/Box/Haptics/Label"), "Haptics: on");
        EXPECT_FALSE(mixer.muted());

        ASSERT_EQ(run.runLine("click Canvas/Settings/Box/Sound"), "");
        ASSERT_EQ(run.runLine("click Canvas/Settings/Box/Haptics"), "");
        EXPECT_EQ(text("Canvas/Settings/Box/Sound/Label"), "Sound: off");
        EXPECT_EQ(text("Canvas/Settings/Box/Haptics/Label"), "Haptics: off");
        EXPECT_TRUE(mixer.muted());
        EXPECT_FALSE(VibrationManager::Instance().isVibrate);
        ASSERT_EQ(run.runLine("click Canvas/Settings/Box/CloseButton"), "");
        EXPECT_FALSE(e.findPath(kPanel)->activeSelf());
        // The keys store "off", so 1 goes with the label "Sound: off".
        EXPECT_EQ(e.settings().getInt(comfort::kSoundOffKey), 1);
        EXPECT_EQ(e.settings().getInt(comfort::kHapticsOffKey), 1);
    }
    {
        // Restart: the stored switches hold before any scene, also on the device opened later.
        qb::Engine e{options()};
        EXPECT_FALSE(VibrationManager::Instance().isVibrate);
        e.setAudio(std::make_unique<qb::Mixer>());
        EXPECT_TRUE(e.audio().mixer()->muted());
        ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
        qb::ScriptRunner run{e};
        ASSERT_EQ(run.runLine("frames 1"), "");
        ASSERT_EQ(run.runLine("click Canvas/SettingsButton"), "");
        EXPECT_EQ(e.findPath("Canvas/Settings/Box/Sound/Label")->getComponent<qb::Text>()->text.get(), "Sound: off");
        ASSERT_EQ(run.runLine("click Canvas/Settings/Box/Sound"), "");
        ASSERT_EQ(run.runLine("click Canvas/Settings/Box/Haptics"), "");
        EXPECT_FALSE(e.audio().mixer()->muted());
        EXPECT_TRUE(VibrationManager::Instance().isVibrate);
        // Turning haptics back on answers with one tick.
        ASSERT_EQ(e.recordingHaptics()->requests().size(), 1u);
        EXPECT_EQ(e.recordingHaptics()->requests()[0].describe(), "preset light");
    }
    {
        // A third start shows that switching back on is stored too, not just switching off.
        qb::Engine e{options()};
        e.setAudio(std::make_unique<qb::Mixer>());
        EXPECT_FALSE(e.audio().mixer()->muted());
        EXPECT_TRUE(VibrationManager::Instance().isVibrate);
    }
}

TEST_F(Comfort, HapticsOffInOneRunSilencesTheToysOfTheNext) {
    // The counter lives in the stored settings, so it goes from 1 to 2 across the two toy runs.
    // That proves the second press was counted, and that the missing haptics are not just a missed
    // tap.
    auto presses = [&](const nlohmann::json& d) { return d["settings"]["counter"].get<int>(); };
    const std::string press = "frames 1\ntap GameObject/Board/SideA/star\ndump " + (dir / "dump.json").string() + "\n";
    nlohmann::json d = dumpOf("ShapeBoard", press);
    EXPECT_EQ(presses(d), 1);
    EXPECT_FALSE(d["haptics"].empty());

    // The returned dump is not needed; this run is made for the switch it leaves in the data
    // folder.
    dumpOf("QuibbetMainMenu", "frames 1\nclick Canvas/SettingsButton\nclick Canvas/Settings/Box/Haptics\n");
    d = dumpOf("ShapeBoard", press);
    EXPECT_EQ(presses(d), 2) << "the toy plays on";
    EXPECT_TRUE(d["haptics"].empty()) << d["haptics"].dump();
}

// What the player hears of one press on the shape board: the peak of the mixed samples over
// the pop's length. The engine opens its mixer after it is made, as a window does, and keeps
// it for the rest of the run.
float pressPeak(qb::Engine& e) {
    // A second call in the same run finds the mixer already there, so a mute or volume set through
    // the panel in between is tested on the device that was playing.
    if (!e.audio().mixer()) e.setAudio(std::make_unique<qb::Mixer>());
    EXPECT_TRUE(e.openScene("ShapeBoard").empty());
    qb::ScriptRunner run{e};
    EXPECT_EQ(run.runLine("frames 1"), "");
    // The device pulls samples all along; a tenth of a second of it before the press.
    std::vector<float> out(qb::AudioClip::kSampleRate / 2);
    // These samples are thrown away: mix overwrites the buffer from its start, so the next call
    // replaces them and the peak covers only what follows the tap.
    e.audio().mixer()->mix(out.data(), qb::AudioClip::kSampleRate / 10);
    EXPECT_EQ(run.runLine("tap GameObject/Board/SideA/star"), "");
    e.audio().mixer()->mix(out.data(), static_cast<int>(out.size()));
    float peak = 0.0f;
    // Samples swing below zero as well, so the peak is taken on absolute values.
    for (float s : out) peak = std::max(peak, std::fabs(s));
    return peak;
}

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this helper, and the
// calling test carries on.
void clickInSettings(qb::Engine& e, const std::vector<std::string>& buttons) {
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    qb::ScriptRunner run{e};
    ASSERT_EQ(run.runLine("frames 1"), "");
    ASSERT_EQ(run.runLine("click Canvas/SettingsButton"), "");
    for (const auto& b : buttons) ASSERT_EQ(run.runLine("click Canvas/Settings/Box/" + b), "") << b;
}

TEST_F(Comfort, SoundOffSilencesThePressesOfThisRunAndTheNextAndTheVolumeScalesThem) {
    float full = 0.0f;
    {
        qb::Engine e{options()};
        full = pressPeak(e);
        // Without a clearly audible reference, the later comparisons with zero and with half of it
        // would prove nothing.
        EXPECT_GT(full, 0.1f) << "a press is heard";
        clickInSettings(e, {"Sound"});
        EXPECT_EQ(pressPeak(e), 0.0f) << "sound off, same run";
    }
    {
        qb::Engine e{options()};
        EXPECT_EQ(pressPeak(e), 0.0f) << "sound off, after a restart";
        // The first click turns sound back on, since the block before left it off. Five steps down
        // then take the level from 100 to 50, ten at a time.
        clickInSettings(e, {"Sound", "VolumeDown", "VolumeDown", "VolumeDown", "VolumeDown", "VolumeDown"});
        EXPECT_EQ(e.findPath("Canvas/Settings/Box/Volume/Label")->getComponent<qb::Text>()->text.get(), "50%");
        EXPECT_FLOAT_EQ(e.findPath("Canvas/Settings/Box/Volume/Bar")->getComponent<qb::Image>()->fillAmount.get(), 0.5f);
    }
    {
        qb::Engine e{options()};
        EXPECT_EQ(e.settings().getInt(comfort::kVolumeKey), 50);
        EXPECT_NEAR(pressPeak(e), full * 0.5f, full * 1e-4f) << "half the volume, half the peak";
        // Seven steps from 50 would reach 120; the fifth arrives at 100 and the last two must
        // change nothing.
        clickInSettings(e, {"VolumeUp", "VolumeUp", "VolumeUp", "VolumeUp", "VolumeUp", "VolumeUp", "VolumeUp"});
        EXPECT_EQ(e.settings().getInt(comfort::kVolumeKey), 100) << "the level stops at full";
    }
    {
        // Each press varies a little; the first of a run with the same seed is the same press.
        qb::Engine e{options()};
        // This matches the first block only because the block before left sound on and the level
        // back at 100.
        EXPECT_NEAR(pressPeak(e), full, full * 1e-4f);
    }
}

TEST_F(Comfort, AStoredVolumeOutsideTheRangeIsTakenAsTheNearestEnd) {
    // Only the first entry names std::pair; it fixes the element type for the others. The 37 lies
    // between the panel's steps of ten and must come through unrounded, as 0.37.
    for (auto [stored, heard] : {std::pair{-40, 0.0f}, {250, 1.0f}, {37, 0.37f}}) {
        qb::Engine e{options()};
        // Written straight to the settings, past the panel's own limits, and before setAudio,
        // because the new mixer gets its volume from the stored value when it is handed over.
        e.settings().setInt(comfort::kVolumeKey, stored);
        e.setAudio(std::make_unique<qb::Mixer>());
        EXPECT_FLOAT_EQ(e.audio().mixer()->volume(), heard) << stored;
    }
}

TEST(ComfortMixer, TheVolumeScalesThePeakAndIsKeptWithinZeroAndOne) {
    auto clip = std::make_shared<qb::AudioClip>();
    // A constant level makes the peak a direct reading of the gain. The clip is longer than the
    // 1000 samples mixed below, so its end plays no part.
    clip->samples.assign(2000, 0.4f);
    // Each call uses a new mixer with the volume set before anything is mixed. The level must then
    // hold from the first sample: a glide down from full would show up as a peak above zero for
    // volume 0.
    auto peak = [&](float volume) {
        qb::Mixer m;
        m.setVolume(volume);
        m.play(clip, 1.0f, 1.0f, false);
        std::vector<float> out(1000);
        m.mix(out.data(), 1000);
        return *std::max_element(out.begin(), out.end());
    };
    const float full = peak(1.0f);
    ASSERT_GT(full, 0.3f);
    // NaN fails every comparison, so a plain clamp does not settle it; here it is expected to
    // count as full volume.
    for (auto [volume, scale] : {std::pair{0.25f, 0.25f}, {0.5f, 0.5f}, {0.0f, 0.0f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {NAN, 1.0f}})
        EXPECT_FLOAT_EQ(peak(volume), full * scale) << volume;

    // A change while sounding glides over a few milliseconds instead of jumping.
    qb::Mixer m;
    m.play(clip, 1.0f, 1.0f, true);
    std::vector<float> out(400);
    // The voice has to be sounding at full volume before the change, or there would be nothing to
    // glide from.
    m.mix(out.data(), 400);
    m.setVolume(0.0f);
    m.mix(out.data(), 400);
    EXPECT_GT(out[0], 0.9f * full);
    // A jump would put the whole drop between two samples. At under 2% a sample, an even glide
    // needs more than 50 samples, and it must have reached exact zero by the last of the 400.
    EXPECT_LT(out[0] - out[1], 0.02f * full);
    EXPECT_EQ(out[399], 0.0f);
}

TEST(ComfortMixer, AMutedMixerIsSilentAndItsVoicesRunOn) {
    qb::Mixer m;
    auto clip = std::make_shared<qb::AudioClip>();
    clip->samples.assign(1000, 0.4f);
    ASSERT_GT(m.play(clip, 1.0f, 1.0f, false), 0);
    m.setMuted(true);
    // Filled with ones, so the zeros checked below must have been written by the mixer.
    std::vector<float> out(600, 1.0f);
    // Muted mixing still uses up 600 of the clip's 1000 samples. After unmuting, 400 remain:
    // out[0] still sounds and out[500] is past the end. Had the voice paused while muted, out[500]
    // would still be sounding.
    m.mix(out.data(), 600);
    for (float s : out) ASSERT_EQ(s, 0.0f);
    m.setMuted(false);
    m.mix(out.data(), 600);
    EXPECT_GT(out[0], 0.0f) << "the voice went on where it was";
    EXPECT_EQ(out[500], 0.0f) << "and ended on time";
    EXPECT_EQ(m.activeVoices(), 0);
}

}  // namespace
