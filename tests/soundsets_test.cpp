// How presses sound: each pop varies a little in pitch and level, reproducibly for a seed and
// within its bounds; the settings panel's sound sets voice every pop anew, the ones that cost
// coins bought through a coin lock, and the choice and the purchase hold across a restart.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/ComfortSettings.h"
#include "platform/app/Headless.h"
#include "platform/audio/Mixer.h"
#include "platform/content/Synth.h"
#include "quibbet/Ui.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

const char* kSides[] = {"star", "circle", "cube", "oval", "triangle"};

// --- variation ------------------------------------------------------------------------------

// Presses every dimple of the shape board's first side (the last one flips it with a whoosh)
// and returns the sound entries of the dump of the run.
nlohmann::json soundsOfARun(std::uint64_t seed) {
    qbtest::TempDir dir("quibbet-vary");
    std::string script = "frames 1\n";
    for (const char* s : kSides) script += std::string("tap GameObject/Board/SideA/") + s + "\nframes 3\n";
    script += "seconds 2\n";
    std::ofstream(dir.path() / "play.txt") << script;
    const auto run = qbtest::runQuibbet("--headless --scene ShapeBoard --seed " + std::to_string(seed) + " --data-dir " +
                                        dir.path().string() + " --script " + (dir.path() / "play.txt").string() +
                                        " --dump " + (dir.path() / "dump.json").string());
    EXPECT_EQ(run.code, 0) << run.output;
    std::ifstream in(dir.path() / "dump.json");
    nlohmann::json out = nlohmann::json::object();
    const nlohmann::json dump = nlohmann::json::parse(in);
    for (const auto& [path, o] : dump["objects"].items())
        if (o.contains("sound") && o["sound"]["starts"].get<int>() > 0) out[path] = o["sound"];
    return out;
}

TEST(PopVariation, EachPopVariesWithinItsBoundsTheSameWayForTheSameSeed) {
    const nlohmann::json a = soundsOfARun(7), again = soundsOfARun(7), other = soundsOfARun(8);
    ASSERT_GE(a.size(), 2u) << a.dump();
    EXPECT_EQ(a, again) << "the same seed sounds the same";
    EXPECT_NE(a, other) << "another seed sounds otherwise";
    std::vector<double> pitches;
    for (const auto& [path, s] : a.items()) {
        ASSERT_TRUE(s.contains("pitch") && s.contains("volume") && s.contains("clip")) << path << ": " << s.dump();
        const double pitch = s["pitch"], volume = s["volume"];
        if (s["clip"].get<std::string>().rfind("pop", 0) == 0) {
            // The content plays these at pitch 1 and volume 1.
            EXPECT_GE(pitch, 1.0 - qb::kPressVariation - 1e-4) << path;
            EXPECT_LE(pitch, 1.0 + qb::kPressVariation + 1e-4) << path;
            EXPECT_GE(volume, 1.0 - 2 * qb::kPressVariation - 1e-4) << path;
            EXPECT_LE(volume, 1.0) << path;
            pitches.push_back(pitch);
        }
    }
    ASSERT_GE(pitches.size(), 2u) << a.dump();
    EXPECT_NE(*std::min_element(pitches.begin(), pitches.end()), *std::max_element(pitches.begin(), pitches.end()))
        << "no two pops alike";
}

TEST(PopVariation, OnlyPressSoundsVaryByDefaultAndASourceCanHoldItsOwn) {
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    std::vector<std::shared_ptr<qb::AudioSource>> kept;
    auto source = [&](const char* synth, float variation) {
        auto s = std::make_shared<qb::AudioSource>();
        std::string err;
        s->clip = e.content().clip(nlohmann::json{{"synth", synth}}, err);
        s->variation = variation;
        kept.push_back(s);
        return s.get();
    };
    struct Case {
        qb::AudioSource* s;
        bool varies;
    };
    const Case cases[] = {{source("pop", -1), true}, {source("click", -1), true}, {source("whoosh", -1), false},
                          {source("pop", 0), false}, {source("whoosh", 0.1f), true}};
    for (const Case& c : cases) {
        bool varied = false;
        for (int i = 0; i < 8; ++i) {
            c.s->play();
            varied = varied || c.s->lastPlayed().pitch != 1.0f || c.s->lastPlayed().volume != 1.0f;
        }
        EXPECT_EQ(varied, c.varies) << c.s->clip->name << " " << c.s->variation;
    }
}

