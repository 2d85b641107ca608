// The balloon board on its scene: pops by fingers that land (with coins) and slide (without),
// the turn 0.3 s after a face is done with its repeats, and the mouse that is no finger in
// headless play.
#include <string>
#include <vector>

#include "support/Boards.h"
#include "toys/TapBalloonThree.h"

namespace {

using qbtest::BoardScene;

class Balloon : public BoardScene {
protected:
    Balloon() : BoardScene("Balloon") { c = &get<TapBalloonThree>("Controller"); }
    static std::string ball(int n) { return "Board/ball" + std::to_string(n); }
    static std::string pop(int n) { return "Sounds/Pop" + std::to_string(n); }
    glm::vec2 gapBetween(int a, int b) { return (screenOf(ball(a)) + screenOf(ball(b))) * 0.5f; }
    std::vector<int> popped() {
        std::vector<int> out;
        for (int n = 0; n < 12; ++n)
            if (c->pressedFlags()[static_cast<std::size_t>(n)]) out.push_back(n);
        return out;
    }
    void popFace(int first) {
        for (int n = first; n < first + 6; ++n) line("touchtap 0 " + ball(n));
    }
    TapBalloonThree* c = nullptr;
};

TEST_F(Balloon, ATouchThatLandsOnABallPopsItForACoinAndItsLiftPopsNothingMore) {
    line("touch begin 0 " + at(ball(3)));
    frames(1);
    EXPECT_EQ(popped(), std::vector<int>{3});
    EXPECT_FALSE(collider(ball(3)));
    EXPECT_EQ(weight(ball(3)), 4.0f);
    EXPECT_EQ(starts(pop(3)), 1);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "1");
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset soft"});
    line("touch end 0");
    frames(12);
    EXPECT_EQ(starts(pop(3)), 1);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(weight(ball(3)), 44.0f);  // nine steps: 4 .. 44
}

TEST_F(Balloon, ASlideFromBetweenBallsPopsEachBallItCrossesWithoutCoinsOrTicks) {
    line("touch begin 0 " + at(gapBetween(0, 2)));
    frames(1);
    EXPECT_TRUE(popped().empty());
    for (int n : {0, 1, 3}) {
        line("touch move 0 " + at(screenOf(ball(n))));
        frames(1);
    }
    line("touch move 0 " + at(screenOf(ball(3)) + glm::vec2(3, 0)));  // still on ball 3: its collider is off
    frames(1);
    line("touch end 0");
    frames(1);
    EXPECT_EQ(popped(), (std::vector<int>{0, 1, 3}));
    for (int n : {0, 1, 3}) EXPECT_EQ(starts(pop(n)), 1) << n;
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(haptics().empty());
}

TEST_F(Balloon, TwoFingersLandingInOneFramePayTwiceAndOnlyTheLastOfTheListSlides) {
    line("touch begin 0 " + at(ball(0)));
    line("touch begin 1 " + at(ball(1)));
    frames(1);
    EXPECT_EQ(popped(), (std::vector<int>{0, 1}));
    EXPECT_EQ(coins(), 2);
    EXPECT_EQ(haptics(), (std::vector<std::string>{"preset soft", "preset soft"}));
    line("touch move 0 " + at(ball(2)));
    line("touch move 1 " + at(ball(3)));
    frames(1);
    EXPECT_EQ(popped(), (std::vector<int>{0, 1, 3}));  // finger 0's slide is not looked at
    line("touch cancel 0");
    line("touch cancel 1");
    frames(1);
    EXPECT_EQ(coins(), 2);
}

TEST_F(Balloon, AMouseOnlyPressPopsNothingInHeadlessPlay) {
    EXPECT_TRUE(e.inputSystem().mouseActsAsFinger());  // the scene asks the window for it
    line("tap " + ball(0));
    line("pointer down " + at(ball(1)));
    line("pointer move " + at(ball(3)));
    frames(1);
    line("pointer up");
    frames(1);
    EXPECT_TRUE(popped().empty());
    EXPECT_EQ(coins(), 0);
    line("scene QuibbetMainMenu");
    EXPECT_FALSE(e.inputSystem().mouseActsAsFinger());
}

