// What the menu tells the player: the price and the coins missing when a lock is too dear,
// the same tick for a lock opened by a video as for a paid one, and what became of a tap on
// "More games".
#include <string>

#include <gtest/gtest.h>

#include "shell/LocalAdsShuffler.h"
#include "shell/unlockSystem.h"
#include "platform/app/Headless.h"
#include "quibbet/Ui.h"

namespace {

// gtest builds a new fixture for each test, so each one starts with its own engine and script
// runner, and balances set through e.settings() come before the menu is opened.
class Menu : public ::testing::Test {
protected:
    Menu() : e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}), run(e) {}
    // Runs one frame after opening so that the scene has started before a test clicks. An ASSERT
    // here ends only this helper, not the test that called it.
    void open() {
        ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
        run.frames(1);
    }
    // runLine answers with an error text, and an empty one means the line worked.
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    // The path must name an object in the open scene, since the result of findPath is used without
    // a null check.
    bool active(const std::string& p) { return e.findPath(p)->activeInHierarchy(); }
    std::string text(const std::string& p) { return e.findPath(p)->getComponent<qb::Text>()->text; }

    // Declared before run, which is built from it: members are initialised in the order of their
    // declaration.
    qb::Engine e;
    qb::ScriptRunner run;
};

TEST(Shortfall, SaysThePriceAndWhatIsMissing) {
    EXPECT_EQ(unlockSystem::shortfall(50, 12), "It costs 50 coins: 38 more to go.");
    EXPECT_EQ(unlockSystem::shortfall(1, 0), "It costs 1 coin: 1 more to go.");
    // One coin is missing, yet the text says "coins": the plural follows the price of 10.
    EXPECT_EQ(unlockSystem::shortfall(10, 9), "It costs 10 coins: 1 more to go.");
    // A balance below 0 (an outside tool) has nothing to give.
    EXPECT_EQ(unlockSystem::shortfall(10, -5), "It costs 10 coins: 10 more to go.");
    // Subtracting this balance as it stands would overflow an int, so it has to count as 0 before
    // the subtraction.
    EXPECT_EQ(unlockSystem::shortfall(2147483647, -2147483647 - 1), "It costs 2147483647 coins: 2147483647 more to go.");
}

TEST_F(Menu, TheNotEnoughCoinsPanelNamesThePriceOfTheLockPressed) {
    e.settings().setInt("counter", 12);
    open();
    line("click Canvas/Toys/Flame/LockFlame");
    ASSERT_TRUE(active("Canvas/NotEnoughCoins"));
    EXPECT_EQ(text("Canvas/NotEnoughCoins/Box/Body"), "It costs 50 coins: 38 more to go.");
    line("click Canvas/NotEnoughCoins/Box/CloseButton");
    line("click Canvas/Toys/Quibbet3/LockQuibbet3");  // 10 of the 12 paid
    EXPECT_FALSE(active("Canvas/NotEnoughCoins"));
    // 12 - 10 leaves 2 coins, so the same lock now lacks 50 - 2 = 48: the text is worked out at
    // each press.
    line("click Canvas/Toys/Flame/LockFlame");
    EXPECT_EQ(text("Canvas/NotEnoughCoins/Box/Body"), "It costs 50 coins: 48 more to go.");
    // The two refused presses took nothing; only the 10 for Quibbet3 are gone.
    EXPECT_EQ(e.settings().getInt("counter"), 2);
}

TEST_F(Menu, AVideoLockShowsThePaidLocksTickAlsoAtTheNextVisit) {
    // Exactly the price of the Quibbet3 lock, which is paid further down to get a tick to compare
    // with.
    e.settings().setInt("counter", 10);
    open();
    EXPECT_FALSE(active("Canvas/Toys/Foot/Tick"));
    line("click Canvas/Toys/Foot/VideoLockFoot");
    // A skipped video unlocks nothing, and the lock can be clicked again.
    line("ad skip");
    EXPECT_FALSE(active("Canvas/Toys/Foot/Tick"));
    line("click Canvas/Toys/Foot/VideoLockFoot");
    line("ad finish");
    EXPECT_TRUE(active("Canvas/Toys/Foot/Tick"));
    line("click Canvas/Toys/Quibbet3/LockQuibbet3");
    const qb::Image& paid = *e.findPath("Canvas/Toys/Quibbet3/Tick")->getComponent<qb::Image>();
    const qb::Image& watched = *e.findPath("Canvas/Toys/Foot/Tick")->getComponent<qb::Image>();
    EXPECT_EQ(watched.picture->name(), paid.picture->name());
    EXPECT_EQ(watched.color.get(), paid.color.get());
    // Opens the menu anew in the same engine, so the tick must come from what was kept of the
    // unlock, not from the ad that just ended.
    open();
    EXPECT_TRUE(active("Canvas/Toys/Foot/Tick"));
    EXPECT_FALSE(active("Canvas/Toys/Foot/VideoLockFoot"));
    EXPECT_FALSE(active("Canvas/Toys/Turtle/Tick"));
}

TEST_F(Menu, MoreGamesSaysTheLinkOpenedOrWhyNotForAFewSeconds) {
    open();
    EXPECT_FALSE(active("Canvas/LinkNote"));
    line("click Canvas/Toys/Promo");
    ASSERT_TRUE(active("Canvas/LinkNote"));
    EXPECT_EQ(text("Canvas/LinkNote/Label"), "Opened in your browser");
    // Stops 10 frames short of the note's end, at 60 frames a second. The 60 frames after the
    // second tap then pass the first tap's deadline by about 50.
    run.frames(static_cast<int>(LocalAdsShuffler::kNoteSeconds * 60) - 10);
    line("click Canvas/Toys/Promo");  // a second tap keeps the note up its full time
    run.frames(60);
    EXPECT_TRUE(active("Canvas/LinkNote"));
    run.frames(static_cast<int>(LocalAdsShuffler::kNoteSeconds * 60));
    EXPECT_FALSE(active("Canvas/LinkNote"));

    auto& tile = *e.findPath("Canvas/Toys/Promo/Picture")->getComponent<LocalAdsShuffler>();
    // Replaces each entry, so whichever link the tap takes is one that does not open.
    for (auto& l : tile.linksAndroid) l = "file:///etc/passwd";
    line("click Canvas/Toys/Promo");
    ASSERT_TRUE(active("Canvas/LinkNote"));
    const std::string note = text("Canvas/LinkNote/Label");
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(note.rfind("Could not open the link: ", 0), 0u) << note;
    EXPECT_GT(note.size(), std::string("Could not open the link: ").size()) << "says why";
    EXPECT_FALSE(e.recordingLinks()->records().back().opened);
}

}  // namespace