// --- the sets' sounds -----------------------------------------------------------------------

// The energy-weighted mean frequency, from how fast the samples change against how loud they
// are (for a sine of f Hz the ratio is 2 pi f / rate).
double brightnessHz(const std::vector<float>& s) {
    double e = 0, d = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        e += double(s[i]) * s[i];
        d += double(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
    }
    return std::sqrt(d / e) * qb::AudioClip::kSampleRate / (2 * 3.14159265358979);
}

TEST(SoundSets, EachSetVoicesEveryShapesPopAsItsOwnSound) {
    for (qb::DimpleShape shape : {qb::DimpleShape::Oval, qb::DimpleShape::Circle, qb::DimpleShape::Star}) {
        const qb::PopParams p = qb::popParamsForShape(shape);
        auto pop = std::make_shared<qb::AudioClip>(qb::synthPop(p));
        pop->pop = std::make_shared<const qb::PopParams>(p);
        const auto bubble = qb::voicedIn(pop, qb::SoundSet::BubbleWrap);
        const auto wood = qb::voicedIn(pop, qb::SoundSet::Wood);
        const std::string what = qb::dimpleShapeName(shape);
        EXPECT_EQ(qb::voicedIn(pop, qb::SoundSet::Silicone), pop) << what;
        EXPECT_EQ(qb::voicedIn(pop, qb::SoundSet::Wood), wood) << what << ": made once";
        EXPECT_EQ(qb::synthWoodClick(p).samples, wood->samples) << what << ": the same every time";
        for (const auto& c : {pop, bubble, wood}) {
            float peak = 0;
            for (float v : c->samples) peak = std::max(peak, std::fabs(v));
            EXPECT_NEAR(peak, p.level, 1e-4) << what << " " << c->name;
            EXPECT_GT(c->samples.size(), 48u * 5) << what << " " << c->name << ": long enough to hear";
        }
        // A bubble bursting is brighter than a silicone pop; a wooden click is shorter and dry.
        EXPECT_GT(brightnessHz(bubble->samples), 1.5 * brightnessHz(pop->samples)) << what;
        EXPECT_GT(brightnessHz(wood->samples), brightnessHz(pop->samples)) << what << ": a knock, not a bloop";
        EXPECT_LT(wood->samples.size(), pop->samples.size()) << what;
        EXPECT_NE(bubble->samples.size(), wood->samples.size()) << what;
        // A clip that is not a pop is the same in every set.
        auto whoosh = std::make_shared<qb::AudioClip>(qb::synthWhoosh({}));
        EXPECT_EQ(qb::voicedIn(whoosh, qb::SoundSet::Wood), whoosh);
    }
}

// --- choosing and buying --------------------------------------------------------------------

class Sets : public ::testing::Test {
protected:
    qbtest::TempDir dir{"quibbet-sets"};
    std::unique_ptr<qb::Engine> e;
    std::unique_ptr<qb::ScriptRunner> run;

    void start(const std::string& scene) {
        run.reset();
        e.reset();
        e = std::make_unique<qb::Engine>(qb::EngineOptions{QUIBBET_CONTENT_DIR, dir.path().string(), false});
        e->setAudio(std::make_unique<qb::Mixer>());
        open(scene);
    }
    void open(const std::string& scene) {
        ASSERT_TRUE(e->openScene(scene).empty());
        run = std::make_unique<qb::ScriptRunner>(*e);
        line("frames 1");
    }
    void line(const std::string& l) { ASSERT_EQ(run->runLine(l), "") << l; }
    bool active(const std::string& p) { return e->findPath(p)->activeInHierarchy(); }
    std::string text(const std::string& p) { return e->findPath(p)->getComponent<qb::Text>()->text.get(); }
    std::string stored() { return e->settings().getString(comfort::kSoundSetKey); }
    int coins() { return e->settings().getInt("counter"); }
    // The mixed samples of the next half second.
    std::vector<float> heard() {
        std::vector<float> out(qb::AudioClip::kSampleRate / 2);
        e->audio().mixer()->mix(out.data(), static_cast<int>(out.size()));
        return out;
    }
    static float peak(const std::vector<float>& s) {
        float p = 0;
        for (float v : s) p = std::max(p, std::fabs(v));
        return p;
    }
    std::string previewed() {
        const auto& last = e->findPath("Comfort/Preview")->getComponent<qb::AudioSource>()->lastPlayed();
        return last.clip ? last.clip->name : "";
    }
};

