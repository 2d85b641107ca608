// Stored choices: what a customizer was set to comes back when its scene opens again, also
// after a restart, replayed without haptics or sound; bad stored entries are skipped.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/ComfortSettings.h"
#include "shell/VibrationManager.h"
#include "customization/StoredChoices.h"
#include "platform/app/Headless.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"

namespace fs = std::filesystem;

// A customizer reduced to the restore: two operations that both paint one board (so their
// order shows), each with a sound and a haptic tick.
class ChoiceProbe : public qb::Component {
public:
    qb::Ref<qb::MeshRenderer> board;
    std::vector<qb::MaterialPtr> paints;
    // Counts replayed and new choices alike, since both pass through apply(). It shows that a
    // replay ran even when the board ends up with the colour it already had.
    int calls = 0;

    void Start() override {
        // The largest index both operations accept, passed to replay() as the upper bound. With
        // the three paints of the fixture it is 2, so a stored paint=7 is left out.
        const int last = static_cast<int>(paints.size()) - 1;
        // The replay calls the same methods a script calls, so it also runs through the sound, the
        // haptic tick and record() in apply(). The tests check that none of these shows during a
        // restore.
        choices_.replay({{"paint", 0, last, [this](int k) { paint(k); }},
                         {"shade", 0, last, [this](int k) { shade(k); }}});
    }
    void paint(int k) { apply(k, "paint", k); }
    // The reverse order of the list.
    void shade(int k) { apply(static_cast<int>(paints.size()) - 1 - k, "shade", k); }

private:
    // Takes the index into paints and the operation's own argument separately, because they differ
    // for shade: with red, green, blue, shade 0 paints index 2 (blue) and shade 2 paints index 0
    // (red). The argument k is what gets stored, so a replay has to go through the same operation
    // again.
    void apply(int paintIndex, const char* op, int k) {
        // at() throws on an index outside the list, before anything is played, counted or
        // recorded.
        board->setMaterial(paints.at(static_cast<std::size_t>(paintIndex)));
        board->gameObject().getComponent<qb::AudioSource>()->play();
        VibrationManager::Instance().SoftVibration();
        ++calls;
        choices_.record(op, k);
    }
    StoredChoices choices_{*this};
};

QB_REGISTER(ChoiceProbe) {
    t.field("board", &ChoiceProbe::board).field("paints", &ChoiceProbe::paints);
    t.op("paint", &ChoiceProbe::paint).op("shade", &ChoiceProbe::shade);
}

namespace {

const std::string kContent = std::string(QUIBBET_TEST_DIR) + "/fixtures/choices";
// The middle part changes with the scene: the twin scene's choices are under
// choices/ProbeTwin/ChoiceProbe.
const std::string kKey = "choices/Probe/ChoiceProbe";

class Session {
public:
    // `remember`: the player's "Remember board looks" switch, turned on before the scene opens
    // (it is off on a fresh install).
    explicit Session(const std::string& dataDir, const std::string& scene = "Probe", bool remember = true)
        : e{[&] {
              qb::EngineOptions o;
              o.contentDir = kContent;
              o.dataDir = dataDir;
              o.memorySettings = dataDir.empty();
              return o;
          }()} {
        if (remember) comfort::setRememberLooks(e, true);
        auto errs = e.openScene(scene);
        if (!errs.empty()) throw std::runtime_error(errs.front());
        line("frames 1");
    }
    void line(const std::string& l) {
        const std::string err = run.runLine(l);
        if (!err.empty()) throw std::runtime_error(l + ": " + err);
    }
    std::string paint() { return e.findPath("Board")->getComponent<qb::MeshRenderer>()->material()->name; }
    int sounds() { return e.findPath("Board")->getComponent<qb::AudioSource>()->startCount(); }
    std::size_t haptics() { return e.recordingHaptics()->requests().size(); }
    int calls() { return e.findPath("Probe")->getComponent<ChoiceProbe>()->calls; }

