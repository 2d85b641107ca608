// The shell on the shipped menu and toy scenes: the loading sequence frame by frame, the home
// operations, coin locks, the ad service's pacing and its one surviving handler.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/AdsHandler.h"
#include "shell/QuibbetUIManager.h"
#include "platform/app/Headless.h"
#include "quibbet/Ui.h"

namespace {

// Each test gets its own engine and starts one frame into the menu. By then the menu's ad handler
// has already made its setup requests, so tests either note the number of requests first, clear
// the list or filter by operation. Settings live as long as the engine and so carry over when a
// test opens further scenes.
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        AdsHandler::timeStore = 0.0f;
        open("QuibbetMainMenu");
    }
    // A failed assertion here leaves only this helper; a test that calls it directly goes on.
    void open(const std::string& scene) {
        auto errs = e.openScene(scene);
        ASSERT_TRUE(errs.empty()) << errs.front();
        run.frames(1);  // scene-start steps
    }
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    // Throwing makes a misspelled path fail the test with its name, where a null pointer would
    // crash the whole run.
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    // Reads the object's own flag and ignores its parents, so a child can count as active under a
    // hidden parent.
    bool active(const std::string& p) { return obj(p).activeSelf(); }
    std::string text(const std::string& p) { return obj(p).getComponent<qb::Text>()->text; }
    /// Fill of the first active bar, or -1 while there is no loading screen.
    float bar() {
        qb::GameObject* b = e.findActive("bar");
        return b ? b->getComponent<qb::Image>()->fillAmount.get() : -1.0f;
    }
    const std::vector<qb::AdRequest>& ads() { return e.recordingAds()->requests(); }
    // Returns copies, so the result stays valid and unchanged while the engine records more
    // requests.
    std::vector<qb::AdRequest> requests(const std::string& op) {
        std::vector<qb::AdRequest> out;
        for (auto& r : ads())
            if (r.op == op) out.push_back(r);
        return out;
    }
    const std::vector<std::string>& log() { return e.log().lines(); }
    int coins() { return e.settings().getInt("counter"); }

    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::ScriptRunner run{e};
};

// --- navigation and the loading screen -----------------------------------------------------

TEST_F(Shell, LoadingSequenceFrameByFrame) {
    EXPECT_EQ(bar(), -1.0f);  // no bar until a toy is chosen
    // The menu's own setup has already been recorded, so the interstitial is recognised by growth
    // beyond this number.
    const std::size_t adsBefore = ads().size();
    line("call Menu QuibbetUIManager loadscene 1");
    EXPECT_EQ(bar(), 0.0f);
    const std::uint64_t start = e.frameCount();

    // Zero means not seen yet; it cannot be mistaken for a real frame, as SetUp has already run
    // one.
    std::uint64_t requestAt = 0, loadAt = 0;
    int still = 0;  // frames after the request in which the bar did not move
    float prev = 0.0f;
    // The cap of 400 ends the loop if the load never comes; the sequence needs about 160 frames.
    while (e.activeSceneName() == "QuibbetMainMenu" && e.frameCount() < start + 400) {
        run.frames(1);
        const float fill = bar();
        // Checking both this frame's fill and the one before pins the request to the very frame on
        // which the bar passes 0.74: the 75th step of 0.01.
        if (!requestAt && ads().size() > adsBefore) {
            requestAt = e.frameCount();
            EXPECT_GT(fill, 0.74f);
            EXPECT_LE(prev, 0.74f);
        } else if (requestAt && !loadAt && fill == prev) {
            ++still;
        }
        // The load is recognised by its log line. The fill must have just passed 0.99 yet still be
        // below 1, because a hundred float additions of 0.01 end slightly short of 1.
        if (!loadAt && !log().empty() && log().back() == "sceneload1") {
            loadAt = e.frameCount();
            EXPECT_GT(fill, 0.99f);
            EXPECT_LE(prev, 0.99f);
            EXPECT_LT(fill, 1.0f);
        }
        prev = fill;
    }
    EXPECT_EQ(requestAt - start, 75u) << "the interstitial is asked for on the 75th filling frame";
    EXPECT_EQ(still, 60) << "one second at 60 frames per second";
    // In all the sequence takes 75 filling frames, 60 waiting and 25 filling, so the load starts
    // 160 frames after the call.
    EXPECT_EQ(loadAt - requestAt, 60u + 25u) << "the load starts on the 100th filling frame";

    ASSERT_EQ(ads().size(), adsBefore + 1);
    EXPECT_EQ(ads().back().op, "interstitial");
    EXPECT_EQ(ads().back().network, qb::AdNetwork::Orvale);
    EXPECT_EQ(ads().back().frame, requestAt);
    EXPECT_EQ(log(), (std::vector<std::string>{"bar", "sceneload1"}));  // fader's start line, then the load

    const qb::LoadRecord& l = e.loadRecords().back();
    EXPECT_EQ(l.how, "async");
    EXPECT_EQ(l.buildIndex, 1);
    EXPECT_EQ(l.requestedFrame, loadAt);
    // A background load becomes the active scene one frame after it is requested. The cast matches
    // the record's signed frame type.
    EXPECT_EQ(l.activeFrame, static_cast<std::int64_t>(loadAt + 1));
    EXPECT_EQ(e.activeSceneName(), "ShapeBoard");
}

