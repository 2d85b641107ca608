// The single button on its scene: the press (push tween, click, light, background animation,
// water, next material, coin) and the release over the button, the presses and releases that
// miss it, the material cycle, and the content contract.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quibbet/Animator.h"
#include "quibbet/Scene.h"
#include "support/ToyScene.h"
#include "toys/TapButtonOne.h"

namespace {

using qbtest::ToyScene;

const char* const kButton = "ButtonBase/Button";

// The fixture keeps no state of its own: each accessor looks its object up by path again, so a
// test reads the live scene at that moment. GoogleTest builds a new fixture for every test, and
// SetUp runs one frame before the body starts.
class BigButton : public ::testing::Test, public ToyScene {
protected:
    BigButton() : ToyScene("BigButton") {}
    void SetUp() override { frames(1); }
    TapButtonOne& controller() { return get<TapButtonOne>("Controller"); }
    qb::Animator& animator() { return get<qb::Animator>("Background"); }
    qb::AudioSource& water() { return get<qb::AudioSource>("Sounds/Water"); }
    glm::vec3 buttonAt() { return obj(kButton).transform().localPosition(); }
    // Finds the index by comparing the renderer's material handle with the controller's list. The
    // first match wins, so a material listed twice would report its lower index; -1 means the
    // background wears none of them.
    int shownMaterial() {
        const qb::MaterialPtr m = get<qb::SkinnedMeshRenderer>("Background").material();
        const auto& mats = controller()._backgroundNewMaterials;
        for (std::size_t i = 0; i < mats.size(); ++i)
            if (mats[i] == m) return static_cast<int>(i);
        return -1;
    }
    // Pressed and held: light, animation and water on.
    void expectHeld(bool held) {
        EXPECT_EQ(obj("ButtonBase/Light").activeSelf(), held);
        EXPECT_EQ(animator().enabled(), held);
        EXPECT_EQ(water().enabled(), held);
        EXPECT_EQ(water().isPlaying(), held);
    }
};

TEST_F(BigButton, PressPushesLightsAnimatesAndPaysReleaseOverTheButtonUndoesIt) {
    // The local hides the helper of the same name even inside its own initializer, hence the
    // explicit this->.
    const std::string at = this->at(kButton);
    EXPECT_EQ(buttonAt(), controller().raisedPosition()) << "the content puts the button at its raised place";
    expectHeld(false);
    EXPECT_EQ(shownMaterial(), 0);

    line("pointer down " + at);
    frames(1);
    expectHeld(true);
    EXPECT_EQ(starts("Sounds/Click"), 1);
    EXPECT_EQ(shownMaterial(), 1);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "1");
    EXPECT_EQ(haptics(), std::vector<std::string>{"preset soft"});
    frames(6);  // 0.1 s
    EXPECT_EQ(buttonAt(), controller().pushedPosition());

    line("pointer up");
    frames(15);  // a quarter of a second: half way on its way up, more than half the rise done (out-quad)
    // Out-quad at half time has covered 1 - 0.5 * 0.5 = 0.75 of the rise, so the button should be
    // clearly above the midpoint, where a linear tween would only just have arrived.
    EXPECT_GT(buttonAt().y, (controller().pushedPosition().y + controller().raisedPosition().y) / 2);
    EXPECT_LT(buttonAt().y, controller().raisedPosition().y);
    expectHeld(false);
    EXPECT_EQ(starts("Sounds/Click"), 2);
    // 15 + 16 = 31 frames, one more than the half second of the rise, so the tween has ended and
    // the exact comparison holds.
    frames(16);
    EXPECT_EQ(buttonAt(), controller().raisedPosition());
    EXPECT_EQ(coins(), 1) << "the release pays nothing";
}

