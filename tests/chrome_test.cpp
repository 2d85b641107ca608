// The chrome of every toy of the build list, as a player meets it: the same top bar (home,
// balance, eye) in the same place, an eye that hides every other piece of chrome and brings it
// back as it was, and a camera button whose other view shows something the first did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/app/Headless.h"
#include "platform/content/Content.h"
#include "platform/render/Offscreen.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "support/ToyScene.h"

namespace {

std::vector<std::string> toys() {
    const qb::Content content(QUIBBET_CONTENT_DIR);
    std::vector<std::string> list = content.buildList();
    list.erase(list.begin());  // the menu
    return list;
}

void walk(qb::GameObject& o, const std::function<void(qb::GameObject&)>& f) {
    f(o);
    for (auto& c : o.children()) walk(*c, f);
}

// Paths of the UI objects on screen: every object with a rect that is active in the hierarchy.
std::set<std::string> shownUi(qb::Engine& e) {
    std::set<std::string> out;
    for (auto& r : e.activeScene()->roots())
        walk(*r, [&](qb::GameObject& o) {
            if (o.getComponent<qb::UiRect>() && o.activeInHierarchy()) out.insert(qb::pathOf(o));
        });
    return out;
}

// The first object named `name` under `root`, or null.
qb::GameObject* named(qb::Engine& e, const std::string& root, const std::string& name) {
    qb::GameObject* found = nullptr;
    qb::GameObject* r = e.findPath(root);
    if (r)
        walk(*r, [&](qb::GameObject& o) {
            if (!found && o.name() == name) found = &o;
        });
    return found;
}

bool sameRect(const qb::ScreenRect& a, const qb::ScreenRect& b) {
    return glm::all(glm::lessThan(glm::abs(a.min - b.min), glm::vec2(0.5f))) &&
           glm::all(glm::lessThan(glm::abs(a.max - b.max), glm::vec2(0.5f)));
}

TEST(Chrome, EveryToyShowsTheBalanceInTheSameTopBar) {
    std::vector<qb::ScreenRect> first;
    for (const std::string& toy : toys()) {
        qbtest::ToyScene t(toy);
        t.line("set counter int 37");
        t.line("scene " + toy);  // opened again, as from the menu, with a balance to show
        t.frames(2);
        qb::GameObject* coins = named(t.e, "Canvas", "CoinPanel");
        ASSERT_NE(coins, nullptr) << toy << " has no coin panel";
        qb::GameObject* label = named(t.e, "Canvas", "CoinLabel");
        ASSERT_NE(label, nullptr) << toy;
        EXPECT_EQ(label->getComponent<qb::Text>()->text, "37") << toy << " shows another balance";
        const qb::GameObject* bar[] = {named(t.e, "Canvas", "HomeButton"), coins, t.e.findPath("Eye/HideUIButton")};
        std::vector<qb::ScreenRect> rects;
        for (const qb::GameObject* o : bar) {
            ASSERT_NE(o, nullptr) << toy;
            EXPECT_TRUE(o->activeInHierarchy()) << toy << ": " << qb::pathOf(*o);
            rects.push_back(qb::Ui::screenRect(*o, t.e.screenSize()));
        }
        if (first.empty()) first = rects;
        for (std::size_t i = 0; i < rects.size(); ++i)
            EXPECT_TRUE(sameRect(rects[i], first[i])) << toy << ": " << qb::pathOf(*bar[i]) << " is not where the first toy has it";
    }
}

TEST(Chrome, TheEyeHidesEveryPieceOfChromeButItselfAndBringsItBack) {
    for (const std::string& toy : toys()) {
        qbtest::ToyScene t(toy);
        t.frames(2);
        const std::set<std::string> before = shownUi(t.e);
        qb::GameObject* home = named(t.e, "Canvas", "HomeButton");
        ASSERT_NE(home, nullptr) << toy;
        const qb::ScreenRect r = qb::Ui::screenRect(*home, t.e.screenSize());
        const glm::vec2 homeAt = (r.min + r.max) * 0.5f;
        t.line("click Eye/HideUIButton");
        t.frames(2);
        const std::set<std::string> hidden = shownUi(t.e);
        EXPECT_TRUE(hidden.count("Eye/ShowUIButton")) << toy << ": the eye is gone";
        for (const std::string& p : hidden)
            EXPECT_TRUE(p == "Eye" || p.rfind("Eye/ShowUIButton", 0) == 0) << toy << ": the eye left " << p << " on screen";
        // Hidden chrome takes no press: a tap where the home button was stays in the toy.
        t.line("pointer down " + std::to_string(homeAt.x) + " " + std::to_string(homeAt.y));
        t.frames(1);
        t.line("pointer up");
        t.line("seconds 1");
        EXPECT_EQ(t.e.activeSceneName(), toy) << "a hidden home button still answered";
        t.line("click Eye/ShowUIButton");
        t.frames(2);
        EXPECT_EQ(shownUi(t.e), before) << toy << ": the chrome did not come back as it was";
        // A second round works the same (the toggle's state and the looks stay in step).
        t.line("click Eye/HideUIButton");
        t.frames(2);
        EXPECT_EQ(shownUi(t.e), hidden) << toy;
    }
}

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgb;
    int at(int x, int y, int c) const { return rgb[(static_cast<std::size_t>(y) * w + x) * 3 + c]; }
};