TEST_F(Shell, ASecondLoadsceneBeforeTheLoadWinsAndTheSequenceRunsOnce) {
    line("call Menu QuibbetUIManager loadscene 1");
    run.frames(20);
    line("call Menu QuibbetUIManager loadscene 4");
    // Even if the second call had started the bar afresh, the 160 frames of a whole sequence would
    // fit into these 200. The log holds two start lines but one load, for the later index, and one
    // interstitial is asked for.
    run.frames(200);
    EXPECT_EQ(e.activeSceneName(), "Quibbet4");
    EXPECT_EQ(log(), (std::vector<std::string>{"bar", "bar", "sceneload4"}));
    EXPECT_EQ(requests("interstitial").size(), 1u);
}

TEST_F(Shell, ABarThatStartsFullNeverFillsAsksOrLoads) {
    line("call Menu QuibbetUIManager loadscene 2");
    // Set after the call, since the bar can be found only once the loading screen is up.
    e.findActive("bar")->getComponent<qb::Image>()->fillAmount = 1.0f;
    const std::size_t loads = e.loadRecords().size();
    // Nearly twice the length of a normal sequence, so a request or load that was merely late
    // would still be caught.
    run.frames(300);
    EXPECT_EQ(bar(), 1.0f);
    EXPECT_TRUE(requests("interstitial").empty());
    EXPECT_EQ(e.loadRecords().size(), loads);
    EXPECT_EQ(e.activeSceneName(), "QuibbetMainMenu");
}

TEST_F(Shell, ToyButtonsPassTheirBuildIndex) {
    const std::vector<std::pair<std::string, int>> cards = {{"ShapeBoard", 1}, {"Quibbet2", 2}, {"Quibbet4", 4}};
    for (auto& [card, index] : cards) {
        // The menu is opened again for each card because the click before it left the loading
        // screen up.
        open("QuibbetMainMenu");
        line("click Canvas/Toys/" + card);
        EXPECT_EQ(obj("Menu").getComponent<QuibbetUIManager>()->index1, index) << card;
        // The helper gives -1 without a loading screen, so any fill from 0 upwards proves the
        // click brought it up.
        EXPECT_GE(bar(), 0.0f) << card;
    }
}

TEST_F(Shell, BothHomeOperationsEndInTheMenu) {
    // homeBtn.home loads the menu by name, at the end of the clicking frame;
    // quibbetgamemanager.BacktoHome loads build index 0 in the background, which is the scene
    // from the next frame on (the toy still gets the clicking frame's steps), as in the window.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Quibbet4", "name"}, {"Flame", "name"}, {"ShapeBoard", "async"}};
    for (const auto& [toy, how] : cases) {
        open(toy);
        line("click Canvas/HomeButton");
        const bool background = how == "async";
        EXPECT_EQ(e.activeSceneName(), background ? toy : "QuibbetMainMenu") << toy;
        line("frames 1");
        const qb::LoadRecord& l = e.loadRecords().back();
        EXPECT_EQ(l.how, how) << toy;
        EXPECT_EQ(l.scene, "QuibbetMainMenu") << toy;
        EXPECT_EQ(l.buildIndex, 0) << toy;
        // Loading by name becomes active in the frame that asked for it, the background load one
        // frame later.
        EXPECT_EQ(l.activeFrame, static_cast<std::int64_t>(l.requestedFrame) + (background ? 1 : 0)) << toy;
        EXPECT_EQ(e.activeSceneName(), "QuibbetMainMenu") << toy;
    }
}

// --- coin locks on the menu ----------------------------------------------------------------

