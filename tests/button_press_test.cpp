// Buttons show that they are held: while the mouse or a finger is down on one with the pointer
// still over it, it is pressed (drawn darker and smaller, and the window redraws for it); a
// release clicks and lets go, a slide off lets go without a click. Also the screen's dp and a
// touch target that reaches past its picture.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/CommandLine.h"
#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "quibbet/Registry.h"
#include "platform/render/Offscreen.h"
#include "quibbet/Drawn.h"
#include "platform/ui/ScrollGrid.h"
#include "quibbet/Ui.h"

class PressProbe : public qb::Component {
public:
    std::vector<int> hits;
    void Hit(int i) { hits.push_back(i); }
};
QB_REGISTER(PressProbe) { t.op("Hit", &PressProbe::Hit); }

namespace {

class Press : public ::testing::Test {
protected:
    void SetUp() override {
        auto errs = e.openScene("Buttons");
        ASSERT_TRUE(errs.empty()) << errs.front();
        run.frames(1);
        probe = e.findPath("Probe")->getComponent<PressProbe>();
    }
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    qb::Button& button(const std::string& p) { return *e.findPath(p)->getComponent<qb::Button>(); }
    glm::vec2 centre(const std::string& p) { return qb::Ui::screenRect(*e.findPath(p), e.screenSize()).center(); }
    static std::string xy(glm::vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/buttons", "", true}};
    qb::ScriptRunner run{e};
    PressProbe* probe = nullptr;
};

TEST_F(Press, HeldByMouseOrFingerItIsPressedAndRedrawnAndTheReleaseClicksAndLetsGo) {
    struct Way {
        const char* name;
        std::string down, up;
    };
    const std::string at = xy(centre("Canvas/Go"));
    const Way ways[] = {{"mouse", "pointer down " + at, "pointer up"}, {"finger", "touch begin 3 " + at, "touch end 3"}};
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        probe->hits.clear();
        const std::uint64_t before = qb::drawnRevision();
        line(w.down);
        run.frames(1);
        EXPECT_TRUE(button("Canvas/Go").pressed);  // on the very frame the press is read
        EXPECT_NE(qb::drawnRevision(), before);
        EXPECT_TRUE(probe->hits.empty());
        // Held still, nothing more to draw.
        const std::uint64_t held = qb::drawnRevision();
        run.frames(5);
        EXPECT_TRUE(button("Canvas/Go").pressed);
        EXPECT_EQ(qb::drawnRevision(), held);
        line(w.up);
        run.frames(1);
        EXPECT_FALSE(button("Canvas/Go").pressed);
        EXPECT_NE(qb::drawnRevision(), held);
        EXPECT_EQ(probe->hits, std::vector<int>{1});
    }
}

TEST_F(Press, SlidingOffLetsGoWithoutAClickAndSlidingBackHoldsAgain) {
    const glm::vec2 on = centre("Canvas/Go"), off = on + glm::vec2(0, -400);
    line("pointer down " + xy(on));
    run.frames(1);
    ASSERT_TRUE(button("Canvas/Go").pressed);
    const std::uint64_t held = qb::drawnRevision();
    line("pointer move " + xy(off));
    run.frames(1);
    EXPECT_FALSE(button("Canvas/Go").pressed);
    EXPECT_NE(qb::drawnRevision(), held);
    line("pointer move " + xy(on));
    run.frames(1);
    EXPECT_TRUE(button("Canvas/Go").pressed);
    line("pointer move " + xy(off));
    line("pointer up");
    run.frames(2);
    EXPECT_FALSE(button("Canvas/Go").pressed);
    EXPECT_TRUE(probe->hits.empty());
    // A press that began elsewhere does not hold a button it slides onto.
    line("pointer down " + xy(off));
    run.frames(1);
    line("pointer move " + xy(on));
    run.frames(2);
    EXPECT_FALSE(button("Canvas/Go").pressed);
    line("pointer up");
    run.frames(1);
    EXPECT_TRUE(probe->hits.empty());
}

TEST_F(Press, ADragThatScrollsTheCardsLetsTheHeldCardGo) {
    const glm::vec2 at = centre("Canvas/Grid/card2");
    line("pointer down " + xy(at));
    run.frames(1);
    ASSERT_TRUE(button("Canvas/Grid/card2").pressed);
    for (int i = 1; i <= 4; ++i) {
        line("pointer move " + xy(at - glm::vec2(0, 30.0f * i)));
        run.frames(1);
    }
    ASSERT_TRUE(e.findPath("Canvas/Grid")->getComponent<qb::ScrollGrid>()->dragging());
    EXPECT_FALSE(button("Canvas/Grid/card2").pressed);
    line("pointer up");
    run.frames(1);
    EXPECT_TRUE(probe->hits.empty());
}

// What is picked is kept from one pick to the next; each kind of change the UI can go through
// must show in the very next pick, with no frame in between.
TEST_F(Press, APickSeesEveryChangeOfTheUiAtOnce) {
    const glm::vec2 go = centre("Canvas/Go");
    qb::GameObject& goObj = *e.findPath("Canvas/Go");
    auto pickAt = [&](glm::vec2 p) { return qb::Ui::pick(p, e.screenSize()); };
    ASSERT_EQ(pickAt(go), &goObj);  // the label is no target
    ASSERT_EQ(qb::Ui::pickButton(go, e.screenSize()), &button("Canvas/Go"));

    // Moved away (a drawn field of its rectangle), and back.
    auto* rect = goObj.getComponent<qb::UiRect>();
    rect->position = glm::vec2(0, 1500);
    EXPECT_EQ(qb::Ui::pickButton(go, e.screenSize()), nullptr);
    EXPECT_EQ(qb::Ui::pickButton(qb::Ui::screenRect(goObj, e.screenSize()).center(), e.screenSize()), &button("Canvas/Go"));
    rect->position = glm::vec2(0, 200);
    EXPECT_EQ(qb::Ui::pickButton(go, e.screenSize()), &button("Canvas/Go"));

    // Its picture switched off: the press goes through to nothing.
    goObj.getComponent<qb::Image>()->setEnabled(false);
    EXPECT_EQ(pickAt(go), nullptr);
    goObj.getComponent<qb::Image>()->setEnabled(true);
    EXPECT_EQ(pickAt(go), &goObj);

    // Hidden, and shown.
    goObj.setActive(false);
    EXPECT_EQ(pickAt(go), nullptr);
    goObj.setActive(true);
    EXPECT_EQ(pickAt(go), &goObj);

    // A new canvas on top (the object tree), then drawn below it (its sorting order).
    qb::ObjectPtr cover = qb::GameObject::create("Cover");
    auto& cv = cover->addComponent<qb::Canvas>();
    cv.sortingOrder = 5;
    qb::ObjectPtr sheet = qb::GameObject::create("Sheet");
    auto& r = sheet->addComponent<qb::UiRect>();
    r.anchorMin = glm::vec2(0);
    r.anchorMax = glm::vec2(1);
    r.size = glm::vec2(0);
    sheet->addComponent<qb::Image>();
    cover->addChild(sheet);
    e.activeScene()->addRoot(cover);
    EXPECT_EQ(pickAt(go), e.findPath("Cover/Sheet"));
    EXPECT_EQ(qb::Ui::pickButton(go, e.screenSize()), nullptr);
    e.findPath("Cover")->getComponent<qb::Canvas>()->sortingOrder = -5;
    EXPECT_EQ(pickAt(go), &goObj);

    // A button switched off lets the press reach the one under it; none here, so nothing.
    button("Canvas/Go").setEnabled(false);
    EXPECT_EQ(qb::Ui::pickButton(go, e.screenSize()), nullptr);
    button("Canvas/Go").setEnabled(true);
    EXPECT_EQ(qb::Ui::pickButton(go, e.screenSize()), &button("Canvas/Go"));

    // Another screen size lays it out again.
    const glm::vec2 half = e.screenSize() * 0.5f;
    const glm::vec2 goHalf = qb::Ui::screenRect(goObj, half).center();
    EXPECT_EQ(qb::Ui::pickButton(goHalf, half), &button("Canvas/Go"));
}

TEST_F(Press, TheHitPaddingTakesPressesBesideThePicture) {
    const float s = e.findPath("Canvas")->getComponent<qb::Canvas>()->scaleFor(e.screenSize());
    const glm::vec2 c = centre("Canvas/Chip");
    // A 60-unit chip padded by 50 across and 40 up and down: it reaches 80 and 70 from its centre.
    struct Case {
        glm::vec2 offset;  // canvas units
        bool takes;
    };
    const Case cases[] = {{{78, 0}, true},  {{-78, 0}, true}, {{82, 0}, false}, {{0, 68}, true},
                          {{0, -68}, true}, {{0, 72}, false}, {{78, 68}, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.offset.x) + "," + std::to_string(k.offset.y));
        EXPECT_EQ(qb::Ui::pickButton(c + k.offset * s, e.screenSize()) == &button("Canvas/Chip"), k.takes);
    }
    line("pointer down " + xy(c + glm::vec2(75, 0) * s));
    run.frames(1);
    EXPECT_TRUE(button("Canvas/Chip").pressed);
    line("pointer up");
    run.frames(1);
    EXPECT_EQ(probe->hits, std::vector<int>{2});
}

