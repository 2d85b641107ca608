// The ball board of "BallSets": QuibbetToyThreeChange's tabs, highlights, board materials,
// material options and ball sets on the real scene, its press reward, the restore of the chosen
// look after a restart, the panel's show/hide wiring and the content contract.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customization/QuibbetToyThreeChange.h"
#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "quibbet/Ui.h"
#include "support/RememberLooks.h"

namespace fs = std::filesystem;

namespace {

// Plays the real scene through script lines and compares what the customizer leaves behind,
// written as short strings of materials, marks and visible objects. The BallSets fixture owns an
// engine with the scene open, sends numbered choices to the customizer on the board and reads the
// scene back. Settings stay in memory unless a folder is given, which lets the restore test open a
// second engine on the first one's data. The contract tests skip the fixture: they build the
// scene, damage it and read the reported problems.
const char* const kSets[] = {"Bubbles", "Cubes", "Stars", "Triangles", "Ovals", "Drops"};
// In swatch order: swatch 6 + k chooses option k, and the name is part of its materials' names.
const char* const kOptions[] = {"candy", "lemon", "grape", "fire", "stripes", "rainbow"};
const std::string kLabel = "Canvas/CoinPanel/CoinLabel";

class BallSets {
public:
    // Without a folder the settings live in memory, so tests cannot see each other's choices. The
    // options are filled in by a lambda because the engine is constructed in the initializer list.
    explicit BallSets(const std::string& dataDir = "")
        : e{[&] {
              qb::EngineOptions o;
              o.dataDir = dataDir;
              o.memorySettings = dataDir.empty();
              return o;
          }()} {
        // Problems are thrown because a constructor cannot use the ASSERT macros; the test
        // framework reports the exception as a failure of the running test.
        auto errs = e.openScene("BallSets");
        if (!errs.empty()) throw std::runtime_error(errs.front());
        // One frame is run so that the tests start from a scene that has already ticked.
        line("frames 1");
    }
    void line(const std::string& l) {
        const std::string err = run.runLine(l);
        if (!err.empty()) throw std::runtime_error(l + ": " + err);
    }
    // Values are swatch numbers: 0 to 5 choose the board, 6 to 11 a material option, and 12 to 16
    // the sets 1 to 5. Set 0 has no swatch and is what a fresh scene shows.
    void pick(int v) { line("call root/Board QuibbetToyThreeChange DimpleChildSelection " + std::to_string(v)); }
    // Values 0, 1 and 2 open the board, balls and sets rows; 3, 4 and 5 close them in the same
    // order.
    void tab(int v) { line("call root/Board QuibbetToyThreeChange BaseSelection " + std::to_string(v)); }

    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    // Reads the object's own switch only, so an object under a hidden parent can still count as
    // active.
    bool active(const std::string& p) { return obj(p).activeSelf(); }
    std::string ball(int n) { return "root/Balls/ball" + std::to_string(n); }
    // The material names of a ball's two slots, "body,rim".
    std::string paint(const std::string& p) {
        std::string s;
        // An empty slot is written as "-", which keeps the slots countable and makes a lost
        // material visible in a failed comparison.
        for (auto& m : obj(p).getComponent<qb::MeshRenderer>()->materials) s += (s.empty() ? "" : ",") + (m ? m->name : "-");
        return s;
    }
    // The materials a ball has before an option is chosen. Balls are numbered through all sets,
    // four to a set, so ball 13 is ball 1 of set 3: "bs_set3_ball1,bs_set3_rim1".
    std::string authored(int n) {
        const int s = n / 4, b = n % 4;
        return "bs_set" + std::to_string(s) + "_ball" + std::to_string(b) + ",bs_set" + std::to_string(s) + "_rim" + std::to_string(b);
    }
    std::vector<int> shownBalls() {
        std::vector<int> out;
        for (int n = 0; n < 24; ++n)
            if (active(ball(n))) out.push_back(n);
        return out;
    }
    std::vector<std::string> shownSets() {
        std::vector<std::string> out;
        for (const char* s : kSets)
            if (active(std::string("Sets/") + s)) out.push_back(s);
        return out;
    }
    std::string swatch(int i) { return "Canvas/Panel/Swatches/Swatch" + std::to_string(i); }
    // Per swatch of [first, last]: 'Y' marked (outline on, yellow), '.' unmarked (off, white),
    // '?' anything else.
    std::string marks(int first, int last) {
        std::string out;
        for (int i = first; i <= last; ++i) {
            qb::GameObject& s = obj(swatch(i));
            const bool outline = s.getComponent<qb::Outline>()->enabled();
            const glm::vec4 c = s.getComponent<qb::Image>()->color;
            const bool yellow = c == glm::vec4(1.0f, 0.9215686f, 0.0156863f, 1.0f);
            const bool white = c == glm::vec4(1.0f);
            // Outline and colour must agree; a swatch with only one of them changed comes out as
            // '?' and fails the comparison.
            out += outline && yellow ? 'Y' : !outline && white ? '.' : '?';
        }
        return out;
    }
    std::string shownSwatches() {
        std::string out;
        for (int i = 0; i < 17; ++i) out += active(swatch(i)) ? 'S' : '-';
        return out;
    }
    // The first three places are the closed looks of the tabs, the last three the open ones. All
    // closed reads "TTT---"; with the board row open its closed look gives way to its open one,
    // "-TTT--".
    std::string tabLooks() {
        std::string out;
        for (const char* t : {"BoardTab", "BallsTab", "SetsTab", "BoardTabOpen", "BallsTabOpen", "SetsTabOpen"})
            out += active(std::string("Canvas/Panel/Tabs/") + t) ? 'T' : '-';
        return out;
    }
    // Everything the customizer can change, for "nothing changed" checks.
    std::string state() {
        std::string s = paint("root/Board") + "|" + shownSwatches() + "|" + tabLooks() + "|" + marks(0, 16) + "|";
        for (int n = 0; n < 24; ++n) s += paint(ball(n)) + (active(ball(n)) ? "+" : "-");
        for (auto& set : shownSets()) s += set;
        return s;
    }
    // Lists requests from the engine's start on, so the tests compare running totals.
    std::vector<std::string> haptics() {
        std::vector<std::string> out;
        for (auto& r : e.recordingHaptics()->requests()) out.push_back(r.describe());
        return out;
    }

