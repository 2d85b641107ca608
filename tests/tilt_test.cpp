// The tilting boards on their scenes: the four-button board's opposite pairs and turns, the
// two-ball board's presses, coins and turns, and its swatch panel.
#include <string>
#include <vector>

#include "support/Boards.h"
#include "toys/TiltBoards.h"

namespace {

using qbtest::BoardScene;

// --- FourButtons -----------------------------------------------------------------------------

class FourButtons : public BoardScene {
protected:
    FourButtons() : BoardScene("FourButtons") { c = &get<TapDimpleThree>("Controller"); }
    static std::string button(int i) { return "Board/button" + std::to_string(i); }
    // Press and release; the press is read in the first of the two frames, so the button
    // has had two steps (4, 9) when this returns.
    void push(int i) { line("tap " + button(i)); }
    std::vector<bool> flags() { return c->pressedFlags(); }
    TapDimpleThree* c = nullptr;
};

TEST_F(FourButtons, APushRaisesItsOppositeAndSinksInFiveStepsWithoutTurning) {
    setWeight(button(2), 60);
    push(0);
    EXPECT_EQ(weight(button(2)), 0.0f);  // sprang up in the press's frame
    EXPECT_EQ(weight(button(0)), 9.0f);
    EXPECT_EQ(starts("Sounds/Press0"), 1);
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        frames(1);
        seen.push_back(weight(button(0)));
    }
    EXPECT_EQ(seen, (std::vector<float>{14, 19, 24, 24}));
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false}));
    frames(60);
    EXPECT_TRUE(posed("Board", {0, 0, 0}));
    EXPECT_FALSE(soundOn("Sounds/TurnOver"));
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset medium"});
    EXPECT_EQ(coins(), 0);
}

TEST_F(FourButtons, BothFrontButtonsTurnTheBoardOverInASecondAndBothBackOnesTurnItHome) {
    push(0);
    push(1);
    frames(3);  // button 1 applies 24 and sets its flag; the turn starts in the next frame
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(posed("Board", {0, 0, 0}));
    frames(1);
    EXPECT_TRUE(soundOn("Sounds/TurnOver"));
    EXPECT_FALSE(soundOn("Sounds/TurnBack"));
    EXPECT_EQ(starts("Sounds/TurnOver"), 1);
    frames(30);
    EXPECT_FALSE(posed("Board", {0, 180, 0}, 1.0f));  // half-way through its second
    frames(30);
    EXPECT_TRUE(posed("Board", {0, 180, 0}));
    frames(30);  // the pair still holds: the turn is asked for every frame and stays put
    EXPECT_TRUE(posed("Board", {0, 180, 0}));
    EXPECT_EQ(starts("Sounds/TurnOver"), 1);
    EXPECT_EQ(e.tweens().count(), 0u);  // no tween is restarted towards the pose it rests in

    // The back buttons now face the camera.
    push(2);
    push(3);
    EXPECT_EQ(weight(button(0)), 0.0f);
    EXPECT_EQ(weight(button(1)), 0.0f);
    frames(3);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, true}));
    frames(1);
    EXPECT_FALSE(soundOn("Sounds/TurnOver"));
    EXPECT_TRUE(soundOn("Sounds/TurnBack"));
    EXPECT_EQ(starts("Sounds/TurnBack"), 1);
    frames(62);
    EXPECT_TRUE(posed("Board", {0, 0, 0}));
    EXPECT_EQ(haptics().size(), 4u);
}

TEST_F(FourButtons, ASecondPushRestartsTheSinkingAndTheSoundWithFlagsLatchedOnlyAtTheEnd) {
    push(0);
    frames(1);  // 14
    push(0);    // restarts at 4 (and the first run goes on beside it: 19, 24)
    EXPECT_EQ(starts("Sounds/Press0"), 2);
    frames(2);
    EXPECT_EQ(flags()[0], true);  // the first run latched it
    // Button 1: the flag of a restarted push is not set before its last step.
    push(1);
    push(1);
    EXPECT_EQ(weight(button(1)), 9.0f);
    EXPECT_FALSE(flags()[1]);
    frames(3);
    EXPECT_EQ(weight(button(1)), 24.0f);
    EXPECT_TRUE(flags()[1]);
}