TEST_F(Press, AHeldButtonDrawsDarkerAndSmaller) {
    const glm::ivec2 size(e.screenSize());
    const auto luma = [&](const std::vector<std::uint8_t>& rgb, glm::vec2 p) {
        const std::size_t i = (static_cast<std::size_t>(p.y) * size.x + static_cast<std::size_t>(p.x)) * 3;
        return (rgb[i] * 299 + rgb[i + 1] * 587 + rgb[i + 2] * 114) / 1000;
    };
    const qb::ScreenRect r = qb::Ui::screenRect(*e.findPath("Canvas/Go"), e.screenSize());
    // Inside the white button, clear of its label, and just inside its edge.
    const glm::vec2 face(r.min.x + (r.max.x - r.min.x) * 0.15f, r.center().y), edge(r.min.x + 3, r.center().y);
    const glm::vec2 far(r.min.x - 40, r.center().y);
    std::vector<std::uint8_t> up, down;
    ASSERT_EQ(qb::renderOffscreen(e, size, up), "");
    line("pointer down " + xy(r.center()));
    run.frames(1);
    ASSERT_EQ(qb::renderOffscreen(e, size, down), "");
    EXPECT_GT(luma(up, face), 240);
    EXPECT_LT(luma(down, face), luma(up, face) - 30);
    EXPECT_GT(luma(down, face), luma(up, face) / 2);  // darker, still the same button
    EXPECT_EQ(luma(up, edge), luma(up, face));
    EXPECT_NEAR(luma(down, edge), luma(down, far), 3);  // shrunk off its edge: the background shows
    line("pointer up");
    run.frames(1);
    std::vector<std::uint8_t> again;
    ASSERT_EQ(qb::renderOffscreen(e, size, again), "");
    EXPECT_EQ(again, up);
}