TEST_F(Balloon, TheSixthPopTurnsTheBoardAfterThreeTenthsAndAPopInTheRepeatsIsUndoneOnce) {
    for (int n = 0; n < 5; ++n) line("touchtap 0 " + ball(n));
    line("touch begin 0 " + at(ball(5)));
    frames(1);  // T0: the sixth pop; the turn routines start from this frame on
    line("touch end 0");
    frames(17);
    EXPECT_FALSE(collider(ball(6)));
    EXPECT_TRUE(posed("Board", {90, 0, 0}));
    frames(1);  // 0.3 s: the turn, the other face's reset and the clearing of face 1's flags
    EXPECT_TRUE(soundOn("Sounds/TurnOver"));
    EXPECT_FALSE(soundOn("Sounds/TurnBack"));
    for (int n = 6; n < 12; ++n) {
        EXPECT_TRUE(collider(ball(n))) << n;
        EXPECT_EQ(weight(ball(n)), 0.0f) << n;
    }
    for (int n = 0; n < 6; ++n) {
        EXPECT_FALSE(collider(ball(n))) << n;  // face 1 stays down while it faces away
        EXPECT_EQ(weight(ball(n)), 44.0f) << n;
    }
    EXPECT_TRUE(popped().empty());

    // Ball 6 popped while the repeats of the turn still come, one a frame: the repeat of the
    // same frame turns its collider on and its weight to 0 again; its pop routine goes on
    // raising it to 44.
    frames(10);
    line("touch begin 0 " + at(ball(6)));
    frames(1);
    EXPECT_EQ(coins(), 6 + 1);
    EXPECT_EQ(popped(), std::vector<int>{6});
    EXPECT_TRUE(collider(ball(6)));
    EXPECT_EQ(weight(ball(6)), 0.0f);
    line("touch cancel 0");  // a cancelled touch pops nothing on its way out
    frames(12);
    EXPECT_EQ(weight(ball(6)), 44.0f);
    EXPECT_TRUE(collider(ball(6)));
    EXPECT_EQ(starts(pop(6)), 1);
    EXPECT_TRUE(posed("Board", {90, 180, 0}));
    EXPECT_EQ(starts("Sounds/TurnOver"), 1);
    line("touchtap 0 " + ball(6));  // a second coin from the same ball
    EXPECT_EQ(coins(), 8);
    EXPECT_EQ(starts(pop(6)), 2);
}

TEST_F(Balloon, CompletingTheSecondFaceTurnsTheBoardBackAndResetsTheFirst) {
    popFace(0);
    frames(40);
    ASSERT_TRUE(posed("Board", {90, 180, 0}));
    popFace(6);
    frames(40);
    EXPECT_TRUE(posed("Board", {90, 0, 0}));
    EXPECT_FALSE(soundOn("Sounds/TurnOver"));
    EXPECT_TRUE(soundOn("Sounds/TurnBack"));
    for (int n = 0; n < 6; ++n) {
        EXPECT_TRUE(collider(ball(n))) << n;
        EXPECT_EQ(weight(ball(n)), 0.0f) << n;
        EXPECT_FALSE(collider(ball(n + 6))) << n + 6;
    }
    EXPECT_TRUE(popped().empty());
    EXPECT_EQ(coins(), 12);
}

TEST_F(Balloon, AScriptedTwoFingerSlidePlaysTheBoard) {
    // One finger rests on ball 0; a second lands between rows and sweeps down the right side.
    const std::string script = "touch begin 0 " + at(ball(0)) + "\n" +
                               "touch begin 1 " + at(gapBetween(1, 3)) + "\n" +
                               "frames 1\n" +
                               "touch move 1 " + at(ball(3)) + "\nframes 1\n" +
                               "touch move 1 " + at(gapBetween(3, 5)) + "\nframes 1\n" +
                               "touch move 1 " + at(ball(5)) + "\nframes 1\n" +
                               "touch end 1\ntouch end 0\nframes 12\n";
    std::string err;
    ASSERT_TRUE(run.runText(script, "slide.txt", err)) << err;
    EXPECT_EQ(popped(), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(coins(), 1);  // only the landing on ball 0 pays
    for (int n : {0, 3, 5}) EXPECT_EQ(weight(ball(n)), 44.0f) << n;
}

}  // namespace