TEST_F(Shell, CoinLockAtBelowAndAbovePrice) {
    struct Case {
        int balance;
        bool unlocks;
        int left;
    };
    const std::string lock = "Canvas/Toys/Quibbet3/LockQuibbet3";  // price 10
    // Exactly the price is enough: 10 - 10 leaves 0 and 11 - 10 leaves 1, while 9 is refused and
    // stays 9.
    for (const Case& c : {Case{10, true, 0}, Case{9, false, 9}, Case{11, true, 1}}) {
        e.settings().setInt("counter", c.balance);
        // The first case saves the lock as open, and settings outlast the scene, so it is closed
        // again here. This comes before the menu opens, so that the menu starts from these values.
        e.settings().setInt("LockQuibbet3", 0);
        open("QuibbetMainMenu");
        const std::string shown = text("Canvas/CoinPanel/CoinLabel");
        EXPECT_EQ(shown, std::to_string(c.balance));
        // A press anywhere on a locked card reaches the lock, not the loading screen.
        line("click Canvas/Toys/Quibbet3");
        EXPECT_EQ(coins(), c.left) << c.balance;
        EXPECT_EQ(active(lock), !c.unlocks) << c.balance;
        EXPECT_EQ(active("Canvas/Toys/Quibbet3/Tick"), c.unlocks) << c.balance;
        EXPECT_EQ(active("Canvas/NotEnoughCoins"), !c.unlocks) << c.balance;
        EXPECT_EQ(e.settings().getInt("LockQuibbet3"), c.unlocks ? 1 : 0) << c.balance;
        EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), c.unlocks ? std::to_string(c.left) : shown) << c.balance;
        // Still no loading screen, even after a successful purchase: the press that pays does not
        // also start the toy.
        EXPECT_EQ(bar(), -1.0f) << c.balance;
        if (c.unlocks) {
            line("click Canvas/Toys/Quibbet3");  // now the card itself
            // A click command also runs a frame, so the bar has already taken its first step of
            // 0.01; a call command leaves it at 0.
            EXPECT_EQ(bar(), 0.01f);
        } else {
            line("click Canvas/NotEnoughCoins/Box/CloseButton");
            EXPECT_FALSE(active("Canvas/NotEnoughCoins"));
        }
    }
}

TEST_F(Shell, APaidLockStaysOpenOnTheNextVisit) {
    // Set after the menu has opened, so the purchase must use the stored balance and not the one
    // read at the start. The lock costs 50, leaving 10 of the 60.
    e.settings().setInt("counter", 60);
    line("click Canvas/Toys/Flame/LockFlame");
    open("QuibbetMainMenu");
    EXPECT_FALSE(active("Canvas/Toys/Flame/LockFlame"));
    EXPECT_TRUE(active("Canvas/Toys/Flame/Tick"));
    // The remaining 10 coins would pay for this lock, but a new visit must not open it by itself.
    EXPECT_TRUE(active("Canvas/Toys/Quibbet3/LockQuibbet3"));
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "10");
}

TEST_F(Shell, ACompletedVideoOfANavigatingLockLoadsItsScene) {
    line("click Canvas/Toys/Turtle");
    ASSERT_EQ(requests("rewarded").size(), 1u);
    EXPECT_EQ(requests("rewarded")[0].network, qb::AdNetwork::Orvale);  // fresh install
    line("ad finish");
    EXPECT_FALSE(active("Canvas/Toys/Turtle/VideoLockTurtle"));
    EXPECT_EQ(e.settings().getString("video_turtle"), "Watched");
    // The load is already on record when the ad ends; the frame that follows is what makes the new
    // scene active.
    EXPECT_EQ(e.loadRecords().back().how, "name");
    run.frames(1);
    EXPECT_EQ(e.activeSceneName(), "Turtle");
}

// --- the ad service ------------------------------------------------------------------------

TEST_F(Shell, TheMenuHandlerSetsUpTheMediationAndABottomBanner) {
    std::vector<std::string> ops;
    for (auto& r : ads()) ops.push_back(r.op + (r.detail.empty() ? "" : " " + r.detail));
    // The order matters: consent is looked up and granted before the mediation is initialized, and
    // a banner is requested only after checking that none is on screen.
    EXPECT_EQ(ops, (std::vector<std::string>{"hasConsentRecord", "grantConsent", "initialize", "isBannerOnScreen",
                                             "showBanner smart-banner bottom"}));
    // Living in the persistent scene is what lets the handler outlast a change of scene.
    EXPECT_EQ(e.findPath("AdsHandler")->scene(), &e.persistentScene());
}