Picture shot(qb::Engine& e) {
    Picture p;
    p.w = static_cast<int>(e.screenSize().x);
    p.h = static_cast<int>(e.screenSize().y);
    EXPECT_EQ(qb::renderOffscreen(e, {p.w, p.h}, p.rgb), "");
    return p;
}

int apart(const Picture& a, int ax, int ay, const Picture& b, int bx, int by) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d += std::abs(a.at(ax, ay, c) - b.at(bx, by, c));
    return d;
}

// Of the pixels where either picture shows the board (not the background, which both views
// share: per row, the middle of the four edge pixels), the share that differ clearly; with
// `mirrored`, b is read right to left. Counting board pixels only, a small board weighs as
// much as a large one.
double boardDiffers(const Picture& a, const Picture& b, bool mirrored) {
    constexpr int kClear = 60;  // summed over the three channels
    long differ = 0, board = 0;
    for (int y = 0; y < a.h; ++y) {
        int bg[3];
        for (int c = 0; c < 3; ++c) {
            int s[4] = {a.at(1, y, c), a.at(a.w - 2, y, c), b.at(1, y, c), b.at(b.w - 2, y, c)};
            std::sort(s, s + 4);
            bg[c] = s[1];
        }
        auto onBoard = [&](const Picture& p, int x) {
            int d = 0;
            for (int c = 0; c < 3; ++c) d += std::abs(p.at(x, y, c) - bg[c]);
            return d > kClear;
        };
        for (int x = 0; x < a.w; ++x) {
            const int bx = mirrored ? a.w - 1 - x : x;
            if (!onBoard(a, x) && !onBoard(b, bx)) continue;
            ++board;
            differ += apart(a, x, y, b, bx, y) > kClear;
        }
    }
    return board ? static_cast<double>(differ) / static_cast<double>(board) : 0.0;
}

TEST(Chrome, TheCameraButtonShowsTheBoardFromAnotherSide) {
    std::string why;
    if (!qb::offscreenAvailable(why)) GTEST_SKIP() << "no offscreen OpenGL ES here: " << why;
    int toysWithACamera = 0;
    for (const std::string& toy : toys()) {
        qbtest::ToyScene t(toy);
        t.frames(2);
        int cameras = 0;
        for (auto& r : t.e.activeScene()->roots())
            walk(*r, [&](qb::GameObject& o) { cameras += o.getComponent<qb::Camera>() != nullptr; });
        qb::GameObject* button = named(t.e, "Canvas", "CamButton");
        if (!button) button = named(t.e, "Canvas", "ViewButton");
        if (cameras < 2) {
            EXPECT_EQ(button, nullptr) << toy << " has a camera button and one view";
            continue;
        }
        ASSERT_NE(button, nullptr) << toy << " has two views and no camera button";
        ++toysWithACamera;
        const std::string cam = qb::pathOf(*button);
        // Each view is pictured with the chrome hidden by the eye, so only the board is compared.
        t.line("click Eye/HideUIButton");
        t.frames(2);
        const Picture front = shot(t.e);
        t.line("click Eye/ShowUIButton");
        t.line("click " + cam);
        t.frames(30);
        t.line("click Eye/HideUIButton");
        t.frames(2);
        const Picture other = shot(t.e);
        // A two-faced board seen from straight behind looks like the front or its mirror image,
        // and one seen a little from the side still does (the straight views measured 0-35%,
        // the first view turned 30 degrees 43%): neither counts as another side.
        const double plain = boardDiffers(front, other, false), mirror = boardDiffers(front, other, true);
        EXPECT_GT(plain, 0.6) << toy << ": the other view looks like the first";
        EXPECT_GT(mirror, 0.6) << toy << ": the other view looks like the first, mirrored";
        std::printf("%-12s the other view differs from the first on %.0f%% of the board, from its mirror on %.0f%%\n",
                    toy.c_str(), 100 * plain, 100 * mirror);
    }
    EXPECT_GE(toysWithACamera, 10);
}

}  // namespace
