// The hold-press toys on their scenes: the flower (petals ramp +5 a frame while held and -4
// after the release, one coin a press) and the mid button (116 bubbles ramp by 1 to the child
// count minus 16, a continuous vibration while held), and their content contracts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quibbet/Scene.h"
#include "support/ToyScene.h"
#include "toys/HoldBlend.h"

namespace {

using qbtest::ToyScene;

// The last value is from + (count - 1) * step, so range(0, 5, 21) ends at 100 and range(100, -4,
// 25) ends at 4.
std::vector<int> range(int from, int step, int count) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(from + i * step);
    return v;
}

// Shared base of both toys: `self_` is the path of the object that is pressed and carries the
// HoldBlend, `group_` the path of the parent whose children are ramped. One frame runs in the
// constructor, before any test body.
class HoldToy : public ToyScene {
protected:
    HoldToy(const char* scene, std::string self, std::string group)
        : ToyScene(scene), self_(std::move(self)), group_(std::move(group)) {
        frames(1);
    }
    // One value for the whole group, after checking every child carries it.
    float groupValue() {
        const std::vector<float> w = weights(group_);
        // A mismatch is recorded and the loop carries on, so a split group fails the test yet
        // still yields the first child's weight. An empty group gives -999, which no ramp here
        // reaches, so it can't pass for a resting 0.
        for (float x : w) EXPECT_EQ(x, w.front());
        return w.empty() ? -999.0f : w.front();
    }
    // The group's value in each of `n` frames, stopping early once it has not changed for 3.
    std::vector<int> ramp(int n) {
        std::vector<int> out;
        int still = 0;
        for (int f = 0; f < n && still < 3; ++f) {
            frames(1);
            const int v = static_cast<int>(groupValue());
            // Counts repeats in a row and returns to 0 on a change, so a pause of one or two
            // frames inside a ramp stays in the result. The first sample never counts as a repeat,
            // even if it equals the weight before the ramp.
            still = !out.empty() && out.back() == v ? still + 1 : 0;
            out.push_back(v);
        }
        // Drops the trailing repeats: 0 to 100 by 5 gives 21 values and three more 100s, 24
        // samples cut back to 21. Those extra frames have still run, so the scene is already past
        // the ramp's end on return.
        out.resize(out.size() - static_cast<std::size_t>(still));
        return out;
    }
    HoldBlend& controller() { return *obj(self_).getComponent<HoldBlend>(); }
    std::string self_, group_;
};

// --- flower ------------------------------------------------------------------------------

class Flower : public ::testing::Test, public HoldToy {
protected:
    Flower() : HoldToy("Flower", "Flower/Centre", "Flower/Petals") {}
};

TEST_F(Flower, LongPressesRampUpByFiveAndDownByFourRestingAboveZero) {
    down("Flower/Centre");
    EXPECT_EQ(ramp(40), range(0, 5, 21)) << "0, 5, ..., 100 over 21 frames";
    EXPECT_EQ(weight("Flower/Centre"), 100.0f);
    up();
    EXPECT_EQ(ramp(40), range(100, -4, 25)) << "100, 96, ..., 4 over 25 frames";
    EXPECT_EQ(weight("Flower/Centre"), 0.0f);
    EXPECT_EQ(controller().blendValue(), 4);
    frames(10);
    EXPECT_EQ(groupValue(), 4.0f) << "rests at 4, not 0";

    down("Flower/Centre");
    // The press resumes from the 4 the release left: 4 + 19 * 5 = 99, and one more step would pass
    // 100. The release after it therefore ends at 99 - 24 * 4 = 3.
    EXPECT_EQ(ramp(40), range(4, 5, 20)) << "the next press starts at 4 and tops out at 99";
    up();
    EXPECT_EQ(ramp(40), range(99, -4, 25));
    EXPECT_EQ(coins(), 2);
    EXPECT_EQ(text("Canvas/CoinPanel/CoinLabel"), "2");
    EXPECT_EQ(haptics(), (std::vector<std::string>{"preset soft", "preset soft"}));
}

TEST_F(Flower, TheSoundPlaysAtPressAndReleaseAndTheRampsStopItNearTheirEnds) {
    auto& sound = get<qb::AudioSource>("Sounds/Bloom");
    down("Flower/Centre");
    frames(20);  // ..., 90, 95 applied
    EXPECT_EQ(groupValue(), 95.0f);
    EXPECT_TRUE(sound.isPlaying());
    frames(1);  // the step after 95: stops, then applies 100
    EXPECT_FALSE(sound.isPlaying());
    up();
    frames(1);
    // One start from the press and one from the release; the count tells a restart from a sound
    // that merely kept playing.
    EXPECT_EQ(sound.startCount(), 2);
    EXPECT_TRUE(sound.isPlaying());
    frames(23);  // ..., 8 applied
    EXPECT_EQ(groupValue(), 8.0f);
    EXPECT_TRUE(sound.isPlaying());
    frames(1);  // the step after 8 applies 4 and keeps playing; the one after 4 stops it
    EXPECT_TRUE(sound.isPlaying());
    frames(1);
    EXPECT_FALSE(sound.isPlaying());
}

