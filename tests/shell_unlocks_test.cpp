// Locks and promotion tiles on small fixture scenes: shared lock names, shared reward keys,
// the "adsVal" alternation across runs, and the tile rotation's edge cases.
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/LocalAdsShuffler.h"
#include "shell/RewardedVideoAdsSingle.h"
#include "platform/app/Headless.h"
#include "quibbet/Ui.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixture = std::string(QUIBBET_TEST_DIR) + "/fixtures/shell";

// Each test gets a new engine and runner, so settings, ad requests, links and log lines start
// afresh per test but carry over between scenes opened within one. The usual path is to store
// settings, open a scene, drive it with script lines, then read the objects, the settings and the
// records back.
class Fixture : public ::testing::Test {
protected:
    Fixture() : e(qb::EngineOptions{kFixture, "", true}), run(e) {}
    void open(const std::string& scene) {
        // A failed ASSERT in this helper returns from the helper only, and the calling test goes
        // on to its next line.
        auto errs = e.openScene(scene);
        ASSERT_TRUE(errs.empty()) << errs.front();
        // The checks after open look at what locks and tiles do at scene start, so a frame runs
        // before control returns to the test.
        run.frames(1);
    }
    // runLine returns an error text, and an empty one means the line ran.
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    bool active(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        // ASSERT needs a function returning void, so a missing object is reported by throwing,
        // which ends the test with the path in the message.
        if (!o) throw std::runtime_error("no object " + p);
        return o->activeSelf();
    }
    std::string picture(const std::string& p) { return e.findPath(p)->getComponent<qb::Image>()->picture->name(); }
    // Keeps the order of the requests and drops other operations, so a test can compare the whole
    // sequence of networks asked.
    std::vector<qb::AdNetwork> rewardedNetworks() {
        std::vector<qb::AdNetwork> out;
        for (auto& r : e.recordingAds()->requests())
            if (r.op == "rewarded") out.push_back(r.network);
        return out;
    }

    // Must stay declared before run: members are built in this order and destroyed in reverse, and
    // run is built from e.
    qb::Engine e;
    qb::ScriptRunner run;
};

// --- coin locks ----------------------------------------------------------------------------

TEST_F(Fixture, LocksSharingAnObjectNameShareOneUnlock) {
    e.settings().setInt("counter", 5);
    open("Locks");
    line("call Canvas/A/SharedLock unlockSystem clickUnlock 3");
    EXPECT_FALSE(active("Canvas/A/SharedLock"));
    EXPECT_TRUE(active("Canvas/A/Tick"));
    EXPECT_TRUE(active("Canvas/B/SharedLock"));  // until its next scene start
    EXPECT_EQ(e.findPath("Canvas/Coins")->getComponent<qb::Text>()->text, "2");
    EXPECT_EQ(e.settings().getInt("SharedLock"), 1);

    // The second start lets B's lock read the shared key. The count is still 2 afterwards (5 - 3),
    // so B opens without a second payment.
    open("Locks");
    for (const char* item : {"Canvas/A", "Canvas/B"}) {
        EXPECT_FALSE(active(std::string(item) + "/SharedLock")) << item;
        EXPECT_TRUE(active(std::string(item) + "/Tick")) << item;
    }
    EXPECT_EQ(e.settings().getInt("counter"), 2);
}

TEST_F(Fixture, OnlyAStoredOneUnlocksAtSceneStart) {
    // Each pass overwrites the key left by the one before; 2 and -1 show that neither a nonzero
    // nor a negative value is enough.
    for (int stored : {2, -1, 1}) {
        e.settings().setInt("SharedLock", stored);
        open("Locks");
        EXPECT_EQ(active("Canvas/A/SharedLock"), stored != 1) << stored;
        EXPECT_EQ(active("Canvas/A/Tick"), stored == 1) << stored;
    }
}

TEST_F(Fixture, ABrokenLockTakesNoCoins) {
    e.settings().setInt("counter", 5);
    open("Locks");
    // The tick goes while its lock stays, and a frame passes before the click. The click must then
    // give up before any effect: coins, key and lock are all checked to be as they were.
    e.destroy(*e.findPath("Canvas/A/Tick"));
    run.frames(1);
    line("call Canvas/A/SharedLock unlockSystem clickUnlock 3");
    EXPECT_EQ(e.settings().getInt("counter"), 5);
    EXPECT_EQ(e.settings().getInt("SharedLock"), 0);
    EXPECT_TRUE(active("Canvas/A/SharedLock"));
    EXPECT_EQ(e.log().lines().back(), "unlockSystem: reference 'tickSign' is empty; clickUnlock abandoned");
}