TEST_F(Shell, ReturningToTheMenuKeepsOneHandlerAndOneStopwatchAdvance) {
    for (int visit = 0; visit < 3; ++visit) {
        e.loadScene("ShapeBoard");
        run.frames(2);
        e.loadScene("QuibbetMainMenu");
        run.frames(2);
    }
    int handlers = 0;
    for (auto& c : e.liveComponents())
        if (dynamic_cast<AdsHandler*>(c.get()) && !c->isDestroyed()) ++handlers;
    EXPECT_EQ(handlers, 1);
    EXPECT_EQ(e.persistentScene().roots().size(), 1u);

    AdsHandler::timeStore = 0.0f;
    run.frames(60);
    // Surplus handlers would each advance the shared stopwatch: with all four left from SetUp and
    // three returns, it would read 4 seconds here.
    EXPECT_NEAR(AdsHandler::timeStore, 1.0f, 1e-4f);  // one second, not one per visit

    // Each visit still runs the mediation steps of creation; the banner is asked for once.
    EXPECT_EQ(e.recordingAds()->initializeCount(), 4);
    EXPECT_EQ(requests("showBanner").size(), 1u);
    EXPECT_EQ(requests("grantConsent").size(), 1u);
}

TEST_F(Shell, PacingThresholdsAreStrict) {
    struct Case {
        const char* op;
        float at;
        bool shows;
    };
    // nextafter gives the smallest float above the limit, so each pair tells "greater than" from
    // "greater than or equal".
    const std::vector<Case> cases = {{"ShowShuffleOrvaleAdmob", 10.0f, false},
                                     {"ShowShuffleOrvaleAdmob", std::nextafter(10.0f, 11.0f), true},
                                     {"ShowIntestitialAterTime", 60.0f, false},
                                     {"ShowIntestitialAterTime", std::nextafter(60.0f, 61.0f), true}};
    for (const Case& c : cases) {
        e.recordingAds()->clearRequests();
        const int count = e.settings().getInt("AdsCount");
        AdsHandler::timeStore = c.at;
        line(std::string("call AdsHandler AdsHandler ") + c.op + " 5");
        EXPECT_EQ(requests("interstitial").size(), c.shows ? 1u : 0u) << c.op << " at " << c.at;
        // An ad that shows sets the stopwatch back to 0 and a refused one leaves it exactly as it
        // was. The exact comparison also shows that the call command let no frame pass, which
        // would have pushed 10 over the limit.
        EXPECT_EQ(AdsHandler::timeStore, c.shows ? 0.0f : c.at) << c.op;
        if (std::string(c.op) == "ShowShuffleOrvaleAdmob") {
            EXPECT_EQ(e.settings().getInt("AdsCount"), count + (c.shows ? 1 : 0));
        }
    }
}

TEST_F(Shell, ShuffledInterstitialsAlternateAndNetworkOnesLeaveTheStopwatch) {
    AdsHandler& ads = AdsHandler::Instance();
    e.recordingAds()->clearRequests();
    AdsHandler::timeStore = 11.0f;
    ads.ShowIntestitialOrvale();
    ads.ShowIntestitialADmob();
    ads.ShowChartboost();
    // The direct network calls neither check nor reset the stopwatch, so the shuffled call right
    // after them still finds 11 seconds and may show.
    EXPECT_EQ(AdsHandler::timeStore, 11.0f);
    ads.ShowShuffleOrvaleAdmob();  // at once after them: AdMob (count 1)
    ads.ShowShuffleOrvaleAdmob();  // too early: neither shows nor advances
    AdsHandler::timeStore = 10.5f;
    ads.ShowShuffleOrvaleAdmob();  // Orvale (count 2)
    // An odd count after the increment picks AdMob and an even one Orvale. INT_MAX + 1 wraps to
    // INT_MIN, which is even, so Orvale comes twice in a row and the count stays usable.
    e.settings().setInt("AdsCount", INT_MAX);
    AdsHandler::timeStore = 10.5f;
    ads.ShowShuffleOrvaleAdmob();  // the largest count is odd; the next wraps to an even one: Orvale

    std::vector<std::string> got;
    for (auto& r : requests("interstitial")) got.push_back(qb::adNetworkName(r.network));
    EXPECT_EQ(got, (std::vector<std::string>{"Orvale", "AdMob", "Chartboost", "AdMob", "Orvale", "Orvale"}));
    EXPECT_EQ(e.settings().getInt("AdsCount"), INT_MIN);
    // Six interstitials were requested but only three lines logged: just the shuffled calls write
    // to the log.
    EXPECT_EQ(log(), (std::vector<std::string>{"Admob ad", "Orvale ad", "Orvale ad"}));
}