TEST_F(Flower, AShortPressRampsDownFromWhereItWasAndAReleaseElsewhereReplaysTheRest) {
    down("Flower/Centre");
    frames(9);  // 0 .. 40
    EXPECT_EQ(groupValue(), 40.0f);
    up();
    EXPECT_EQ(ramp(30), range(40, -4, 10)) << "the release stops the press ramp at 40";
    EXPECT_EQ(controller().blendValue(), 4);

    // A press on nothing only triggers the release handling: 4 applied once, the sound again.
    for (auto& c : obj("Flower/Petals").children()) c->getComponent<qb::SkinnedMeshRenderer>()->setBlendShapeWeight(0, 60.0f);
    downOnNothing();
    frames(3);
    EXPECT_EQ(groupValue(), 60.0f) << "a press elsewhere ramps nothing";
    EXPECT_EQ(coins(), 1);
    up();
    frames(1);
    // The 60 was written to the renderers only, so landing on 4 shows that the release works from
    // the controller's stored value, not from the weights.
    EXPECT_EQ(groupValue(), 4.0f);
    EXPECT_EQ(starts("Sounds/Bloom"), 3);
    frames(5);
    EXPECT_EQ(groupValue(), 4.0f);
}

// --- mid button ---------------------------------------------------------------------------

class MidButton : public ::testing::Test, public HoldToy {
protected:
    MidButton() : HoldToy("MidButton", "Board/MidButton", "Board/Bubbles") {}
    void keepChildren(int n) {
        while (obj(group_).transform().childCount() > n) obj(group_).children().back()->detach();
    }
    // Writes blend shape 0 straight to the renderers, past the controller, so a test can plant a
    // value and see whether a ramp overwrites it.
    void setGroup(float w) {
        for (auto& c : obj(group_).children()) c->getComponent<qb::SkinnedMeshRenderer>()->setBlendShapeWeight(0, w);
    }
};

TEST_F(MidButton, With116ChildrenTheRampRuns0To100AndBackTo1WithAContinuousVibration) {
    ASSERT_EQ(obj("Board/Bubbles").transform().childCount(), 116);
    down("Board/MidButton");
    // 116 - 16 = 100, so the press applies 101 values; 130 frames leave room for the three repeats
    // that end ramp().
    EXPECT_EQ(ramp(130), range(0, 1, 101));
    EXPECT_EQ(weight("Board/MidButton"), 100.0f);
    EXPECT_FALSE(get<qb::AudioSource>("Sounds/Sink").isPlaying()) << "stopped at the step after the top";
    up();
    EXPECT_EQ(ramp(130), range(100, -1, 100)) << "100 down to 1";
    EXPECT_EQ(controller().blendValue(), 100) << "the release ramp does not write blendval";
    EXPECT_EQ(haptics(), (std::vector<std::string>{"continuous intensity=0.2 sharpness=0.2 duration=3", "stop"}));
    EXPECT_EQ(coins(), 0) << "the mid button pays nothing";

    // A release elsewhere snaps the group back to the last top and ramps it down again.
    downOnNothing();
    frames(2);
    up();
    frames(1);
    EXPECT_EQ(groupValue(), 100.0f);
    // The single frame above already took the 100, leaving 99 values, 99 down to 1.
    EXPECT_EQ(ramp(130), range(99, -1, 99));
    EXPECT_EQ(haptics().back(), "stop");
    EXPECT_EQ(starts("Sounds/Sink"), 3);
}

// The edge of the child count rule: 16 - 16 = 0 lets the ramp apply a single 0, while 15 - 16 = -1
// puts the top below the start. The planted 7 tells them apart, becoming 0 in the first case and
// surviving in the second.
TEST_F(MidButton, SixteenChildrenApplyOnlyZeroAndFifteenApplyNothing) {
    keepChildren(16);
    setGroup(7.0f);
    down("Board/MidButton");
    frames(5);
    EXPECT_EQ(weights("Board/Bubbles"), std::vector<float>(16, 0.0f));
    EXPECT_EQ(controller().blendValue(), 0);
    up();
    frames(1);

    keepChildren(15);
    setGroup(7.0f);
    down("Board/MidButton");
    frames(5);
    EXPECT_EQ(weights("Board/Bubbles"), std::vector<float>(15, 7.0f)) << "the ramp ends at once";
    EXPECT_EQ(weight("Board/MidButton"), 100.0f) << "the button itself still sinks";
}

// --- content contracts -------------------------------------------------------------------

TEST(HoldBlendContract, NamesWhatEachControllerExpects) {
    // Each row holds a scene, an edit and the expected message. The first two leave the scene as
    // it is; the others break one thing each: the bubbles cut to 16, where the ramp's top is 0,
    // then one petal's mesh, then the mesh of the pressed object itself.
    qbtest::expectContracts({
        {"Flower", [](qb::Scene&) {}, ""},
        {"MidButton", [](qb::Scene&) {}, ""},
        {"MidButton", [](qb::Scene& s) {
             while (s.find("Board/Bubbles")->transform().childCount() > 16) s.find("Board/Bubbles")->children().back()->detach();
         },
         "midbuttonanimmanager.animparent: 'Board/Bubbles' has 16 children; the press ramp runs to the child count minus 16"},
        {"Flower", [](qb::Scene& s) { s.find("Flower/Petals/outer3")->getComponent<qb::SkinnedMeshRenderer>()->mesh = nullptr; },
         "flowerblendmanager.animparent: 'Flower/Petals/outer3' needs a skinned mesh"},
        {"Flower", [](qb::Scene& s) { s.find("Flower/Centre")->getComponent<qb::SkinnedMeshRenderer>()->mesh = nullptr; },
         "flowerblendmanager.(own object): 'Flower/Centre' needs a skinned mesh"},
    });
}

}  // namespace