    // Must stay declared before the script runner, which is initialized with it and has to be
    // destroyed first.
    qb::Engine e;
    qb::ScriptRunner run{e};
};

// Builds the expected names: option 2 with pair 'a' is "bs_grape_a", or
// "bs_grape_a,bs_grape_a_rim" with the rim. Even balls take pair a, odd balls pair b.
std::string option(int k, char pair, bool withRim) {
    std::string s = std::string("bs_") + kOptions[k] + "_" + pair;
    return withRim ? s + "," + s + "_rim" : s;
}

TEST(BallSetsCustomizer, AnOptionOnSetZeroUsesItsDefaultsInTheFirstSlotOnly) {
    BallSets b;
    b.pick(6 + 2);
    // On set 0 the option replaces the body alone, so the authored rim has to survive in the
    // second slot.
    EXPECT_EQ(b.paint(b.ball(0)), option(2, 'a', false) + ",bs_set0_rim0");
    EXPECT_EQ(b.paint(b.ball(2)), option(2, 'a', false) + ",bs_set0_rim2");
    EXPECT_EQ(b.paint(b.ball(1)), option(2, 'b', false) + ",bs_set0_rim1");
    EXPECT_EQ(b.paint(b.ball(3)), option(2, 'b', false) + ",bs_set0_rim3");
    for (int n = 4; n < 24; ++n) EXPECT_EQ(b.paint(b.ball(n)), b.authored(n)) << "only the shown set changes";
    EXPECT_EQ(b.marks(6, 11), "..Y...");
    b.pick(6 + 1);
    EXPECT_EQ(b.marks(6, 11), ".Y....");
    EXPECT_EQ(b.marks(0, 5), "......") << "rows are marked on their own";
}

TEST(BallSetsCustomizer, ASetChoiceShowsOnlyThatSetAndItsEntry) {
    BallSets b;
    EXPECT_EQ(b.shownBalls(), (std::vector<int>{0, 1, 2, 3}));
    b.pick(12 + 0);
    EXPECT_EQ(b.shownBalls(), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(b.shownSets(), std::vector<std::string>{"Cubes"});
    EXPECT_EQ(b.marks(12, 16), "Y....");
    for (int n = 0; n < 24; ++n) EXPECT_EQ(b.paint(b.ball(n)), b.authored(n)) << "no option chosen yet";

    // An option then changes the shown set only, with the whole pair per ball.
    b.pick(12 + 2);
    b.pick(6 + 2);
    EXPECT_EQ(b.paint(b.ball(12)), option(2, 'a', true));
    EXPECT_EQ(b.paint(b.ball(14)), option(2, 'a', true));
    EXPECT_EQ(b.paint(b.ball(13)), option(2, 'b', true));
    EXPECT_EQ(b.paint(b.ball(15)), option(2, 'b', true));
    EXPECT_EQ(b.paint(b.ball(4)), b.authored(4));
    EXPECT_EQ(b.paint(b.ball(0)), b.authored(0));
}

TEST(BallSetsCustomizer, ASetChoiceGivesEverySetTheChosenOption) {
    BallSets b;
    // Chosen while set 0 is shown, so at this point only set 0's bodies carry it; the set choice
    // that follows has to spread it.
    b.pick(6 + 4);
    b.pick(12 + 4);
    for (int n = 0; n < 24; ++n)
        EXPECT_EQ(b.paint(b.ball(n)), option(4, n % 2 ? 'b' : 'a', true)) << "ball " << n << ", set 0 included";
    EXPECT_EQ(b.shownBalls(), (std::vector<int>{20, 21, 22, 23}));
    EXPECT_EQ(b.shownSets(), std::vector<std::string>{"Drops"});
    EXPECT_EQ(b.marks(12, 16), "....Y");
    EXPECT_EQ(b.marks(6, 11), "....Y.");
}

TEST(BallSetsCustomizer, ABoardSwatchSetsTheBoardAndMarksItsRow) {
    BallSets b;
    b.pick(3);
    EXPECT_EQ(b.paint("root/Board"), "bs_board_peach");
    EXPECT_EQ(b.marks(0, 5), "...Y..");
    b.pick(5);
    EXPECT_EQ(b.paint("root/Board"), "bs_board_night");
    EXPECT_EQ(b.marks(0, 5), ".....Y");
}

TEST(BallSetsCustomizer, TabsOpenOneRowAndCloseTheirOwn) {
    BallSets b;
    EXPECT_EQ(b.tabLooks(), "TTT---");
    EXPECT_EQ(b.shownSwatches(), std::string(17, '-'));
    struct Case {
        int value;
        const char* swatches;
        const char* looks;
    };
    // The rows build on each other, since each starts from the tabs the one before left open.
    // Reordering them changes what is expected.
    const Case cases[] = {
        {0, "SSSSSS-----------", "-TTT--"},
        {2, "------------SSSSS", "TT---T"},
        {1, "------SSSSSS-----", "T-T-T-"},
        {4, "-----------------", "TTT---"},
        {0, "SSSSSS-----------", "-TTT--"},
        {5, "-----------------", "-TTT--"},  // closing a tab that is not open leaves the open one's look
        {3, "-----------------", "TTT---"},
    };
    for (const Case& c : cases) {
        b.tab(c.value);
        EXPECT_EQ(b.shownSwatches(), c.swatches) << c.value;
        EXPECT_EQ(b.tabLooks(), c.looks) << c.value;
    }
}

TEST(BallSetsCustomizer, ValuesOutsideTheRowsChangeNothing) {
    BallSets b;
    // An option and an open tab are set first, so a stray value that resets the look to its start
    // is noticed as well.
    b.pick(6 + 3);
    b.tab(2);
    const std::string before = b.state();
    // The last swatch is 16, so 17 is the first value past the end; for the tabs below it is 6.
    for (int v : {17, 18, -1, 1000}) b.pick(v);
    for (int v : {6, 7, -1}) b.tab(v);
    EXPECT_EQ(b.state(), before);
}

// The customizer ticks on every new press, hit or not; the shown set's press toy adds its own
// tick for a press that hits something.
TEST(BallSetsPress, APressOnTheToyPaysAndEveryPressTicks) {
    BallSets b;
    b.line("tap root/Balls/ball2");
    EXPECT_EQ(b.e.settings().getInt("counter"), 1);
    EXPECT_EQ(b.obj(kLabel).getComponent<qb::Text>()->text, "1");
    // One tick comes from the customizer and one from the shown set's press toy, while the coin is
    // paid once.
    EXPECT_EQ(b.haptics(), (std::vector<std::string>{"preset medium", "preset medium"}));
    b.line("pointer down 360 640");  // between the balls: nothing there
    b.line("frames 1");
    b.line("pointer up");
    b.line("frames 1");
    EXPECT_EQ(b.e.settings().getInt("counter"), 1);
    EXPECT_EQ(b.haptics().size(), 3u) << "a press on nothing still ticks once";
    // A held press pays once: only the frame it goes down counts.
    b.line("hold root/Balls/ball0 20");
    EXPECT_EQ(b.e.settings().getInt("counter"), 2);
    // Three ticks so far plus two for this press; the 20 held frames add none.
    EXPECT_EQ(b.haptics().size(), 5u);
}

// The shown set's own entry plays it: two balls side by side down turn the ring over, the
// other two turn it back; a hidden set's entry plays nothing.
TEST(BallSetsPress, TheShownSetsEntryPushesItsBallsAndTurnsTheRing) {
    // Set 0 is shown from the start and set 3 has to be chosen, so both ways of bringing a set's
    // entry into play are covered.
    for (int set : {0, 3}) {
        BallSets b;
        // Set swatches begin with set 1 at 12, so set 3 is value 12 + 3 - 1 = 14.
        if (set > 0) b.pick(12 + set - 1);
        const auto ringY = [&] { return b.obj("root/Ring").transform().eulerAngles().y; };
        const auto weight = [&](int n) { return qb::firstBlendWeight(b.obj(b.ball(n))); };
        b.line("tap " + b.ball(4 * set + 0));
        b.line("tap " + b.ball(4 * set + 1));
        b.line("frames 8");
        EXPECT_EQ(weight(4 * set + 0), 24.0f) << set;
        EXPECT_EQ(weight(4 * set + 1), 24.0f) << set;
        // Time for the ring to finish its half turn before the other two balls are pressed.
        b.line("seconds 1.2");
        EXPECT_NEAR(ringY(), 180.0f, 0.5f) << set;
        b.line("tap " + b.ball(4 * set + 2));
        b.line("tap " + b.ball(4 * set + 3));
        b.line("seconds 1.3");
        EXPECT_NEAR(ringY(), 0.0f, 0.5f) << set;
        EXPECT_EQ(weight(4 * set + 0), 0.0f) << "pushing its opposite raised it";
        EXPECT_EQ(b.e.settings().getInt("counter"), 4) << "one coin a press, from the customizer alone";
        if (set > 0) {
            // Ball 0 belongs to set 0, which is hidden here; a weight above 0 would mean its entry
            // had also reacted to the presses.
            EXPECT_EQ(weight(0), 0.0f);
        }
    }
}

TEST(BallSetsPanel, TheEyeHidesAndShowsThePanelWithEveryTabClosed) {
    BallSets b;
    // A tab is opened first so that hiding the panel has a row to close.
    b.line("click Canvas/Panel/Tabs/BallsTab");
    EXPECT_EQ(b.shownSwatches(), "------SSSSSS-----");
    b.line("click Eye/HideUIButton");
    EXPECT_EQ(b.shownSwatches(), std::string(17, '-'));
    EXPECT_EQ(b.tabLooks(), "------");
    EXPECT_FALSE(b.active("Canvas/ViewButton"));
    EXPECT_TRUE(b.active("Eye/ShowUIButton"));
    b.line("click Eye/ShowUIButton");
    // The panel returns with its tabs closed; the balls row opened earlier is not brought back.
    EXPECT_EQ(b.tabLooks(), "TTT---");
    EXPECT_EQ(b.shownSwatches(), std::string(17, '-'));
    EXPECT_TRUE(b.active("Canvas/ViewButton"));
    b.line("click Canvas/ViewButton");
    EXPECT_TRUE(b.active("Cameras/LowCam"));
    EXPECT_FALSE(b.active("Cameras/FrontCam"));
}

TEST(BallSetsRestore, TheChosenLookComesBackAfterARestart) {
    const fs::path dir = fs::temp_directory_path() / ("quibbet-ballsets-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left, so the first engine
    // starts from the authored look.
    fs::remove_all(dir);
    qbtest::rememberLooksIn(dir.string());
    std::string look;
    {
        // The block ends the first engine's life before the second one opens the same folder, as a
        // restart would.
        BallSets b(dir.string());
        b.pick(6 + 1);   // an option on set 0
        b.pick(12 + 1);  // set 2 takes it, and so does every other set
        b.pick(6 + 3);   // set 2 alone changes again
        b.pick(4);
        // Balls 8 and 9 are enough for set 2, as one is even and the other odd, which covers both
        // pairs of the option.
        look = b.paint("root/Board") + b.paint(b.ball(8)) + b.paint(b.ball(9));
    }
    {
        BallSets b(dir.string());
        EXPECT_EQ(b.paint("root/Board") + b.paint(b.ball(8)) + b.paint(b.ball(9)), look);
        EXPECT_EQ(b.shownBalls(), (std::vector<int>{8, 9, 10, 11}));
        EXPECT_EQ(b.shownSets(), std::vector<std::string>{"Stars"});
        // The three pieces join into one string of 6 + 6 + 5 marks: board 4, option 3 and set
        // swatch 13, which is set 2.
        EXPECT_EQ(b.marks(0, 16), "....Y." "...Y.." ".Y...");
        EXPECT_EQ(b.obj("root/Board").getComponent<QuibbetToyThreeChange>()->chosenOption(), 3);
        // Restoring goes through without a tick or a coin, unlike a press by the player.
        EXPECT_TRUE(b.haptics().empty());
        EXPECT_EQ(b.e.settings().getInt("counter"), 0);
        // The next set choice carries the restored option to the set it shows.
        b.pick(12 + 3);
        // Ball 16 is the first of set 4, which this choice shows. Its materials prove that the
        // restored option is in use and not merely marked.
        EXPECT_EQ(b.paint(b.ball(16)), option(3, 'a', true));
    }
    fs::remove_all(dir);
}

// --- content contract ---------------------------------------------------------------------

std::vector<std::string> problemsOf(const std::function<void(qb::Scene&)>& breakIt) {
    // Builds the scene without opening it, lets the case damage the built objects and returns what
    // the contract check says. Build errors come back first, since there is then no scene to
    // damage.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::Content& c = e.content();
    qb::BuildResult r = c.build(c.read("BallSets", c.scenePath("BallSets")), c.buildIndexOf("BallSets"));
    if (!r.ok()) return r.errors;
    breakIt(*r.scene);
    return c.checkContracts(*r.scene);
}

// Throws on a wrong path, so a misspelt object in a case cannot pass for a breach.
qb::GameObject& in(qb::Scene& s, const std::string& path) {
    qb::GameObject* o = s.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

TEST(BallSetsContract, NamesEachBreachOfTheBoardBallsAndRows) {
    struct Case {
        std::function<void(qb::Scene&)> breakIt;
        const char* expected;  // "" for content that must pass
    };
    // Each problem names the component first, then the field and its index, as in
    // "QuibbetToyThreeChange.miniButtons/16".
    const std::string k = "QuibbetToyThreeChange.";
    const Case cases[] = {
        {[](qb::Scene&) {}, ""},
        {[](qb::Scene& s) { in(s, "Sets/Drops").detach(); }, "ScriptEnabler/5: must name an object"},
        {[](qb::Scene& s) { in(s, "root/Balls/ball13").getComponent<qb::SkinnedMeshRenderer>()->materials.edit().resize(1); },
         "ballsObject/13: 'root/Balls/ball13' needs a skinned mesh with two material slots"},
        {[](qb::Scene& s) { in(s, "Canvas/Panel/Swatches/Swatch16").detach(); }, "miniButtons/16: must name an object"},
        {[](qb::Scene& s) { in(s, "Canvas/Panel/Swatches/Swatch9").getComponent<qb::Button>()->onClick[0].argument = "8"; },
         "miniButtons/9: 'Canvas/Panel/Swatches/Swatch9' must be a button calling QuibbetToyThreeChange.DimpleChildSelection(9)"},
        {[](qb::Scene& s) { in(s, "Canvas/Panel/Tabs/BallsTabOpen").getComponent<qb::Button>()->onClick[0].operation = "DimpleChildSelection"; },
         "baseButtons/4: 'Canvas/Panel/Tabs/BallsTabOpen' must be a button calling QuibbetToyThreeChange.BaseSelection(4)"},
    };
    for (const Case& c : cases) {
        // Each case gets its own newly built scene, so one breach does not carry over into the
        // next.
        const std::vector<std::string> problems = problemsOf(c.breakIt);
        std::string all;
        for (auto& p : problems) all += p + "\n";
        // The untouched scene must give no problems at all; a damaged one need only include the
        // expected message, as one breach may cause several.
        if (std::string(c.expected).empty())
            EXPECT_TRUE(problems.empty()) << all;
        else
            EXPECT_NE(all.find(k + c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << all;
    }
}

}  // namespace
