// The two swatch panels (ChangeMaterialOne on the balloon board, TapToyThree's on the two-ball
// board), one table where their rule is shared: the highlight, the dispatchers' ranges, the
// tab operations' orders, and what each choice puts on the board and balls.
#include <limits>
#include <string>
#include <vector>

#include "customization/ChangeMaterialOne.h"
#include "quibbet/Registry.h"
#include "support/Boards.h"
#include "toys/TiltBoards.h"

// Writes "name+" / "name-" as its object is shown or hidden, to see the order of a tab operation.
class ActiveProbe : public qb::Component {
public:
    // One list for all probes, kept for the life of the program. It outlasts a test and its scene,
    // so a test must clear it before reading an order from it.
    static std::vector<std::string>& log() {
        static std::vector<std::string> l;
        return l;
    }
    void OnEnable() override { log().push_back(gameObject().name() + "+"); }
    void OnDisable() override { log().push_back(gameObject().name() + "-"); }
};
QB_REGISTER(ActiveProbe) {}

namespace {

struct Panel {
    const char* scene;
    const char* owner;     // the object that carries the controller
    const char* type;
    int board, ball;       // swatches per row
};
const Panel kChangeMaterialOne{"Balloon", "Customizer", "ChangeMaterialOne", 8, 8};
const Panel kTapToyThree{"TwoBalls", "Controller", "TapToyThree", 6, 6};

// Swatch numbers run through both rows, board first: on the balloon board 0 to 7 are Board0 to
// Board7 and 10 is Ball2, while on the two-ball board the ball row already starts at 6.
// DimpleChildSelection takes the same numbering.
class Swatches : public ::testing::TestWithParam<Panel>, public qbtest::ToyScene {
protected:
    Swatches() : ToyScene(GetParam().scene) { frames(1); }
    const Panel& p() const { return GetParam(); }
    void call(const std::string& op, const std::string& arg = "") {
        line("call " + std::string(p().owner) + " " + p().type + " " + op + (arg.empty() ? "" : " " + arg));
    }
    std::string swatch(int j) {
        return j < p().board ? "Canvas/Panel/Board" + std::to_string(j) : "Canvas/Panel/Ball" + std::to_string(j - p().board);
    }
    int swatches() const { return p().board + p().ball; }
    bool outlined(int j) { return get<qb::Outline>(swatch(j)).enabled(); }
    glm::vec4 tint(int j) { return get<qb::Image>(swatch(j)).color; }
    std::vector<std::string> tabs() {
        // The order is fixed: closed board tab, closed ball tab, open board tab, open ball tab.
        // The tab operations address these four by position, so the list handed to swatch::tab
        // must keep it.
        return {"Canvas/Panel/BoardTab", "Canvas/Panel/BallTab", "Canvas/Panel/BoardTabOpen", "Canvas/Panel/BallTabOpen"};
    }
    // Every swatch and tab look, shown or not, and the look of every swatch.
    std::string panelState() {
        // Four digits for the tabs, then for each swatch its shown state, outline and colour sum.
        // Alpha is left out and colours of equal sum look alike, but a mark still shows: white
        // gives 3, the highlight yellow about 1.94.
        std::string s;
        for (auto& t : tabs()) s += obj(t).activeSelf() ? '1' : '0';
        for (int j = 0; j < swatches(); ++j) {
            const glm::vec4 c = tint(j);
            s += std::string(obj(swatch(j)).activeSelf() ? "+" : "-") + (outlined(j) ? "o" : ".") + std::to_string(c.r + c.g + c.b);
        }
        return s;
    }
    // Collects the materials of every live mesh renderer, so a change anywhere in the scene shows,
    // not only on board and balls. Two results compare position by position, so no object may come
    // or go in between.
    std::vector<qb::MaterialPtr> worn() {
        std::vector<qb::MaterialPtr> out;
        for (auto* o : e.liveObjects())
            if (auto* r = o->getComponent<qb::MeshRenderer>())
                for (auto& m : r->sharedMaterials()) out.push_back(m);
        return out;
    }
};

const glm::vec4 kYellow{1.0f, 0.9215686f, 0.0156863f, 1.0f};
const glm::vec4 kWhite{1, 1, 1, 1};
// Neither the yellow of a choice nor the white of a cleared swatch, so a swatch that was written
// to can be told from one left alone.
const glm::vec4 kUntouched{0.2f, 0.4f, 0.6f, 1};

TEST_P(Swatches, AChoiceMarksItsSwatchAndClearsOnlyItsOwnRow) {
    for (bool boardRow : {true, false}) {
        SCOPED_TRACE(boardRow ? "board row" : "ball row");
        for (int j = 0; j < swatches(); ++j) {
            get<qb::Outline>(swatch(j)).setEnabled(true);
            get<qb::Image>(swatch(j)).color = kUntouched;
        }
        const int first = boardRow ? 0 : p().board, end = boardRow ? p().board : swatches();
        const int chosen = first + 2;
        call("DimpleChildSelection", std::to_string(chosen));
        for (int j = 0; j < swatches(); ++j) {
            const bool inRow = j >= first && j < end;
            EXPECT_EQ(outlined(j), !inRow || j == chosen) << j;
            EXPECT_EQ(tint(j), !inRow ? kUntouched : j == chosen ? kYellow : kWhite) << j;
        }
    }
}

TEST_P(Swatches, ValuesOutsideTheDispatchersRangesChangeNothing) {
    // A choice is made first, so there is a mark and a worn material that a stray value could take
    // away.
    call("DimpleChildSelection", "1");
    const std::string before = panelState();
    const auto materials = worn();
    // The values sit right beside the valid ranges: -1 and 16 (or 12) around the swatches, -1 and
    // 4 around the four tab operations.
    for (const std::string& v : std::vector<std::string>{"-1", std::to_string(swatches()), "99"}) call("DimpleChildSelection", v);
    for (const char* v : {"-1", "4"}) call("BaseSelection", v);
    EXPECT_EQ(panelState(), before);
    EXPECT_EQ(worn(), materials);
}

// The tab dispatcher itself, called past its four operations, leaves the panel as it was.
TEST_P(Swatches, TabNumbersOutsideTheFourOperationsChangeNothing) {
    std::vector<qb::ObjectRef> base, mini;
    for (auto& t : tabs()) base.push_back(obj(t).ref());
    for (int j = 0; j < swatches(); ++j) mini.push_back(obj(swatch(j)).ref());
    const SwatchRules& rules = std::string(p().type) == "TapToyThree" ? swatch::kTapToyThree : swatch::kChangeMaterialOne;
    // With everything shown, a hide is visible in panelState. Each of the four valid operations
    // hides something, so a number that slipped through to one of them would change the string.
    for (auto& o : base) o->setActive(true);
    for (auto& o : mini) o->setActive(true);
    const std::string before = panelState();
    for (int which : {-1, 4, 5, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        swatch::tab(which, base, mini, rules);
        EXPECT_EQ(panelState(), before) << which;
    }
    swatch::tab(2, base, mini, rules);  // a valid one still acts: it hides every swatch
    EXPECT_NE(panelState(), before);
}

TEST_P(Swatches, TabOperationsShowAndHideInTheirOrder) {
    ActiveProbe::log().clear();
    for (auto& t : tabs()) obj(t).addComponent<ActiveProbe>();
    for (int j = 0; j < swatches(); ++j) obj(swatch(j)).addComponent<ActiveProbe>();
    // Probes log only real changes, so each operation starts from everything shown: a show then
    // leaves an entry only if the same operation hid that object first. The clear comes last
    // because switching things on writes entries too.
    auto allOn = [&] {
        for (auto& t : tabs()) obj(t).setActive(true);
        for (int j = 0; j < swatches(); ++j) obj(swatch(j)).setActive(true);
        ActiveProbe::log().clear();
    };
    auto names = [&](const char* row, int n, char sign) {
        std::vector<std::string> out;
        for (int k = 0; k < n; ++k) out.push_back(row + std::to_string(k) + sign);
        return out;
    };
    auto cat = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Open the board tab: show 1, hide 3, hide 0, show 2; every swatch hidden, the board row shown.
    allOn();
    call("BaseSelection", "0");
    // The shows of tabs 1 and 2 leave no entry, both being on already. The rest checks that hiding
    // is finished before the first swatch comes back.
    EXPECT_EQ(ActiveProbe::log(), cat({{"BallTabOpen-", "BoardTab-"}, names("Board", p().board, '-'),
                                       names("Ball", p().ball, '-'), names("Board", p().board, '+')}));
    // Open the ball tab: show 0, hide 2, hide 1, show 3; swatches 0 to 11 hidden, the ball row shown.
    allOn();
    call("BaseSelection", "1");
    // (Only the ball swatches among the first twelve were hidden, so only they come back.)
    const int hidden = 12 - p().board;
    // The limit of 12 is the same for both panels: with eight board swatches only Ball0 to Ball3
    // go and come back, Ball4 to Ball7 staying on without an entry; with six, the whole ball row
    // does.
    EXPECT_EQ(ActiveProbe::log(), cat({{"BoardTabOpen-", "BallTab-"}, names("Board", p().board, '-'),
                                       names("Ball", hidden, '-'), names("Ball", hidden, '+')}));
    // Close either tab: its open look hidden, its closed look shown, every swatch hidden.
    for (const char* which : {"2", "3"}) {
        // Reset for each of the two, since the first hides all swatches and the second would have
        // nothing left to hide.
        allOn();
        call("BaseSelection", which);
        EXPECT_EQ(ActiveProbe::log(), cat({{std::string(which) == "2" ? "BoardTabOpen-" : "BallTabOpen-"},
                                           names("Board", p().board, '-'), names("Ball", p().ball, '-')}));
    }
}

TEST_P(Swatches, TheBallTabAfterTheBoardTabAndAReopenedRowKeepsItsChoice) {
    line("click Canvas/Panel/BoardTab");
    line("click " + swatch(3));
    line("click Canvas/Panel/BallTab");
    const std::vector<bool> expectTabs = {true, false, false, true};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(obj(tabs()[i]).activeSelf(), expectTabs[i]) << tabs()[i];
    for (int j = 0; j < swatches(); ++j) EXPECT_EQ(obj(swatch(j)).activeSelf(), j >= p().board) << j;
    line("click Canvas/Panel/BallTabOpen");
    for (int j = 0; j < swatches(); ++j) EXPECT_FALSE(obj(swatch(j)).activeSelf()) << j;
    line("click Canvas/Panel/BoardTab");
    // The mark sits in the swatch's own outline and colour, so it has to survive two tab changes
    // that hide and show the object.
    EXPECT_TRUE(outlined(3));
    EXPECT_EQ(tint(3), kYellow);
}

INSTANTIATE_TEST_SUITE_P(Panels, Swatches, ::testing::Values(kChangeMaterialOne, kTapToyThree),
                         [](const ::testing::TestParamInfo<Panel>& i) { return std::string(i.param.type); });

// --- what the choices wear -------------------------------------------------------------------

struct Wear : ::testing::Test, qbtest::ToyScene {
    explicit Wear(const char* scene) : ToyScene(scene) { frames(1); }
    qb::MaterialPtr material(const std::string& p, std::size_t slot = 0) {
        // at() throws for a slot the renderer lacks, so a wrong slot number fails the test instead
        // of reading past the list.
        return get<qb::MeshRenderer>(p).sharedMaterials().at(slot);
    }
};
struct BalloonWear : Wear {
    BalloonWear() : Wear("Balloon") {}
};
struct TwoBallsWear : Wear {
    TwoBallsWear() : Wear("TwoBalls") {}
};

TEST_F(BalloonWear, BoardSwatchDressesTheBoardAndBallSwatchAllTwelveBalls) {
    auto& c = get<ChangeMaterialOne>("Customizer");
    const qb::MaterialPtr ball5 = material("Board/ball5");
    line("call Customizer ChangeMaterialOne DimpleChildSelection 3");
    EXPECT_EQ(material("Board/Body"), c._newBoardMaterials[3]);
    EXPECT_EQ(material("Board/ball5"), ball5);  // the ball row is untouched
    // Number 10 is past the eight board swatches, so it picks ball material 10 - 8 = 2;
    // materialOptionOn is indexed the same way, within the ball row.
    line("call Customizer ChangeMaterialOne DimpleChildSelection 10");
    for (int n = 0; n < 12; ++n) EXPECT_EQ(material("Board/ball" + std::to_string(n)), c._newBallMaterials[2]) << n;
    EXPECT_EQ(c.materialOptionOn(), (std::vector<bool>{false, false, true, false, false, false, false, false}));
    EXPECT_EQ(c.objectOwnMaterial(), c._newBallMaterials[2]);
    EXPECT_EQ(material("Board/Body"), c._newBoardMaterials[3]);
}

TEST_F(TwoBallsWear, BoardSwatchDressesSlotsZeroTwoAndThreeAndKeepsTheTrimInSlotOne) {
    auto& c = get<TapToyThree>("Controller");
    const qb::MaterialPtr trim = material("Board/Body", 1);
    line("call Controller TapToyThree DimpleChildSelection 4");
    for (std::size_t slot : {0u, 2u, 3u}) EXPECT_EQ(material("Board/Body", slot), c._newBoardMaterials[4]) << slot;
    EXPECT_EQ(material("Board/Body", 1), trim);
    EXPECT_EQ(c.boardMaterials(), get<qb::MeshRenderer>("Board/Body").sharedMaterials());
    // 6 is the first number after the six board swatches, so ball material 0 goes on both balls.
    line("call Controller TapToyThree DimpleChildSelection 6");
    EXPECT_EQ(material("Board/Ball0"), c._newBallMaterials[0]);
    EXPECT_EQ(material("Board/Ball1"), c._newBallMaterials[0]);
    EXPECT_EQ(c.materialOptionOn(), (std::vector<bool>{true, false, false, false, false, false}));
    // A later board swatch rewrites the same three slots from the kept list.
    line("call Controller TapToyThree DimpleChildSelection 0");
    EXPECT_EQ(material("Board/Body", 3), c._newBoardMaterials[0]);
    EXPECT_EQ(material("Board/Body", 1), trim);
}

}  // namespace