// --- video locks ---------------------------------------------------------------------------

TEST_F(Fixture, SkippedVideosChangeNothingCompletedOnesUnlockAndAlternate) {
    open("Locks");
    line("call Canvas/VideoA RewardedVideoAdsSingle ShowRewardeVideo");
    line("ad skip");
    EXPECT_TRUE(active("Canvas/VideoA"));
    EXPECT_EQ(e.settings().getString("video_shared"), "");
    line("call Canvas/VideoA RewardedVideoAdsSingle ShowRewardeVideo");  // the same network again
    line("ad finish");
    EXPECT_FALSE(active("Canvas/VideoA"));
    EXPECT_TRUE(active("Canvas/VideoB"));  // shares the key; hides at its next start
    EXPECT_EQ(e.settings().getString("video_shared"), "Watched");
    EXPECT_EQ(e.settings().getInt("adsVal"), 1);
    // The skipped video left the alternation where it was, so both requests went to Orvale; only
    // the finished one moved adsVal from 0 to 1.
    EXPECT_EQ(rewardedNetworks(), (std::vector<qb::AdNetwork>{qb::AdNetwork::Orvale, qb::AdNetwork::Orvale}));
    open("Locks");
    EXPECT_FALSE(active("Canvas/VideoB"));
    EXPECT_TRUE(active("Canvas/VideoC"));
}

// The second run reads what the first stored: the next video comes from AdMob, then Orvale.
TEST(VideoLocks, TheNetworkAlternatesAcrossRuns) {
    const fs::path dir = fs::temp_directory_path() / ("quibbet-shell-video-" + std::to_string(::getpid()));
    // A failed ASSERT leaves the test before the removal at its end, so a directory left under the
    // same process id is cleared first.
    fs::remove_all(dir);
    {
        // The inner scope destroys the first engine before the second opens the same directory, so
        // the second run can know of the video only through what was stored.
        qb::Engine first(qb::EngineOptions{kFixture, dir.string(), false});
        qb::ScriptRunner r(first);
        ASSERT_TRUE(first.openScene("Locks").empty());
        r.frames(1);
        ASSERT_EQ(r.runLine("call Canvas/VideoA RewardedVideoAdsSingle ShowRewardeVideo"), "");
        ASSERT_EQ(r.runLine("ad finish"), "");
    }
    qb::Engine second(qb::EngineOptions{kFixture, dir.string(), false});
    qb::ScriptRunner r(second);
    ASSERT_TRUE(second.openScene("Locks").empty());
    r.frames(1);
    EXPECT_FALSE(second.findPath("Canvas/VideoB")->activeSelf());
    ASSERT_EQ(r.runLine("call Canvas/VideoC RewardedVideoAdsSingle ShowRewardeVideo"), "");
    ASSERT_EQ(r.runLine("ad finish"), "");
    // An error reported after the finish must change nothing: adsVal has gone 0, 1, 0 over the two
    // runs, and the last request is still the one to AdMob.
    ASSERT_EQ(r.runLine("call Canvas/VideoC RewardedVideoAdsSingle OnOrvaleAdsDidError oops"), "");
    EXPECT_EQ(second.settings().getInt("adsVal"), 0);
    ASSERT_EQ(second.recordingAds()->requests().back().op, "rewarded");
    EXPECT_EQ(second.recordingAds()->requests().back().network, qb::AdNetwork::AdMob);
    fs::remove_all(dir);
}

TEST_F(Fixture, OrvaleFinishUnlocksOnlyWhenFinished) {
    struct Case {
        std::string arg;
        bool unlocks;
    };
    // Finished has to come last. The settings outlive each open, so a stored "Watched" would hide
    // VideoC in any case after it.
    for (const Case& c : {Case{"Failed", false}, Case{"Skipped", false}, Case{"1", false}, Case{"7", false},
                          Case{"Finished", true}}) {
        open("Locks");
        line("call Canvas/VideoC RewardedVideoAdsSingle OnOrvaleAdsDidFinish " + c.arg);
        EXPECT_EQ(active("Canvas/VideoC"), !c.unlocks) << c.arg;
        EXPECT_EQ(e.settings().getString("video_other"), c.unlocks ? "Watched" : "") << c.arg;
    }
    EXPECT_EQ(e.settings().getInt("adsVal"), 0);
    // Opening the scene is the only kind of load recorded, so no callback caused a load of its
    // own.
    for (auto& l : e.loadRecords()) EXPECT_EQ(l.how, "open");
}