    qb::Engine e;
    qb::ScriptRunner run{e};
};

class StoredChoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() / ("quibbet-choices-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(StoredChoicesTest, ALookComesBackAfterARestartInTheOrderItWasChosenAndSilently) {
    {
        Session s(dir.string());
        s.line("call Probe ChoiceProbe paint 1");
        s.line("call Probe ChoiceProbe shade 0");  // blue
        s.line("call Probe ChoiceProbe paint 0");  // red again: the last paint comes after the shade
        EXPECT_EQ(s.paint(), "red");
        // Each operation has one entry, and choosing it again moves the entry to the end: paint=1,
        // then paint=1;shade=0, then shade=0;paint=0.
        EXPECT_EQ(s.e.settings().getString(kKey), "shade=0;paint=0");
        EXPECT_EQ(s.haptics(), 3u);
        EXPECT_EQ(s.e.settings().getInt("counter"), 0) << "choices never touch the coins";
        s.line("call Probe ChoiceProbe shade 1");  // green
    }
    {
        Session s(dir.string());
        // The stored text is now paint=0;shade=1. Replayed in that order, paint 0 gives red and
        // shade 1 gives index 3 - 1 - 1 = 1, green; the opposite order would end on red.
        EXPECT_EQ(s.paint(), "green");
        EXPECT_EQ(s.calls(), 2) << "paint 0, then shade 1";
        EXPECT_EQ(s.haptics(), 0u) << "the replay is felt by nobody";
        EXPECT_EQ(s.sounds(), 0) << "and heard by nobody";
        EXPECT_EQ(s.e.settings().getString(kKey), "paint=0;shade=1") << "the replay rewrites nothing";
        // Once restored, a choice is felt and heard again.
        s.line("call Probe ChoiceProbe paint 2");
        EXPECT_EQ(s.paint(), "blue");
        EXPECT_EQ(s.haptics(), 1u);
        EXPECT_EQ(s.sounds(), 1);
    }
}

TEST_F(StoredChoicesTest, AFreshInstallShowsTheAuthoredLookAndStoresNothingUntilAChoice) {
    Session s(dir.string());
    EXPECT_EQ(s.paint(), "red");
    EXPECT_EQ(s.calls(), 0);
    // rfind with position 0 looks only at the start of the key, so this fails for a key that
    // begins with choices/.
    for (const auto& v : s.e.settings().all()) EXPECT_NE(v.key.rfind("choices/", 0), 0u) << v.key;
}

TEST_F(StoredChoicesTest, WithTheSwitchOffNothingIsKeptOrReplayedAndTurningItOffForgets) {
    {
        Session s(dir.string(), "Probe", false);
        s.line(std::string("set ") + kKey + " string paint=2");  // left by an earlier version
        s.e.openScene("Probe");
        s.line("frames 1");
        EXPECT_EQ(s.paint(), "red") << "a reopened board looks as authored";
        EXPECT_EQ(s.calls(), 0);
        s.line("call Probe ChoiceProbe paint 1");
        EXPECT_EQ(s.paint(), "green");
        EXPECT_EQ(s.e.settings().getString(kKey), "paint=2") << "the choice is not recorded";
        s.e.openScene("Probe");
        s.line("frames 1");
        EXPECT_EQ(s.paint(), "red") << "and is lost when the scene is left";
    }
    {
        Session s(dir.string());  // turns the switch on: the choices of the earlier version come back
        EXPECT_EQ(s.paint(), "blue");
        s.line("call Probe ChoiceProbe paint 1");
        comfort::setRememberLooks(s.e, false);
        for (const auto& v : s.e.settings().all()) EXPECT_NE(v.key.rfind("choices/", 0), 0u) << v.key;
        comfort::setRememberLooks(s.e, true);
        s.e.openScene("Probe");
        s.line("frames 1");
        EXPECT_EQ(s.paint(), "red") << "turned on again, it starts from the authored look";
    }
}

TEST_F(StoredChoicesTest, EachSceneKeepsItsOwnChoices) {
    Session probe("");
    probe.line("call Probe ChoiceProbe paint 2");
    probe.line("call Probe ChoiceProbe paint 2");  // the same choice again writes once
    EXPECT_EQ(probe.e.settings().getString(kKey), "paint=2");
    probe.line("set choices/ProbeTwin/ChoiceProbe string paint=1");
    probe.e.openScene("ProbeTwin");
    probe.line("frames 1");
    EXPECT_EQ(probe.paint(), "green");
    probe.e.openScene("Probe");
    probe.line("frames 1");
    EXPECT_EQ(probe.paint(), "blue");
}

TEST_F(StoredChoicesTest, EntriesThatCannotBeReplayedAreSkippedAndTheRestApplies) {
    // This switch belongs to no session, so it has to be set back at the end of the test.
    qb::setDiagQuiet(true);
    struct Case {
        const char* stored;
        const char* paint;
        int calls;
    };
    // In the fourth case shade=2 paints index 0, the authored red, so only the call count tells
    // that the one readable entry was applied.
    const Case cases[] = {
        {"paint=7", "red", 0},                        // beyond the list: content changed
        {"paint=-1", "red", 0},
        {"bogus=1;shade=1", "green", 1},              // an operation that is gone
        {"paint=x;shade=;=2;;shade=2", "red", 1},     // unreadable entries
        {"garbage", "red", 0},
        {"paint=2147483648;shade=0", "blue", 1},      // out of int range
    };
    for (const Case& c : cases) {
        // The scene first opens with nothing stored. The bad text is set afterwards and the scene
        // opened again, so that a new Start() reads it.
        Session s("");
        s.line(std::string("set ") + kKey + " string " + c.stored);
        s.e.openScene("Probe");
        s.line("frames 1");
        EXPECT_EQ(s.paint(), c.paint) << c.stored;
        EXPECT_EQ(s.calls(), c.calls) << c.stored;
        // A choice after a bad store still records cleanly.
        s.line("call Probe ChoiceProbe paint 1");
        EXPECT_EQ(s.paint(), "green") << c.stored;
    }
    qb::setDiagQuiet(false);
}

}  // namespace
