// The menu on the screens players hold: at least two columns on every portrait phone, more on
// a tablet and sideways, the cards above the banner and whole at rest, and each card seen
// whole takes a tap at its centre through the input path: a toy opens, a lock asks for coins
// or a video.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/app/Headless.h"
#include "platform/ui/ScrollGrid.h"
#include "quibbet/Ui.h"
#include "shell/QuibbetUIManager.h"

namespace {

// One case of the suite. The size is handed to the engine as the screen size, and columns is the
// exact count the grid must report there, not a lower bound.
struct Screen {
    glm::vec2 size;
    int columns;
};

// The comparisons are strict, so rectangles that merely share an edge do not overlap: a view
// ending at y 700 and a banner starting at y 700 pass as separate.
bool overlaps(const qb::ScreenRect& a, const qb::ScreenRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// Builds the two numbers that the "pointer down" script line takes. std::to_string writes six
// decimals, so 360 goes out as "360.000000".
std::string at(glm::vec2 p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// Holds one engine and the script runner built on it. Both pointers are null until open() has run,
// so each test calls it before anything else.
class MenuLayout : public ::testing::TestWithParam<Screen> {
protected:
    // Replaces the engine and its runner with fresh ones, so it may be called again within a test.
    // References found through the earlier engine must not be used after that. The size is set
    // before the scene opens, and one frame runs before a test measures anything.
    void open() {
        e = std::make_unique<qb::Engine>(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
        e->setScreenSize(GetParam().size);
        ASSERT_TRUE(e->openScene("QuibbetMainMenu").empty());
        run = std::make_unique<qb::ScriptRunner>(*e);
        run->frames(1);
    }
    qb::ScreenRect rect(const qb::GameObject& o) { return qb::Ui::screenRect(o, e->screenSize()); }
    // Declared before the runner because members are destroyed in reverse order: the runner goes
    // first, while the engine it was built on still exists.
    std::unique_ptr<qb::Engine> e;
    std::unique_ptr<qb::ScriptRunner> run;
};

TEST_P(MenuLayout, ColumnsFillTheWidthAndEveryCardInSightIsWholeAboveTheBanner) {
    open();
    const glm::vec2 screen = GetParam().size;
    qb::GameObject& toys = *e->findPath("Canvas/Toys");
    const auto* grid = toys.getComponent<qb::ScrollGrid>();
    EXPECT_EQ(grid->columns(), GetParam().columns);
    qb::ScreenRect banner;
    ASSERT_TRUE(qb::Ui::bannerStrip(screen, banner)) << "the menu shows its banner";
    const qb::ScreenRect view = rect(toys);
    EXPECT_FALSE(overlaps(view, banner));
    // Screen y grows downwards, so a panel lies above the view when its max.y is no greater than
    // the view's min.y.
    EXPECT_LE(rect(*e->findPath("Canvas/CoinPanel")).max.y, view.min.y);
    EXPECT_LE(rect(*e->findPath("Canvas/Title")).max.y, view.min.y);
    // The row spans the view less its padding: no wide empty margins.
    const auto& cards = toys.children();
    // Children fill the grid row by row, so the first card and the one at index columns - 1 are
    // the two ends of the top row.
    const qb::ScreenRect first = rect(*cards.front()), last = rect(*cards[static_cast<std::size_t>(grid->columns() - 1)]);
    const float scale = qb::Ui::canvasOf(toys)->scaleFor(screen);
    // The padding is in canvas units and the rectangles are in pixels, hence the scale. A padding
    // of 20 at a scale of 0.5 takes 2 * 20 * 0.5 = 20 pixels off the view's width.
    EXPECT_NEAR(last.max.x - first.min.x, view.max.x - view.min.x - 2 * grid->padding.x * scale, 1.0f);

    std::vector<std::string> seen;
    for (auto& card : cards) {
        const qb::ScreenRect r = rect(*card);
        // Cards scrolled wholly out of the view are skipped. One that shows even in part goes on
        // to the checks below and must be whole.
        if (!overlaps(r, view)) continue;
        seen.push_back(card->name());
        EXPECT_GE(r.min.y, view.min.y - 0.5f) << card->name() << " is cut at the view's top";
        EXPECT_LE(r.max.y, view.max.y + 0.5f) << card->name() << " is cut at the view's bottom";
        EXPECT_FALSE(overlaps(r, banner)) << card->name() << " lies under the banner";
    }
    // At least two whole rows in sight.
    EXPECT_GE(seen.size(), static_cast<std::size_t>(2 * grid->columns())) << seen.size() << " cards in sight";
}

TEST_P(MenuLayout, ATapAtTheCentreOfEachCardInSightOpensItsToyOrItsLock) {
    open();
    std::vector<std::string> names;
    {
        // The block ends these references before the loop calls open() and destroys their engine.
        // What is carried over is the cards' names, copied as strings.
        qb::GameObject& toys = *e->findPath("Canvas/Toys");
        const qb::ScreenRect view = rect(toys);
        for (auto& card : toys.children())
            if (overlaps(rect(*card), view)) names.push_back(card->name());
    }
    // With no names the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Each card gets its own engine, so a scene change, link or ad request from the previous
        // tap cannot upset the counts of exactly one below.
        open();
        qb::GameObject& card = *e->findPath("Canvas/Toys/" + name);
        const glm::vec2 c = rect(card).center();
        // runLine returns an error text, empty on success. A frame runs between press and release
        // so that the two reach the input path in separate frames.
        ASSERT_EQ(run->runLine("pointer down " + at(c)), "");
        run->frames(1);
        ASSERT_EQ(run->runLine("pointer up"), "");
        run->frames(1);
        // A lock is an active child of the card that carries a button. Null means the card is open
        // and the tap should start its toy.
        auto* lock = [&]() -> qb::GameObject* {
            for (auto& k : card.children())
                if (k->activeSelf() && k->getComponent<qb::Button>()) return k.get();
            return nullptr;
        }();
        const int index = e->buildIndexOf(name);
        auto* ui = e->findPath("Menu")->getComponent<QuibbetUIManager>();
        if (name == "Promo") {
            ASSERT_NE(e->recordingLinks(), nullptr);
            EXPECT_EQ(e->recordingLinks()->records().size(), 1u);
        } else if (!lock) {
            EXPECT_EQ(ui->index1, index);
            EXPECT_NE(e->findActive("bar"), nullptr) << "the loading screen is up";
        } else if (lock->getComponentByType("unlockSystem")) {
            EXPECT_TRUE(e->findPath("Canvas/NotEnoughCoins")->activeSelf()) << "no coins: the panel says so";
            EXPECT_EQ(e->findActive("bar"), nullptr);
        } else {
            std::size_t videos = 0;
            // Adds one for each rewarded request, as a true comparison converts to 1; requests of
            // other kinds add 0.
            for (auto& r : e->recordingAds()->requests()) videos += r.op == "rewarded";
            EXPECT_EQ(videos, 1u);
            EXPECT_EQ(e->findActive("bar"), nullptr);
        }
    }
}

// Portrait phones (16:9 to 20:9, the browser's 360x800 and 412x915 among them), a tablet, and
// phones held sideways.
INSTANTIATE_TEST_SUITE_P(Screens, MenuLayout,
                         ::testing::Values(Screen{{720, 1280}, 2}, Screen{{1080, 2400}, 2}, Screen{{1440, 3200}, 2},
                                           Screen{{360, 800}, 2}, Screen{{412, 915}, 2}, Screen{{360, 640}, 2},
                                           Screen{{1536, 2048}, 3}, Screen{{1280, 720}, 5}, Screen{{640, 360}, 5},
                                           Screen{{2400, 1080}, 5}),
                         [](const auto& info) {
                             // Names cases like "720x1280". Test names must be unique and hold
                             // just letters, digits and underscores, so the sizes are cut to whole
                             // numbers and joined by an x.
                             return std::to_string(int(info.param.size.x)) + "x" + std::to_string(int(info.param.size.y));
                         });

}  // namespace