TEST_F(FourButtons, APressOnTheFrameOnlyTicksAndAMissDoesNothing) {
    const qb::ScreenRect r = {screenOf("Board/Body") + glm::vec2(-150, -20), {}};
    line("pointer down " + at(r.min));  // on the frame, between and beside the bubbles
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset medium"});
    EXPECT_EQ(flags(), std::vector<bool>(4, false));
    line("pointer down 2 630");  // the empty left edge
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_EQ(haptics().size(), 1u);
}

TEST_F(FourButtons, TheCameraPairSwitchesViews) {
    line("click Canvas/ViewButton");
    EXPECT_FALSE(obj("Cameras/FrontCam").activeSelf());
    EXPECT_TRUE(obj("Cameras/SideCam").activeSelf());
    EXPECT_TRUE(obj("Canvas/BackViewButton").activeSelf());
    line("click Canvas/BackViewButton");
    EXPECT_TRUE(obj("Cameras/FrontCam").activeSelf());
    EXPECT_TRUE(obj("Canvas/ViewButton").activeSelf());
}

// --- TwoBalls --------------------------------------------------------------------------------

class TwoBalls : public BoardScene {
protected:
    TwoBalls() : BoardScene("TwoBalls") { c = &get<TapToyThree>("Controller"); }
    TapToyThree* c = nullptr;
};

TEST_F(TwoBalls, APushPaysSinksInNineStepsAndTurnsTheBoardOverAfterItsLastStep) {
    line("tap Board/Ball0");
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "1");
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset soft"});
    EXPECT_EQ(weight("Board/Ball0"), 9.0f);
    EXPECT_TRUE(soundOn("Sounds/Sink0"));
    EXPECT_EQ(starts("Sounds/Sink0"), 1);
    frames(6);  // 14 .. 39
    EXPECT_EQ(weight("Board/Ball0"), 39.0f);
    EXPECT_TRUE(soundOn("Sounds/Sink0"));
    EXPECT_EQ(starts("Sounds/Bottom0"), 0);
    frames(1);  // 44: the bottom
    EXPECT_EQ(weight("Board/Ball0"), 44.0f);
    EXPECT_FALSE(soundOn("Sounds/Sink0"));
    EXPECT_EQ(starts("Sounds/Bottom0"), 1);
    EXPECT_TRUE(soundOn("Sounds/TurnOver"));
    EXPECT_FALSE(soundOn("Sounds/TurnBack"));
    EXPECT_EQ(c->pressedFlags(), (std::vector<bool>{true, false}));
    EXPECT_TRUE(posed("Board", {0, 0, 0}));
    frames(1);
    EXPECT_FALSE(posed("Board", {0, 0, 0}));
    frames(18);  // 0.3 s
    EXPECT_TRUE(posed("Board", {0, 180, 0}));
}

TEST_F(TwoBalls, EveryBallPressPaysEvenOnABallThatIsDownAndTheOtherBallTurnsTheBoardBack) {
    line("tap Board/Ball0");
    frames(30);
    ASSERT_TRUE(posed("Board", {0, 180, 0}));
    // Ball 1 faces the camera now; a press elsewhere (the board's rim) pays nothing.
    line("pointer down " + at(screenOf("Board/Body") + glm::vec2(0, -240)));
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_EQ(coins(), 1);
    setWeight("Board/Ball1", 44);  // as if down already
    line("tap Board/Ball1");
    EXPECT_EQ(coins(), 2);
    EXPECT_EQ(weight("Board/Ball0"), 0.0f);  // raised at once
    EXPECT_EQ(weight("Board/Ball1"), 9.0f);
    frames(6);
    EXPECT_TRUE(posed("Board", {0, 180, 0}));  // not before ball 1 is down
    frames(1);
    EXPECT_EQ(c->pressedFlags(), (std::vector<bool>{false, true}));
    frames(20);
    EXPECT_TRUE(posed("Board", {0, 0, 0}));
    EXPECT_EQ(haptics(), (std::vector<std::string>{"preset soft", "preset soft"}));
}

}  // namespace
