// The scrolling card grid: columns from the width, cells of at least 48 dp, drag and wheel
// scrolling clamped to the content, a drag that never clicks, and cards scrolled out of
// the view that can be neither seen nor pressed.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "quibbet/Registry.h"
#include "platform/ui/ScrollGrid.h"
#include "quibbet/Ui.h"

class CardProbe : public qb::Component {
public:
    std::vector<int> picked;
    void Pick(int i) { picked.push_back(i); }
};
QB_REGISTER(CardProbe) { t.op("Pick", &CardProbe::Pick); }

namespace {

class Scroll : public ::testing::Test {
protected:
    void open(glm::vec2 size) {
        e.setScreenSize(size);
        auto errs = e.openScene("Cards");
        ASSERT_TRUE(errs.empty()) << errs.front();
        run.frames(1);
        grid = e.findPath("Canvas/Grid")->getComponent<qb::ScrollGrid>();
        probe = e.findPath("Probe")->getComponent<CardProbe>();
    }
    void line(const std::string& l) { ASSERT_EQ(run.runLine(l), "") << l; }
    qb::ScreenRect rect(const std::string& p) { return qb::Ui::screenRect(*e.findPath(p), e.screenSize()); }
    float scale() { return e.findPath("Canvas")->getComponent<qb::Canvas>()->scaleFor(e.screenSize()); }
    std::string at(glm::vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

    qb::Engine e{qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/scroll", "", true}};
    qb::ScriptRunner run{e};
    qb::ScrollGrid* grid = nullptr;
    CardProbe* probe = nullptr;
};

TEST_F(Scroll, ColumnsFollowTheWidthAndCellsKeepAtLeast48Dp) {
    struct Case {
        glm::vec2 screen;
        int columns;
        float dpi = qb::Engine::kDefaultDpi;
    };
    const Case cases[] = {{{720, 1280}, 2},      {{1280, 720}, 4},       {{2560, 720}, 5}, {{240, 1280}, 1},
                          {{20, 1280}, 1},       {{20, 1280}, 1, 480.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y) + " at " + std::to_string(c.dpi));
        e.setScreenDpi(c.dpi);
        open(c.screen);
        EXPECT_EQ(grid->columns(), c.columns);
        const float minPx = e.dpToPixels(48.0f);
        for (int i = 0; i < 12; ++i) {
            const qb::ScreenRect r = rect("Canvas/Grid/card" + std::to_string(i));
            EXPECT_GE(r.max.x - r.min.x, minPx - 1e-3f);
            EXPECT_GE(r.max.y - r.min.y, minPx - 1e-3f);
        }
        // Reading order: along a row, then down.
        const qb::ScreenRect first = rect("Canvas/Grid/card0"), next = rect("Canvas/Grid/card1");
        if (c.columns > 1) EXPECT_GT(next.min.x, first.max.x);
        else EXPECT_GT(next.min.y, first.max.y);
    }
    // A resized window reflows at the next frame.
    e.setScreenSize({1280, 720});
    run.frames(1);
    EXPECT_EQ(grid->columns(), 4);
}

TEST_F(Scroll, TheWheelScrollsOverTheViewOnlyAndStopsAtBothEnds) {
    open({720, 1280});
    ASSERT_GT(grid->maxScroll(), 0.0f);
    const glm::vec2 mid = rect("Canvas/Grid").center();
    line("wheel " + at(mid) + " 1");  // already at the top
    line("frames 1");
    EXPECT_EQ(grid->scroll(), 0.0f);
    line("wheel " + at(mid) + " -1");
    line("frames 1");
    EXPECT_FLOAT_EQ(grid->scroll(), grid->wheelStep);
    line("wheel 360 100 -1");  // over the header
    line("frames 1");
    EXPECT_FLOAT_EQ(grid->scroll(), grid->wheelStep);
    line("wheel " + at(mid) + " -100");
    line("frames 1");
    EXPECT_FLOAT_EQ(grid->scroll(), grid->maxScroll());
    // The last card's bottom then sits one padding above the view's bottom.
    EXPECT_NEAR(rect("Canvas/Grid/card11").max.y, rect("Canvas/Grid").max.y - 20 * scale(), 0.5f);
    // A panel drawn over the view takes the wheel from it.
    e.findPath("Canvas/Cover")->setActive(true);
    line("wheel " + at(mid) + " 3");
    line("frames 1");
    EXPECT_FLOAT_EQ(grid->scroll(), grid->maxScroll());
}

TEST_F(Scroll, ADragScrollsWithoutClickingAndATapStillClicks) {
    open({720, 1280});
    const glm::vec2 p = rect("Canvas/Grid/card2").center();
    // A finger drag of 150 px up: the content follows, no card is clicked.
    line("touch begin 0 " + at(p));
    line("frames 1");
    for (int step = 1; step <= 5; ++step) {
        line("touch move 0 " + at(p - glm::vec2(0, 30 * step)));
        line("frames 1");
    }
    line("touch end 0");
    line("frames 1");
    EXPECT_NEAR(grid->scroll(), 150 / scale(), 1e-2f);
    EXPECT_TRUE(probe->picked.empty());
    // The same with the mouse, back down, released in the move's frame.
    const glm::vec2 q = rect("Canvas/Grid/card4").center();
    line("pointer down " + at(q));
    line("frames 1");
    line("pointer move " + at(q + glm::vec2(0, 60)));
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_NEAR(grid->scroll(), (150 - 60) / scale(), 1e-2f);
    EXPECT_TRUE(probe->picked.empty());
    // A press that wanders less than the threshold is a click; buttons were given back.
    const glm::vec2 r = rect("Canvas/Grid/card3").center();
    line("pointer down " + at(r));
    line("frames 1");
    line("pointer move " + at(r + glm::vec2(3, 5)));
    line("frames 1");
    line("pointer up");
    line("frames 1");
    EXPECT_EQ(probe->picked, std::vector<int>{3});
    EXPECT_NEAR(grid->scroll(), (150 - 60) / scale(), 1e-2f);
}

TEST_F(Scroll, ACardScrolledUnderTheHeaderCannotBePressed) {
    open({720, 1280});
    grid->setScroll(250);  // card0 now starts above the view's top edge
    const qb::ScreenRect card = rect("Canvas/Grid/card0"), view = rect("Canvas/Grid");
    ASSERT_LT(card.min.y, view.min.y);
    ASSERT_GT(card.max.y, view.min.y);
    const glm::vec2 hidden{card.center().x, (card.min.y + view.min.y) / 2};
    const glm::vec2 shown{card.center().x, (card.max.y + view.min.y) / 2};
    EXPECT_EQ(qb::Ui::pick(hidden, e.screenSize()), nullptr);
    EXPECT_EQ(qb::Ui::pick(shown, e.screenSize()), e.findPath("Canvas/Grid/card0"));
    qb::ScreenRect clip;
    ASSERT_TRUE(qb::Ui::clipRect(*e.findPath("Canvas/Grid/card0"), e.screenSize(), clip));
    EXPECT_EQ(clip.min, view.min);
    EXPECT_EQ(clip.max, view.max);
}

TEST_F(Scroll, ClickScrollsACardIntoViewFirst) {
    open({720, 1280});
    // Just far enough: the card's far edge meets the view's.
    line("click Canvas/Grid/card11");
    EXPECT_EQ(probe->picked, std::vector<int>{11});
    EXPECT_NEAR(rect("Canvas/Grid/card11").max.y, rect("Canvas/Grid").max.y, 0.5f);
    line("click Canvas/Grid/card0");
    EXPECT_EQ(probe->picked, (std::vector<int>{11, 0}));
    EXPECT_NEAR(rect("Canvas/Grid/card0").min.y, rect("Canvas/Grid").min.y, 0.5f);
}

TEST(ScrollMenu, EveryCardOfTheMenuCanBeScrolledIntoSightAndPressedAtEitherOrientation) {
    for (glm::vec2 screen : {glm::vec2(720, 1280), glm::vec2(1280, 720), glm::vec2(360, 640)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
        e.setScreenSize(screen);
        ASSERT_TRUE(e.openScene("QuibbetMainMenu").empty());
        qb::ScriptRunner run(e);
        run.frames(1);
        qb::GameObject& toys = *e.findPath("Canvas/Toys");
        const qb::ScreenRect view = qb::Ui::screenRect(toys, screen);
        const float dp = e.dpToPixels(1.0f);
        ASSERT_GE(toys.children().size(), 10u);
        for (auto& card : toys.children()) {
            qb::ScrollGrid::bringIntoView(*card);
            const qb::ScreenRect r = qb::Ui::screenRect(*card, screen);
            EXPECT_GE((r.max.x - r.min.x) / dp, 48.0f) << card->name();
            EXPECT_GE((r.max.y - r.min.y) / dp, 48.0f) << card->name();
            EXPECT_GE(r.min.y, view.min.y - 0.5f) << card->name();
            EXPECT_LE(r.max.y, view.max.y + 0.5f) << card->name();
            qb::Button* b = qb::Ui::pickButton(r.center(), screen);
            ASSERT_NE(b, nullptr) << card->name();
            EXPECT_TRUE(&b->gameObject() == card.get() || b->gameObject().parent() == card.get()) << card->name();
        }
        // The coin label and the title stay clear of the cards.
        EXPECT_LE(qb::Ui::screenRect(*e.findPath("Canvas/CoinPanel"), screen).max.y, view.min.y);
    }
}

TEST(ScrollScript, WheelLineWantsThreeNumbers) {
    qb::Engine e(qb::EngineOptions{QUIBBET_TEST_DIR "/fixtures/scroll", "", true});
    qb::ScriptRunner run(e);
    EXPECT_EQ(run.runLine("wheel 1 2"), "usage: wheel X Y N");
    EXPECT_EQ(run.runLine("wheel 1 2 x"), "usage: wheel X Y N (pixels, notches)");
    EXPECT_EQ(run.runLine("wheel 1 2 -1.5"), "");
}

}  // namespace