TEST_F(BigButton, ReleaseOffTheButtonLeavesItDownUntilAReleaseOverIt) {
    down(kButton);
    frames(10);
    // Eight pixels from the right edge is clear of the button, so the release that follows does
    // not count as one over it.
    line("pointer move " + std::to_string(e.screenSize().x - 8) + " 300");
    line("pointer up");
    frames(40);
    EXPECT_EQ(buttonAt(), controller().pushedPosition());
    expectHeld(true);
    EXPECT_EQ(starts("Sounds/Click"), 1);

    // A release over the button after a press that began elsewhere.
    downOnNothing();
    frames(2);
    line("pointer move " + at(kButton));
    line("pointer up");
    frames(40);
    EXPECT_EQ(buttonAt(), controller().raisedPosition());
    expectHeld(false);
    // One click from the first press and one from the last release; the release off the button and
    // the press that missed add none.
    EXPECT_EQ(starts("Sounds/Click"), 2);
    EXPECT_EQ(coins(), 1);
    EXPECT_EQ(shownMaterial(), 1) << "a press that missed changed nothing";
}

TEST_F(BigButton, SixPressesShowMaterials1To5Then0AndPaySix) {
    std::vector<int> shown;
    for (int i = 0; i < 7; ++i) {
        line("tap " + std::string(kButton));
        shown.push_back(shownMaterial());
        // The controller's counter and the material really on the renderer must agree after every
        // tap, not just at the end.
        EXPECT_EQ(controller().index(), shown.back());
    }
    // The index moves on before the material is shown, so the first tap gives 1 rather than 0. The
    // sixth goes from 5 back to 0, and the seventh shows that the cycle carries on after the wrap.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
    EXPECT_EQ(coins(), 7);
    // Each tap clicks twice, on the press and on the release: 7 * 2 = 14.
    EXPECT_EQ(starts("Sounds/Click"), 14);
}

TEST_F(BigButton, TheBackgroundRunsWhileHeldAndHoldsWhereItIsWhenLetGo) {
    const float rest = weight("Background");
    down(kButton);
    frames(30);
    const double played = animator().playTime();
    // Enabled for the first time, it starts with the next frame.
    EXPECT_NEAR(played, 29.0 / 60.0, 1e-6);
    EXPECT_NE(weight("Background"), rest);
    up();
    frames(1);
    const float held = weight("Background");
    const glm::vec3 turn = obj("Background").transform().localEulerAngles();
    frames(60);
    EXPECT_EQ(weight("Background"), held);
    EXPECT_EQ(obj("Background").transform().localEulerAngles(), turn);
    // The time was read before the release, so equality also proves that the frame handling the
    // release adds no play time.
    EXPECT_EQ(animator().playTime(), played);
    down(kButton);
    frames(1);
    EXPECT_NEAR(animator().playTime(), played + 1.0 / 60.0, 1e-6) << "the next press goes on from there";
}

TEST(BigButtonContract, NamesWhatTheButtonExpects) {
    // The first row leaves the scene as it is and serves as the baseline. Each other row breaks
    // one thing and gives the full message expected, so rewording a message or renaming a field
    // means changing its row too.
    qbtest::expectContracts({
        {"BigButton", [](qb::Scene&) {}, ""},
        {"BigButton", [](qb::Scene& s) { s.find("ButtonBase/Button")->setTag("Untagged"); },
         "TapButtonOne._buttonObject: 'ButtonBase/Button' carries no box collider tagged \"button\""},
        {"BigButton", [](qb::Scene& s) { s.find("Sounds/Water")->getComponent<qb::AudioSource>()->setEnabled(true); },
         "TapButtonOne._waterAudioSource: must start disabled"},
        {"BigButton", [](qb::Scene& s) { s.find("Controller")->getComponent<TapButtonOne>()->_backgroundNewMaterials.pop_back(); },
         "TapButtonOne._backgroundNewMaterials: holds 5 materials; the presses cycle six"},
        {"BigButton", [](qb::Scene& s) { s.find("Background")->getComponent<qb::Animator>()->tracks[0].blendShape = 3; },
         "Animator.tracks/0: drives blend shape 3 but 'Background' has no skinned mesh with that blend shape"},
    });
}

}  // namespace
