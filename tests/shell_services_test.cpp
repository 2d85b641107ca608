// The services under the shell: which links may open and how they are handed to the system,
// ending ads from a script, ads switched off, and the offline placeholders that pause a window.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shell/AdsHandler.h"
#include "platform/app/Headless.h"
#include "quibbet/Ui.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps two runs at the same time apart, and clearing first means a
// directory left by an earlier run with the same id starts empty. Calling this twice with the same
// word in one process gives the same path and wipes what the first call put there. Callers remove
// the directory themselves.
fs::path scratch(const std::string& what) {
    fs::path p = fs::temp_directory_path() / ("quibbet-shell-" + what + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

// --- links -------------------------------------------------------------------------------------

TEST(Links, OnlyHttpAndHttpsLinksWithAHostMayOpen) {
    struct Case {
        std::string url;
        bool ok;
    };
    // The accepted links show that the scheme is matched without regard to case. The refused ones
    // cover a missing host with and without a path, other schemes, a space, a control character,
    // the empty string and sheer length: the last link has 20 + 3000 = 3020 characters.
    const std::vector<Case> cases = {
        {"https://example.com/game", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x?y=1#z", true},
        {"https://", false},
        {"https:///path", false},
        {"ftp://example.com/file", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"market://details?id=x", false},
        {"https://example.com/a b", false},
        {"https://example.com/\n", false},
        {"", false},
        {"https://example.com/" + std::string(3000, 'a'), false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(qb::isOpenableLink(c.url, why), c.ok) << c.url;
        // A reason must be given exactly when the link is refused. The string is new for each
        // case, so a reason from the case before cannot satisfy this.
        EXPECT_EQ(why.empty(), c.ok) << c.url;
    }
}

// The link reaches the opener as one argument, exactly as written: no shell reads it.
TEST(Links, TheSystemOpenerGetsTheLinkAsItsOnlyArgument) {
    const fs::path dir = scratch("opener");
    const fs::path got = dir / "got";
    {
        std::ofstream s(dir / "xdg-open");
        // The fake opener writes its argument count and first argument under a temporary name and
        // then renames the file. The wait below looks only for the final name, so it cannot read a
        // half-written result.
        s << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" << got.string() << ".tmp\"\nmv \"" << got.string()
          << ".tmp\" \"" << got.string() << "\"\n";
    }
    // Without the execute permission the search through PATH would pass over this script.
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer getenv returned; an unset
    // PATH becomes the empty string, since a string cannot be built from null.
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);

    // A shell would treat the semicolon, ampersand, substitutions and quotes here as syntax.
    // ${IFS} takes the place of a space, which the link check refuses, so the text is an
    // acceptable link and still shows any shell that reads it.
    const std::string url = "https://example.com/a;touch${IFS}pwned&b=$(id)`id`'\"";
    qb::SystemLinks links;
    EXPECT_TRUE(links.open(url));
    EXPECT_FALSE(links.open("mailto:someone@example.com"));
    ::setenv("PATH", oldPath.c_str(), 1);

    // The opener is a process of its own and may finish after open has returned. This waits at
    // most 500 times 10 ms, about 5 seconds; if the file never comes, the comparison below fails
    // instead of the test hanging.
    for (int i = 0; i < 500 && !fs::exists(got); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(got);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "1|" + url);
    // A refused link is recorded too, with opened false, so two calls leave two records. The size
    // is asserted because the next lines index into them.
    ASSERT_EQ(links.records().size(), 2u);
    EXPECT_TRUE(links.records()[0].opened);
    EXPECT_FALSE(links.records()[1].opened);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    fs::remove_all(dir);
}

// --- ending ads from a script -----------------------------------------------------------------

TEST(AdsScript, AdCommandsEndTheAdOnScreenInOrder) {
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    qb::ScriptRunner run(e);
    // runLine returns an empty string on success and the message otherwise. An unknown word is
    // reported as such even while no ad is on screen.
    EXPECT_EQ(run.runLine("ad close"), "ad close: no ad is on screen");
    EXPECT_EQ(run.runLine("ad finish"), "ad finish: no ad is on screen");
    EXPECT_EQ(run.runLine("ad rewind"), "ad: expected close, finish or skip, not \"rewind\"");
    EXPECT_EQ(run.runLine("ad"), "usage: ad close | ad finish | ad skip");

    int closed = 0;
    std::vector<bool> results;
    // All three ads are requested before any is ended, so they wait their turn in request order:
    // the interstitial, then the Orvale video, then the one for any network.
    e.ads().showInterstitial(qb::AdNetwork::AdMob, [&] { ++closed; });
    e.ads().showRewardedVideo(qb::AdNetwork::Orvale, [&](bool r) { results.push_back(r); });
    e.ads().showRewardedVideo(qb::AdNetwork::Any, [&](bool r) { results.push_back(r); });
    // A command of the wrong kind is refused and leaves the ad where it is, which is why the close
    // that follows still finds the interstitial.
    EXPECT_EQ(run.runLine("ad finish"),
              "ad finish: the ad on screen is an interstitial (end it with close)");
    EXPECT_EQ(run.runLine("ad close"), "");
    EXPECT_EQ(run.runLine("ad close"),
              "ad close: the ad on screen is a rewarded video (end it with finish or skip)");
    EXPECT_EQ(run.runLine("ad skip"), "");
    EXPECT_EQ(run.runLine("ad finish"), "");
    EXPECT_EQ(closed, 1);
    // The skipped video reports false and the finished one true, each to its own callback.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));

    const auto dump = qb::dumpState(e);
    std::vector<std::string> outcomes;
    for (auto& r : dump["ads"]) outcomes.push_back(r["op"].get<std::string>() + " " + r["network"].get<std::string>() +
                                                   " " + r["outcome"].get<std::string>());
    EXPECT_EQ(outcomes, (std::vector<std::string>{"interstitial AdMob closed", "rewarded Orvale skipped",
                                                  "rewarded any finished"}));
}

TEST(AdsScript, WithAdsOffRequestsAreRecordedAndDoNothing) {
    qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
    o.ads = "none";
    qb::Engine e(o);
    qb::ScriptRunner run(e);
    ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
    run.frames(1);
    bool called = false;
    // With ads off the callback is not called at all, not even with false.
    e.ads().showRewardedVideo(qb::AdNetwork::AdMob, [&](bool) { called = true; });
    AdsHandler::timeStore = 0.0f;
    AdsHandler::Instance().ShowChartboost();
    EXPECT_NE(run.runLine("ad finish"), "");
    EXPECT_FALSE(called);
    for (auto& r : e.recordingAds()->requests()) EXPECT_EQ(r.outcome, "off") << r.op;
    // The handler found no banner on screen and no consent record, and asked again: still nothing.
    EXPECT_FALSE(e.recordingAds()->bannerOnScreen());
    // ShowChartboost asks whether an interstitial is available before requesting one. The answer
    // was no, so the question itself is the last record.
    EXPECT_EQ(e.recordingAds()->requests().back().op, "isInterstitialAvailable");
}

// --- the offline placeholders in a window --------------------------------------------------------

class Placeholders : public ::testing::Test {
protected:
    // Static because it supplies the initial value of the member e, before the fixture is fully
    // built.
    static qb::EngineOptions options() {
        qb::EngineOptions o{QUIBBET_CONTENT_DIR, "", true};
        o.interactive = true;  // a player at the screen: ads pause the game
        return o;
    }
    // The cast below is unchecked and holds only while these options give the engine a
    // PlaceholderAds service. The pacing is cleared before the menu opens, because the menu asks
    // for its banner as it starts.
    void SetUp() override {
        // What the placeholders draw and pause, with the window's pacing out of the way.
        static_cast<qb::PlaceholderAds&>(e.ads()).setPacing({});
        ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
        run.frames(1);
    }
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    // A path that names nothing reads as inactive, so false does not tell a hidden object from an
    // absent one. The text helper has no such check and needs the object to exist.
    bool active(const std::string& p) { return e.findPath(p) && e.findPath(p)->activeInHierarchy(); }
    std::string text(const std::string& p) { return e.findPath(p)->getComponent<qb::Text>()->text; }
    float bar() { return e.findActive("bar")->getComponent<qb::Image>()->fillAmount; }

    // Must stay declared before the runner, which is built from a reference to it.
    qb::Engine e{options()};
    qb::ScriptRunner run{e};
};

TEST_F(Placeholders, TheBannerStripSitsAtTheBottomAboveTheMenu) {
    ASSERT_TRUE(active("AdsOverlay/Banner"));
    EXPECT_FALSE(active("AdsOverlay/Screen"));
    const qb::ScreenRect r = qb::Ui::screenRect(*e.findPath("AdsOverlay/Banner"), e.screenSize());
    // Screen y grows downwards, so a lower edge equal to the screen height means the strip touches
    // the bottom.
    EXPECT_FLOAT_EQ(r.max.y, e.screenSize().y);
    EXPECT_FLOAT_EQ(r.min.x, 0.0f);
    EXPECT_FLOAT_EQ(r.max.x, e.screenSize().x);
    const auto order = qb::Ui::drawOrder();
    EXPECT_EQ(order.back()->name(), "Label");  // the overlay draws last
    EXPECT_EQ(order.back()->parent()->name(), "Banner");
}

TEST_F(Placeholders, AnInterstitialCoversAndPausesTheGameUntilClosed) {
    line("call Menu QuibbetUIManager loadscene 1");
    while (!e.paused && e.frameCount() < 200) run.frames(1);
    ASSERT_TRUE(e.paused);
    EXPECT_TRUE(active("AdsOverlay/Screen"));
    EXPECT_EQ(text("AdsOverlay/Screen/Card/Network"), "from Orvale");
    // While paused, 120 requested frames must leave the frame count, the clock and the bar
    // untouched. That is two seconds' worth, longer than the loading screen's one-second wait, so
    // a wait that went on under the ad would show up as a moved bar.
    const std::uint64_t frame = e.frameCount();
    const double time = e.time();
    const float fill = bar();
    run.frames(120);
    EXPECT_EQ(e.frameCount(), frame);
    EXPECT_EQ(e.time(), time);
    EXPECT_EQ(bar(), fill);
    // A press on the game under the ad reaches the ad, not the game.
    EXPECT_EQ(qb::Ui::pick(qb::Ui::screenRect(*e.findPath("Canvas/Toys/Quibbet2"), e.screenSize()).center(),
                           e.screenSize())->name(), "Screen");

    line("click AdsOverlay/Screen/Close");
    EXPECT_FALSE(e.paused);
    EXPECT_FALSE(active("AdsOverlay/Screen"));
    EXPECT_EQ(e.recordingAds()->requests().back().outcome, "closed");
    // The wait takes 60 frames and the bar's last quarter 25, so 85 of these 100 bring the load.
    run.frames(100);  // the one-second pause and the rest of the bar
    EXPECT_EQ(e.activeSceneName(), "ShapeBoard");
}

TEST_F(Placeholders, ARewardedPlaceholderCountsOnlyWhenItRanToTheEnd) {
    line("click Canvas/Toys/Foot");
    ASSERT_TRUE(e.paused);
    EXPECT_EQ(text("AdsOverlay/Screen/Card/Title"), "Rewarded video");
    EXPECT_EQ(text("AdsOverlay/Screen/Card/Countdown"), "Reward in 5 s");
    line("click AdsOverlay/Screen/Close");  // closed early: skipped
    EXPECT_FALSE(e.paused);
    EXPECT_TRUE(active("Canvas/Toys/Foot/VideoLockFoot"));
    // An early close must neither open the lock nor save anything, or the toy would be free on the
    // next visit.
    EXPECT_EQ(e.settings().getString("video_foot"), "");

    line("click Canvas/Toys/Foot");
    // The countdown runs on although the game is paused. 150 frames are 2.5 seconds, leaving 2.5
    // of the 5, which the label rounds up to 3; another 160 make 310 frames, about 5.2 seconds,
    // just past the end.
    run.frames(150);
    EXPECT_EQ(text("AdsOverlay/Screen/Card/Countdown"), "Reward in 3 s");
    run.frames(160);
    EXPECT_EQ(text("AdsOverlay/Screen/Card/Countdown"), "Reward earned - close to collect");
    line("click AdsOverlay/Screen/Close");
    EXPECT_FALSE(active("Canvas/Toys/Foot/VideoLockFoot"));
    EXPECT_EQ(e.settings().getString("video_foot"), "Watched");
    std::vector<std::string> outcomes;
    for (auto& r : e.recordingAds()->requests())
        if (r.op == "rewarded") outcomes.push_back(r.outcome);
    // The same close button ended both videos; only whether the countdown had run out made the
    // difference.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"skipped", "finished"}));
}

// --- the command line ------------------------------------------------------------------------------

TEST(AdsCommandLine, NoneShowsNothingAndTheLoadingGoesOnTestDrawsPlaceholders) {
    const fs::path dir = scratch("cli");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program reads it.
    std::ofstream(dir / "s.txt") << "frames 1\nclick Canvas/Toys/ShapeBoard\nframes 200\n";
    // Each mode has its own data directory, so no saved settings pass from one run to the other.
    // The dump path is shared and written anew by the second run.
    for (const std::string mode : {"none", "test"}) {
        const std::string cmd = std::string(QUIBBET_BINARY) + " --headless --scene QuibbetMainMenu --script " +
                                (dir / "s.txt").string() + " --data-dir " + (dir / mode).string() + " --ads " + mode +
                                " --dump " + (dir / "d.json").string() + " 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::ifstream in(dir / "d.json");
        const auto d = nlohmann::json::parse(in);
        EXPECT_EQ(d["scene"], "ShapeBoard") << mode;  // nothing pauses a headless run
        // The interstitial must be asked for in both modes: with ads off, this shows the request
        // was made and declined, not left out.
        bool asked = false;
        for (auto& r : d["ads"]) {
            if (r["op"] == "interstitial") asked = true;
            if (mode == "none") {
                EXPECT_EQ(r["outcome"], "off") << r.dump();
            }
        }
        EXPECT_TRUE(asked) << mode;
        // The key is looked up first because indexing a constant JSON object with a missing key is
        // not allowed.
        const bool drawn = d["objects"].contains("AdsOverlay/Banner") && d["objects"]["AdsOverlay/Banner"]["active"];
        EXPECT_EQ(drawn, mode == "test");
        if (mode == "test") {
            EXPECT_TRUE(d["objects"]["AdsOverlay/Screen"]["active"]);  // open until `ad close`
        }
    }
    fs::remove_all(dir);
}

}  // namespace