const std::string kSets = "Canvas/Settings/Box/Sets/";

TEST_F(Sets, ALockedSetShowsItsPriceAndIsBoughtWithCoinsOnlyWhenThereAreEnough) {
    start("QuibbetMainMenu");
    line("click Canvas/SettingsButton");
    EXPECT_EQ(text(kSets + "BubbleWrap/SoundSetBubbleWrap/Tag/Price"), "40");
    EXPECT_EQ(text(kSets + "Wood/SoundSetWood/Tag/Price"), "80");

    // Too few coins: the not-enough panel, nothing spent, the set not chosen.
    line("set counter int 79");
    line("click " + kSets + "Wood");
    EXPECT_TRUE(active("Canvas/NotEnoughCoins"));
    EXPECT_EQ(text("Canvas/NotEnoughCoins/Box/Body"), "It costs 80 coins: 1 more to go.");
    EXPECT_EQ(coins(), 79);
    EXPECT_TRUE(active(kSets + "Wood/SoundSetWood"));
    EXPECT_EQ(e->soundSet(), qb::SoundSet::Silicone);
    EXPECT_EQ(previewed(), "");
    EXPECT_EQ(peak(heard()), 0.0f) << "nothing was played";
    line("click Canvas/NotEnoughCoins/Box/CloseButton");

    // Enough: paid, unlocked, chosen at once and heard in its voice.
    line("set counter int 85");
    line("click " + kSets + "Wood");
    EXPECT_FALSE(active("Canvas/NotEnoughCoins"));
    EXPECT_EQ(coins(), 5);
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "5");
    EXPECT_FALSE(active(kSets + "Wood/SoundSetWood"));
    EXPECT_TRUE(active(kSets + "Wood/Owned"));
    EXPECT_EQ(stored(), "wood");
    EXPECT_EQ(e->soundSet(), qb::SoundSet::Wood);
    EXPECT_EQ(previewed(), "pop.circle@wood");
    const auto wood = heard();
    EXPECT_GT(peak(wood), 0.1f);

    // The free set and a bought one are chosen with a tap; a locked one is not, also when its
    // operation is called directly.
    line("click " + kSets + "Silicone");
    EXPECT_EQ(stored(), "silicone");
    EXPECT_EQ(previewed(), "pop.circle");
    EXPECT_NE(heard(), wood) << "another set sounds otherwise";
    line("call Comfort ComfortSettings ChooseSoundSet 1");
    EXPECT_EQ(stored(), "silicone");
    line("click " + kSets + "Wood");
    EXPECT_EQ(stored(), "wood");
    EXPECT_EQ(coins(), 5) << "a set is paid for once";
}

TEST_F(Sets, TheChosenSetAndThePurchaseHoldAfterARestartInEveryToy) {
    start("QuibbetMainMenu");
    line("set counter int 40");
    line("click Canvas/SettingsButton");
    line("click " + kSets + "BubbleWrap");
    ASSERT_EQ(stored(), "bubblewrap");

    start("QuibbetMainMenu");
    EXPECT_EQ(e->soundSet(), qb::SoundSet::BubbleWrap);
    line("click Canvas/SettingsButton");
    EXPECT_FALSE(active(kSets + "BubbleWrap/SoundSetBubbleWrap"));
    EXPECT_TRUE(e->findPath(kSets + "BubbleWrap/Owned")->activeSelf());
    EXPECT_TRUE(e->findPath(kSets + "Wood/SoundSetWood")->activeSelf()) << "the other stays locked";
    EXPECT_EQ(coins(), 0);

    open("ShapeBoard");
    heard();  // the menu's sounds, if any
    line("tap GameObject/Board/SideA/star");
    std::string played;
    for (const auto& c : e->liveComponents())
        if (auto* s = dynamic_cast<qb::AudioSource*>(c.get()); s && s->lastPlayed().clip) played = s->lastPlayed().clip->name;
    EXPECT_NE(played.find("@bubblewrap"), std::string::npos) << played;
    EXPECT_GT(peak(heard()), 0.1f);
}

TEST_F(Sets, AStoredSetThatIsNotKnownPlaysSilicone) {
    start("QuibbetMainMenu");
    line("set comfort/soundSet string marble");
    start("QuibbetMainMenu");
    EXPECT_EQ(e->soundSet(), qb::SoundSet::Silicone);
}

}  // namespace