TEST_F(Shell, ChartboostNeedsAnAvailableInterstitial) {
    e.recordingAds()->clearRequests();
    e.recordingAds()->interstitialAvailable = false;
    AdsHandler::Instance().ShowChartboost();
    // A single record, the availability question, proves that no interstitial was requested after
    // the answer.
    ASSERT_EQ(ads().size(), 1u);
    EXPECT_EQ(ads()[0].op, "isInterstitialAvailable");
    EXPECT_EQ(ads()[0].outcome, "false");
}

TEST_F(Shell, BannerThroughInstanceDoesNothingAndVideosThroughTheServiceGiveNothing) {
    e.recordingAds()->clearRequests();
    AdsHandler::Instance().ShowBanner();
    EXPECT_TRUE(ads().empty());

    // A copy, not a reference, or the size comparison below would compare the settings with
    // themselves.
    const auto before = e.settings().all();
    AdsHandler::Instance().ShowRewardedVideo();
    // Finished, not skipped, so the test shows that even a fully watched video adds no setting
    // here.
    line("ad finish");
    AdsHandler::Instance().ShowRewardedVideoAdmob();
    line("ad finish");
    ASSERT_EQ(requests("rewarded").size(), 2u);
    EXPECT_EQ(requests("rewarded")[0].network, qb::AdNetwork::Any);
    EXPECT_EQ(requests("rewarded")[1].network, qb::AdNetwork::AdMob);
    EXPECT_EQ(e.settings().all().size(), before.size());
    EXPECT_EQ(e.settings().getInt("adsVal"), 0);
}

// --- the cross-promotion tile on the menu ----------------------------------------------------

TEST_F(Shell, MenuTileRotatesAndOpensTheLinkOfThePictureShown) {
    // SetUp's visit was the first on a fresh install: entry 1.
    std::vector<std::string> shown = {obj("Canvas/Toys/Promo/Picture").getComponent<qb::Image>()->picture->name()};
    // Three pictures take turns, so the fourth visit, counting SetUp's, comes round to the first
    // again. The click below must then open that picture's link.
    for (int i = 0; i < 3; ++i) {
        open("QuibbetMainMenu");
        shown.push_back(obj("Canvas/Toys/Promo/Picture").getComponent<qb::Image>()->picture->name());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"glyph:video", "glyph:coin", "glyph:star", "glyph:video"}));
    line("click Canvas/Toys/Promo");
    ASSERT_EQ(e.recordingLinks()->records().size(), 1u);
    EXPECT_EQ(e.recordingLinks()->records()[0].url, "https://example.com/quibbet/slime-jar");
    EXPECT_TRUE(e.recordingLinks()->records()[0].opened);
}

TEST_F(Shell, FaderTweensBothLoadingImages) {
    line("call Menu QuibbetUIManager loadscene 1");
    auto opacity = [&](const char* p) { return obj(std::string("LoadingCanvas/") + p).getComponent<qb::Image>()->opacity(); };
    line("call LoadingCanvas FadeScreenLodingScreen FadeOutLoadingScreen 0.5");
    // Half a second is 30 frames, so after 15 the fade is midway and both images must match
    // exactly. Another 16 make 31, one more than the fade needs.
    run.frames(15);
    EXPECT_GT(opacity("Panel/LoadingImg"), 0.0f);
    EXPECT_LT(opacity("Panel/LoadingImg"), 1.0f);
    EXPECT_EQ(opacity("Panel/LoadingImg"), opacity("Panel/LoadingImg/Image"));
    run.frames(16);
    EXPECT_EQ(opacity("Panel/LoadingImg"), 0.0f);
    EXPECT_EQ(opacity("Panel/LoadingImg/Image"), 0.0f);
    line("call LoadingCanvas FadeScreenLodingScreen FadeInLoadingScreen 0.25");
    // A quarter of a second is 15 frames, again with one to spare.
    run.frames(16);
    EXPECT_EQ(opacity("Panel/LoadingImg"), 1.0f);
    EXPECT_EQ(opacity("Panel/LoadingImg/Image"), 1.0f);
    EXPECT_EQ(opacity("Panel"), 1.0f);  // only those two
}

}  // namespace
