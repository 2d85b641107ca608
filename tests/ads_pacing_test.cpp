// Interstitial pacing of the window's offline mediation, on a clock the test drives: every
// request is recorded, only the paced-in ones come on screen.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "platform/services/RecordingAds.h"

namespace fs = std::filesystem;

namespace {

// Drives the placeholder ads with chosen amounts of play time and checks which interstitials open
// and which are held back. The pacing tests feed time through tick, ask for an ad and read the
// outcome off the last recorded request, because a held-back request is recorded too. An opened
// interstitial has to be closed before play time goes on. The later tests take the pacing from
// content: one from the engine's own file through a real loading screen, one from broken files
// written to a temporary folder.
qb::EngineOptions headless() { return qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}; }

// One interstitial request after `after` seconds of play; whether it should show.
struct Step {
    // Counted from the step before, not from the start: in the first case 1.25, 58.0 and 0.75 add
    // up to the 60 quiet seconds.
    double after;
    bool shown;
};

TEST(AdPacing, TheCapQuietStartAndNoTwoInARowDecideWhatShows) {
    // 120 s between two shown ads, 60 s of quiet at the start, and at most 1 shown request in a
    // row.
    const qb::AdPacing window{120.0f, 60.0f, 1};
    struct Case {
        const char* what;
        qb::AdPacing pacing;
        std::vector<Step> steps;
    } cases[] = {
        {"none in the first minute, then one", window, {{1.25, false}, {58.0, false}, {0.75, true}}},
        {"the cap counts from the one shown",
         window, {{60, true}, {10, false}, {100, false}, {9.9, false}, {0.2, true}}},
        {"never two requests in a row, even long apart", window, {{200, true}, {500, false}, {1, true}}},
        {"two in a row allowed when the content says so", {0, 0, 2}, {{0, true}, {0, true}, {0, false}, {0, true}}},
        {"zeros pace nothing", {}, {{0, true}, {0, true}, {0, true}}},
    };
    for (const Case& c : cases) {
        // A new engine and mediation for each case, so play time and the in-a-row count start from
        // nothing.
        qb::Engine e{headless()};
        qb::PlaceholderAds ads(e, /*pauseGame=*/false, c.pacing);
        int closes = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // A minute of play in frames of 1/60 s, the way the engine ticks the mediation.
            for (double t = 0; t + 1e-9 < c.steps[i].after; t += 1.0 / 60) ads.tick(static_cast<float>(std::min(1.0 / 60, c.steps[i].after - t)));
            // The callback has to run for a paced request as well, or a game waiting for the close
            // would never go on.
            ads.showInterstitial(qb::AdNetwork::Orvale, [&] { ++closes; });
            const qb::AdRequest& r = ads.requests().back();
            EXPECT_EQ(r.op, "interstitial");
            EXPECT_EQ(r.outcome, c.steps[i].shown ? "open" : "paced") << c.what << ", request " << i << " " << r.detail;
            // If these 30 s counted as play, the second case would reach 10 + 100 + 30 = 140 s at
            // its third request and show an ad that must be paced.
            if (c.steps[i].shown) {
                // Time with the ad on screen is not play.
                ads.tick(30.0f);
                EXPECT_EQ(ads.closeInterstitial(), "");
            }
        }
        EXPECT_EQ(static_cast<std::size_t>(closes), c.steps.size()) << c.what << ": every close callback runs once";
    }
}

TEST(AdPacing, RewardedVideosAreNeverPacedAndDoNotCount) {
    qb::Engine e{headless()};
    qb::PlaceholderAds ads(e, false, qb::AdPacing{120.0f, 60.0f, 1});
    ads.showRewardedVideo(qb::AdNetwork::Orvale, {});
    EXPECT_EQ(ads.requests().back().outcome, "pending");
    EXPECT_EQ(ads.endRewarded(true), "");
    // Just enough for the quiet start but short of the 120 s gap, so the interstitial opens only
    // if the video started no gap and used up no turn in the row.
    ads.tick(60.0f);
    ads.showInterstitial(qb::AdNetwork::Any, {});
    EXPECT_EQ(ads.requests().back().outcome, "open");
}

TEST(AdPacing, TheWindowIsPacedByTheContentFileAndTheLoadingGoesOn) {
    qb::EngineOptions o = headless();
    // The interactive engine is the one expected to carry the placeholder ads, which the cast
    // below relies on.
    o.interactive = true;
    qb::Engine e{o};
    auto* ads = dynamic_cast<qb::PlaceholderAds*>(&e.ads());
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->pacing().secondsBetween, 120.0f);
    EXPECT_EQ(ads->pacing().quietSecondsAtStart, 60.0f);
    EXPECT_EQ(ads->pacing().inARow, 1);
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    qb::ScriptRunner run{e};
    ASSERT_EQ(run.runLine("frames 1"), "");
    ASSERT_EQ(run.runLine("click Canvas/Toys/ShapeBoard"), "");
    ASSERT_EQ(run.runLine("frames 200"), "");
    // The loading screen asked (the request is kept) and went on with nothing on screen.
    EXPECT_EQ(e.activeSceneName(), "ShapeBoard");
    EXPECT_FALSE(e.paused);
    int paced = 0;
    for (auto& r : ads->requests()) paced += r.op == "interstitial" && r.outcome == "paced";
    EXPECT_EQ(paced, 1);
}

TEST(AdPacing, ABrokenPacingFileSaysWhatAndWhere) {
    const fs::path dir = fs::temp_directory_path() / ("quibbet-pacing-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "ads.json").string();
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{", "not valid JSON"},
        {"{}", "/interstitial: missing (an object of secondsBetween, quietSecondsAtStart, inARow)"},
        {R"({"interstitial": {"secondsBetween": 120, "quietSecondsAtStart": 60}})", "/interstitial/inARow: missing"},
        {R"({"interstitial": {"secondsBetween": -1, "quietSecondsAtStart": 60, "inARow": 1}})",
         "/interstitial/secondsBetween: must be a number, 0 or more"},
        {R"({"interstitial": {"secondsBetween": 1, "quietSecondsAtStart": 60, "inARow": 1.5}})",
         "/interstitial/inARow: must be a whole number"},
    };
    for (const Case& c : cases) {
        // The temporary stream truncates the file and closes at the end of this statement, so load
        // reads just this case's text.
        std::ofstream(path) << c.text;
        // Three different values, so a failed load that overwrote inARow would show.
        qb::AdPacing p{1, 2, 3};
        const std::string why = qb::AdPacing::load(path, p);
        EXPECT_EQ(why, path + ": " + c.error) << c.text;
        EXPECT_EQ(p.inARow, 3) << "left as it was";
    }
    fs::remove_all(dir);
}

}  // namespace