TEST_F(Fixture, AVideoThatEndsAfterItsSceneWentKeepsTheUnlock) {
    open("Locks");
    line("call Canvas/VideoC RewardedVideoAdsSingle ShowRewardeVideo");
    // VideoC's scene is replaced while its video is still pending, so the finish arrives with the
    // lock's object gone and must still reach the settings.
    open("Promo");
    line("ad finish");
    EXPECT_EQ(e.settings().getString("video_other"), "Watched");
    EXPECT_EQ(e.settings().getInt("adsVal"), 1);
    open("Locks");
    EXPECT_FALSE(active("Canvas/VideoC"));
}

// --- promotion tiles -------------------------------------------------------------------------

TEST_F(Fixture, TileRotationEdgeCases) {
    // Lies outside the stored values tested below and means that the key is deleted rather than
    // set.
    constexpr int kAbsent = 1 << 30;  // a fresh install
    struct Case {
        std::string scene;
        int stored;
        std::vector<std::string> tiles;
    };
    // In Promo the pictures star, video and coin have indices 0, 1 and 2, and a tile steps the
    // number on before showing it. An absent key acts as 0, so the tiles show 1 and 2; a stored 1
    // gives 2, then wraps to 0. Both 9 and the negative values begin at 0.
    const std::vector<Case> cases = {
        {"PromoOne", kAbsent, {"glyph:play"}},
        {"PromoOne", 0, {"glyph:play"}},
        {"PromoOne", 4, {"glyph:play"}},
        {"PromoOne", -7, {"glyph:play"}},
        {"Promo", kAbsent, {"glyph:video", "glyph:coin"}},  // two tiles advance the shared rotation in turn
        {"Promo", 1, {"glyph:coin", "glyph:star"}},
        {"Promo", 2, {"glyph:star", "glyph:video"}},   // the last index wraps
        {"Promo", 9, {"glyph:star", "glyph:video"}},   // after the list shrank
        // Values edited by hand below the first index start the rotation at the first picture,
        // the same as -1 does, instead of counting up through nothing for many starts.
        {"Promo", -1, {"glyph:star", "glyph:video"}},
        {"Promo", -2, {"glyph:star", "glyph:video"}},
        {"Promo", std::numeric_limits<std::int32_t>::min(), {"glyph:star", "glyph:video"}},
    };
    for (const Case& c : cases) {
        // Every case writes or deletes the key, because the tiles of the previous case have moved
        // it on.
        if (c.stored != kAbsent) e.settings().setInt("AdsNumber", c.stored);
        else e.settings().deleteKey("AdsNumber");
        open(c.scene);
        std::vector<std::string> got;
        if (c.scene == "PromoOne") got.push_back(picture("Canvas/Tile"));
        else got = {picture("Canvas/Tile1"), picture("Canvas/Tile2")};
        EXPECT_EQ(got, c.tiles) << c.scene << " from " << c.stored;
        EXPECT_GE(e.settings().getInt("AdsNumber"), 0) << c.scene << " from " << c.stored;
    }
}

TEST_F(Fixture, TileLinksOtherThanHttpAreRefusedAndLogged) {
    open("Promo");
    auto* tile = e.findPath("Canvas/Tile2")->getComponent<LocalAdsShuffler>();
    // With no stored number the first tile takes index 1 and this one 2. The edits below rely on
    // that, as they change or remove link 2.
    ASSERT_EQ(tile->shownIndex(), 2);
    line("call Canvas/Tile2 LocalAdsShuffler ClickADs");
    tile->linksAndroid[2] = "file:///etc/passwd";
    line("call Canvas/Tile2 LocalAdsShuffler ClickADs");
    // Leaves only link 0 while the tile still shows index 2, so the third click finds no link. It
    // adds a log line but no link record, hence two records for three clicks.
    tile->linksAndroid.resize(1);
    line("call Canvas/Tile2 LocalAdsShuffler ClickADs");

    const auto& rec = e.recordingLinks()->records();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_EQ(rec[0].url, "https://example.com/c");
    EXPECT_TRUE(rec[0].opened);
    EXPECT_FALSE(rec[1].opened);
    EXPECT_EQ(rec[1].reason, "only http and https links are opened");
    const auto& log = e.log().lines();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "links: \"file:///etc/passwd\" not opened: only http and https links are opened");
    EXPECT_EQ(log.back(), "LocalAdsShuffler: reference 'linksAndroid[2]' is empty; ClickADs abandoned");
}

}  // namespace