TEST(ScreenDp, PixelsOfADpFollowTheScreensDensityAnd160WhereItIsUnknown) {
    qb::Engine e(qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/buttons", "", true});
    EXPECT_FLOAT_EQ(e.dpToPixels(48), 48);
    const struct {
        float dpi, pixels;
    } cases[] = {{320, 96}, {480, 144}, {120, 36}, {0, 48}, {-5, 48}, {std::numeric_limits<float>::quiet_NaN(), 48}};
    for (const auto& c : cases) {
        e.setScreenDpi(c.dpi);
        EXPECT_FLOAT_EQ(e.dpToPixels(48), c.pixels) << c.dpi;
    }
    // --dpi reaches the engine; without it a headless run is at 160.
    const char* with[] = {"quibbet", "--dpi", "320", "--size", "720x1280"};
    std::string err;
    const auto cl = qb::parseCommandLine(5, with, err);
    ASSERT_TRUE(cl) << err;
    EXPECT_FLOAT_EQ(qb::engineOptions(*cl).dpi, 320);
    const char* without[] = {"quibbet", "--size", "720x1280"};
    qb::EngineOptions o{QUIBBET_TEST_DIR "/fixtures/buttons", "", true};
    o.dpi = qb::engineOptions(*qb::parseCommandLine(3, without, err)).dpi;
    EXPECT_EQ(qb::Engine(o).dpToPixels(1), 1.0f);
}

}  // namespace
