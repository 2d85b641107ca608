// The chrome of every toy of the build list, as a player meets it: the same top bar (home,
// balance, eye) in the same place, an eye that hides every other piece of chrome and brings it
// back as it was, and a camera button whose other view shows something the first did not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A box of whole pixels on the screen, top row first.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 past the last
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// A UI object that draws (an image or a text), and the pixels it touches: its rectangle, cut to
// its scrolling view and the screen.
struct Part {
    std::string path;
    Box box;
};

// The parts of the open scene's UI as drawn now, in drawing order.
std::vector<Part> drawnParts(qb::Engine& e) {
    std::set<const qb::GameObject*> ours;
    for (auto& r : e.activeScene()->roots()) walk(*r, [&](qb::GameObject& o) { ours.insert(&o); });
    const glm::vec2 screen = e.screenSize();
    std::vector<Part> out;
    for (const qb::Ui::Placed& p : qb::Ui::layout(screen)) {
        const bool image = p.image && p.image->enabled() && p.image->opacity() > 0.0f;
        const bool text = p.text && p.text->enabled() && !p.text->text.get().empty();
        if (!ours.count(p.object) || (!image && !text)) continue;
        glm::vec2 lo = glm::max(p.rect.min, glm::vec2(0)), hi = glm::min(p.rect.max, screen);
        if (p.clipped) lo = glm::max(lo, p.clip.min), hi = glm::min(hi, p.clip.max);
        const Box b{static_cast<int>(std::floor(lo.x)), static_cast<int>(std::floor(lo.y)), static_cast<int>(std::ceil(hi.x)),
                    static_cast<int>(std::ceil(hi.y))};
        if (!b.empty()) out.push_back({qb::pathOf(*p.object), b});
    }
    return out;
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

// Pixels of `box` (less those of `except`) where two pictures differ clearly.
int changed(const Picture& a, const Picture& b, const Box& box, const Box& except = {}) {
    constexpr int kClear = 24;  // summed over the three channels
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) n += !except.holds(x, y) && apart(a, x, y, b, x, y) > kClear;
    return n;
}

// Pictured at every step: each piece of chrome drawn before the eye's press is gone from the
// picture after it (nothing but the eye is drawn over the scene), the eye stays drawn, and the
// second press draws the chrome back as it was. The tree is checked too, for what would take a
// press without drawing; where no offscreen GL is at hand, only the tree and the presses.
TEST(Chrome, TheEyeHidesEveryPieceOfChromeButItselfAndBringsItBack) {
    std::string why;
    const bool pictures = qb::offscreenAvailable(why);
    for (const std::string& toy : toys()) {
        SCOPED_TRACE(toy);
        qbtest::ToyScene t(toy);
        t.frames(2);
        const std::set<std::string> before = shownUi(t.e);
        std::vector<Part> chrome = drawnParts(t.e);
        chrome.erase(std::remove_if(chrome.begin(), chrome.end(), [](const Part& p) { return p.path.rfind("Eye/", 0) == 0; }),
                     chrome.end());
        ASSERT_GE(chrome.size(), 3u) << "the home button, the coin panel and its label at the least";
        Picture shown;
        if (pictures) shown = shot(t.e);
        qb::GameObject* home = named(t.e, "Canvas", "HomeButton");
        ASSERT_NE(home, nullptr);
        const glm::vec2 homeAt = qb::Ui::screenRect(*home, t.e.screenSize()).center();

        t.line("click Eye/HideUIButton");
        t.frames(2);
        const std::set<std::string> hidden = shownUi(t.e);
        EXPECT_TRUE(hidden.count("Eye/ShowUIButton")) << "the eye is gone";
        for (const std::string& p : hidden)
            EXPECT_TRUE(p == "Eye" || p.rfind("Eye/ShowUIButton", 0) == 0) << "the eye left " << p << " on screen";
        const std::vector<Part> eyes = drawnParts(t.e);
        ASSERT_EQ(eyes.size(), 1u) << "only the eye draws";
        const Box eye = eyes[0].box;
        int fewest = 0;  // changed pixels of the part that changed least
        Picture eyeOnly;
        if (pictures) {
            eyeOnly = shot(t.e);
            // The scene beneath, pictured with the eye's canvas off as well.
            qb::Canvas& eyeCanvas = *t.e.findPath("Eye")->getComponent<qb::Canvas>();
            eyeCanvas.setEnabled(false);
            const Picture bare = shot(t.e);
            eyeCanvas.setEnabled(true);
            fewest = eyeOnly.w * eyeOnly.h;
            for (const Part& p : chrome) {
                const int n = changed(shown, eyeOnly, p.box, eye);
                EXPECT_GT(n, 0) << p.path << " is drawn as it was";
                fewest = std::min(fewest, n);
            }
            EXPECT_EQ(changed(eyeOnly, bare, {0, 0, bare.w, bare.h}, eye), 0) << "chrome is drawn over the scene";
            const int eyeDrawn = changed(eyeOnly, bare, eye), eyeArea = (eye.x1 - eye.x0) * (eye.y1 - eye.y0);
            EXPECT_GT(eyeDrawn, eyeArea / 20) << "the eye is not drawn";
            std::printf("%-12s the eye hid %zu parts of chrome (the least of them changed %d pixels) and left its own %d of %d\n",
                        toy.c_str(), chrome.size(), fewest, eyeDrawn, eyeArea);
        }

        // Hidden chrome takes no press: a tap where the home button was stays in the toy.
        t.line("pointer down " + std::to_string(homeAt.x) + " " + std::to_string(homeAt.y));
        t.frames(1);
        t.line("pointer up");
        t.line("seconds 1");
        EXPECT_EQ(t.e.activeSceneName(), toy) << "a hidden home button still answered";

        t.line("click Eye/ShowUIButton");
        t.frames(2);
        EXPECT_EQ(shownUi(t.e), before) << "the chrome did not come back as it was";
        if (pictures) {
            const Picture back = shot(t.e);
            for (const Part& p : chrome) EXPECT_EQ(changed(shown, back, p.box), 0) << p.path << " is not drawn back as it was";
            EXPECT_EQ(changed(shown, back, eye), 0) << "the eye is not drawn back as it was";
        }
        // A second round works the same (the toggle's state and the looks stay in step).
        t.line("click Eye/HideUIButton");
        t.frames(2);
        EXPECT_EQ(shownUi(t.e), hidden);
    }
    if (!pictures) GTEST_SKIP() << "the tree and the presses were checked, not the pictures: no offscreen OpenGL ES here: " << why;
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
