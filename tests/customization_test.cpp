// The colour-panel customizers and the shape board's BaseButton on their real scenes: the
// marker, tab, camera and UI rules the five share (one table of cases), what each choice puts
// on its board, the looks that come back after a restart, and their content contracts.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customization/BaseButton.h"
#include "customization/ColourPanels.h"
#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "quibbet/Ui.h"
#include "support/RememberLooks.h"

namespace fs = std::filesystem;

namespace {

// The five customizer scenes share these paths, which is what lets one set of tests run on all of
// them; the shape board keeps its panels elsewhere.
const std::string kBase = "Canvas/Customize/BasePanel";
const std::string kColour = "Canvas/Customize/ColourPanel";

// Swatches and markers count from 0 in these scenes, so a panel of six ends at swatch5. Markers
// sit one level deeper than swatches, under a parent of their own.
std::string baseSwatch(int i) { return kBase + "/swatch" + std::to_string(i); }
std::string baseMarker(int i) { return kBase + "/BaseMarkers/marker" + std::to_string(i); }
std::string colourSwatch(int i) { return kColour + "/swatch" + std::to_string(i); }
std::string colourMarker(int i) { return kColour + "/ColourMarkers/marker" + std::to_string(i); }

// Runs one real scene in an engine without a window and shortens the questions tests ask of it.
// Trouble in a helper is thrown, not returned, so a test cannot carry on with a missing object or
// a script line that did not run; GoogleTest reports the exception as a failure.
class Harness {
public:
    // Without a data directory the settings stay in memory. With one, a second harness on the same
    // directory stands for a restart of the app. The options are filled in by a lambda because the
    // engine member has to be constructed from a complete set.
    explicit Harness(const std::string& scene, const std::string& dataDir = "")
        : e{[&] {
              qb::EngineOptions o;
              o.contentDir = QUIBBET_CONTENT_DIR;
              o.dataDir = dataDir;
              o.memorySettings = dataDir.empty();
              return o;
          }()} {
        auto errs = e.openScene(scene);
        if (!errs.empty()) throw std::runtime_error(errs.front());
        // Lets one frame pass, so that tests look at a scene that has started and not at one just
        // loaded.
        line("frames 1");
    }
    // The runner answers with an error text, empty on success. The failing line is put in front of
    // it, since a test sends many.
    void line(const std::string& l) {
        const std::string err = run.runLine(l);
        if (!err.empty()) throw std::runtime_error(l + ": " + err);
    }
    // Throws on an unknown path, so the reference is good for as long as the scene keeps the
    // object.
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    // Reads the object's own flag and ignores its parents. A swatch in a closed panel can
    // therefore count as shown, which lets the tests check a panel's markers while the other panel
    // is open.
    bool shown(const std::string& p) { return obj(p).activeSelf(); }
    // The object must have a MeshRenderer; there is no check for one here.
    qb::MaterialPtr material(const std::string& p) { return obj(p).getComponent<qb::MeshRenderer>()->material(); }
    // A running total since this engine was made, so tests compare with a sum or start from zero.
    std::size_t haptics() { return e.recordingHaptics()->requests().size(); }
    // Compares whole lines: "1" is not found in a line "11".
    bool logged(const std::string& l) {
        for (auto& x : e.log().lines())
            if (x == l) return true;
        return false;
    }
    // Active flags and materials of every object outside the UI: the look of the board.
    std::map<std::string, std::string> boardLook() {
        // Keyed by path, so two looks can be compared with == even when they come from different
        // engines.
        std::map<std::string, std::string> out;
        for (qb::GameObject* o : e.liveObjects()) {
            const std::string p = qb::pathOf(*o);
            // rfind with position 0 tests only the start of the path, so everything below the
            // canvas is left out with it.
            if (p.rfind("Canvas", 0) == 0) continue;
            // The value is the flag followed by one word for each material slot: a shown object
            // with a material "red" and an empty slot gives "on red -". Names are used because
            // pointers would differ from one engine to the next.
            std::string v = o->activeSelf() ? "on" : "off";
            if (auto* r = o->getComponent<qb::MeshRenderer>())
                for (auto& m : r->materials) v += " " + (m ? m->name : std::string("-"));
            out[p] = v;
        }
        return out;
    }

    // Must be declared before run: members are constructed in order of declaration, and run is
    // built from this engine.
    qb::Engine e;
    qb::ScriptRunner run{e};
};

// --- the rules the five share ---------------------------------------------------------------

struct PanelCase {
    const char* scene;
    // The component's registered name. It is used in script lines, to find the component, and as
    // the name of the test case, so it must be unique in the table.
    const char* type;
    int handled;           // swatches per panel
    int start[3];          // selectedpattern, selectedBase, ActiveShapeIndex after the scene starts
    bool baseHidesSwatch;  // the chosen base swatch gives way to its marker
    int ticksPerColour;    // soft haptic requests per colour choice
    const char* dimple;    // a dimple of the toy's live face once the look is restored
};

// GoogleTest finds this by the argument's type and prints the customizer's name where it would
// otherwise print the bytes of the struct.
void PrintTo(const PanelCase& c, std::ostream* os) { *os << c.type; }

// The table holds what differs between the five. Only Quibbet2 leaves its base swatches in view,
// and only Flame ticks on a colour choice. A start value may lie outside the panel: Turtle begins
// with pattern 9 and has swatches 0 to 5.
const PanelCase kPanels[] = {
    {"Quibbet3", "Customization", 6, {5, 5, 5}, true, 0, "Defalt/layer1/c2"},
    {"Turtle", "TurtleCustomization", 6, {9, 6, 5}, true, 0, "Turtle/layer1/dimple0"},
    {"Quibbet2", "VantollCustomizationManager", 9, {9, 0, 5}, false, 0, "Defalt/layer1/d1"},
    {"Flame", "FlameCustomizationController", 5, {0, 0, 0}, true, 5, "Flame/layer1/dimple0"},
    {"Foot", "FootCustomizationManager", 5, {9, 6, 5}, true, 0, "Foot/layer1/dimple0"},
};

// Each test gets a harness of its own with the scene of its table row freshly opened, so choices
// made in one test do not reach the next.
class Panels : public ::testing::TestWithParam<PanelCase>, public Harness {
protected:
    // The parameter is already set when the fixture is constructed, so the scene can be chosen
    // here.
    Panels() : Harness(GetParam().scene) {}
    int n() const { return GetParam().handled; }
    // The cast is unchecked: every type named in the table has to derive from ColourPanels. It
    // gives the tests one set of accessors for all five.
    ColourPanels& ctl() { return *static_cast<ColourPanels*>(obj("Customizer").getComponentByType(GetParam().type)); }
    // Calls the operation directly, past the buttons, which is the only way to pass an index that
    // has no swatch.
    void call(const std::string& op, int arg) { line("call Customizer " + std::string(GetParam().type) + " " + op + " " + std::to_string(arg)); }
    void call(const std::string& op) { line("call Customizer " + std::string(GetParam().type) + " " + op); }
    // Swatch i and marker i of one panel, as "swatches|markers" strings of 1 (shown) and 0.
    std::string row(const std::function<std::string(int)>& swatch, const std::function<std::string(int)>& marker) {
        std::string s, m;
        for (int i = 0; i < n(); ++i) {
            s += shown(swatch(i)) ? '1' : '0';
            m += shown(marker(i)) ? '1' : '0';
        }
        return s + "|" + m;
    }
    std::string colourRow() { return row(colourSwatch, colourMarker); }
    std::string baseRow() { return row(baseSwatch, baseMarker); }
    // The expected form of row(). With six swatches, k = 2 and hiding on, it is "110111|001000". A
    // k outside the panel, such as -1 or 6, matches no position and gives "111111|000000", the row
    // with nothing chosen.
    std::string expectRow(int k, bool hideSwatch) {
        std::string s, m;
        for (int i = 0; i < n(); ++i) {
            s += hideSwatch && i == k ? '0' : '1';
            m += i == k ? '1' : '0';
        }
        return s + "|" + m;
    }
    // Six flags in the order of the list. "100101" means the colour side is open: BaseTab can be
    // pressed, ColourTabOn and ColourPanel show. "011010" is the same for the base side.
    std::string tabs() {
        std::string t;
        for (const char* p : {"BaseTab", "BaseTabOn", "ColourTab", "ColourTabOn", "BasePanel", "ColourPanel"})
            t += shown(std::string("Canvas/Customize/") + p) ? '1' : '0';
        return t;
    }
};

TEST_P(Panels, TheSceneOpensWithNothingChosenAndTheStartValuesSet) {
    EXPECT_EQ(colourRow(), expectRow(-1, true));
    EXPECT_EQ(baseRow(), expectRow(-1, true));
    EXPECT_EQ(tabs(), "100101") << "the colour tab is open";
    // The start values do not imply a marker: Quibbet3 begins with pattern 5, a swatch it does
    // have, yet the rows above show nothing chosen.
    EXPECT_EQ(ctl().selectedPattern(), GetParam().start[0]);
    EXPECT_EQ(ctl().selectedBaseRecord(), GetParam().start[1]);
    EXPECT_EQ(ctl().activeShapeIndex(), GetParam().start[2]);
    EXPECT_EQ(haptics(), 0u);
}

TEST_P(Panels, AChoiceShowsItsMarkerInPlaceOfTheSwatchAndAnIndexOutsideMarksNothing) {
    // First, last and a middle swatch, then one past the end and one before the start. The invalid
    // ones come after valid ones on purpose, so that a marker is there to be cleared.
    const int cases[] = {0, n() - 1, 2, n(), -1};
    std::size_t ticks = 0;
    for (int k : cases) {
        call("change_color", k);
        // An index outside the panel is counted too: Flame ticks five times for each of the five
        // calls and ends at 25, while the others stay at 0.
        ticks += static_cast<std::size_t>(GetParam().ticksPerColour);
        EXPECT_EQ(colourRow(), expectRow(k, true)) << "colour " << k;
        EXPECT_EQ(haptics(), ticks) << "colour " << k;
    }
    // Opens the base panel first, as a player would have to.
    call("selectBasePannel");
    for (int k : cases) {
        call("change_basecolor", k);
        EXPECT_EQ(baseRow(), expectRow(k, GetParam().baseHidesSwatch)) << "base " << k;
        EXPECT_TRUE(logged(std::to_string(k))) << "every base choice writes its index";
    }
    // The total is unchanged from the colour loop, Flame's included.
    EXPECT_EQ(haptics(), ticks) << "base choices give no haptics";
}

TEST_P(Panels, ATabSwitchResetsThePanelLeftAndKeepsTheOneOpened) {
    // The last swatch too: no marker of any position outlives a switch.
    for (int k : {1, n() - 1}) {
        line("click " + colourSwatch(k));
        line("click Canvas/Customize/BaseTab");
        // Read while the colour panel is closed, which works because shown() ignores the parents.
        EXPECT_EQ(colourRow(), expectRow(-1, true)) << "colour panel reset after choosing " << k;
        EXPECT_EQ(tabs(), "011010");
        line("click " + baseSwatch(k));
        line("click Canvas/Customize/BaseTabOn");  // the open tab again keeps its panel's marker
        EXPECT_EQ(baseRow(), expectRow(k, GetParam().baseHidesSwatch));
        line("click Canvas/Customize/ColourTab");
        EXPECT_EQ(baseRow(), expectRow(-1, true)) << "base panel reset after choosing " << k;
        EXPECT_EQ(tabs(), "100101");
    }
}

TEST_P(Panels, CameraAndUiTogglesAlternateFromTheFrontViewAndTheShownUi) {
    line("click Canvas/Customize/CamButton");
    EXPECT_TRUE(shown("Cameras/RareCam"));
    EXPECT_FALSE(shown("Cameras/FrontCam"));
    // Compares addresses: the active camera object must also be the one the engine uses as its
    // main camera.
    EXPECT_EQ(&qb::Camera::main()->gameObject(), &obj("Cameras/RareCam"));
    EXPECT_FALSE(ctl().isFrontCam());
    line("click Canvas/Customize/CamButton");
    EXPECT_TRUE(shown("Cameras/FrontCam"));
    EXPECT_FALSE(shown("Cameras/RareCam"));

    // The eye buttons sit outside the canvas, so the one that brings the UI back is not hidden
    // along with it.
    line("click Eye/HideUIButton");
    EXPECT_FALSE(shown("Canvas")) << "the panels, the coin panel and home hide together";
    EXPECT_FALSE(shown("Eye/HideUIButton"));
    EXPECT_TRUE(shown("Eye/ShowUIButton"));
    line("click Eye/ShowUIButton");
    EXPECT_TRUE(shown("Canvas"));
    EXPECT_TRUE(shown("Canvas/Customize"));
    EXPECT_TRUE(shown("Eye/HideUIButton"));
    EXPECT_FALSE(shown("Eye/ShowUIButton"));
}

// Every dimple the main camera sees lies clear of the UI: no swatch, tab or button covers one.
void expectNoButtonOverADimple(Harness& h, const std::string& view) {
    for (qb::GameObject* o : h.e.liveObjects()) {
        // In these scenes the dimples are the objects with a skinned mesh, which is how they are
        // told from the rest of the board.
        auto* skin = o->getComponent<qb::SkinnedMeshRenderer>();
        // Looks at the parents as well, unlike shown(), so dimples of a hidden shape are skipped.
        if (!skin || !o->activeInHierarchy()) continue;
        glm::vec2 p;
        std::string err;
        // ASSERT leaves only this function, which is why it returns void; the calling test goes on
        // with its next view.
        ASSERT_TRUE(h.run.screenPointOf(qb::pathOf(*o), p, err)) << err;
        qb::GameObject* over = qb::Ui::pick(p, h.e.screenSize());
        // The message uses over without a check, which holds because it is evaluated only on
        // failure, and failure means that something was picked.
        EXPECT_EQ(over, nullptr) << qb::pathOf(*o) << " lies under " << qb::pathOf(*over) << " in the " << view;
    }
}

TEST_P(Panels, NoButtonCoversADimpleInEitherView) {
    expectNoButtonOverADimple(*this, "front view");
    // Moves to the other camera. The check works from the camera in use, so the same dimples now
    // fall on other screen points.
    call("changeCam");
    expectNoButtonOverADimple(*this, "rear view");
}

// A directory path for one test's settings, cleared before and after use. Declare it before the
// harnesses that use it, so that it is destroyed after them.
struct TempDir {
    TempDir() {
        // Needs a running test, as there is no current test info otherwise.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A parameterised test's name contains a slash, which would turn the name into a nested
        // path.
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps tests that run at the same time in different processes apart.
        path = (fs::temp_directory_path() / ("quibbet-custom-" + std::to_string(::getpid()) + "-" + name)).string();
        // Clears what an interrupted run may have left, so that the test starts without stored
        // settings.
        fs::remove_all(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

TEST_P(Panels, AChosenLookComesBackAfterARestartWithoutHapticsOrSound) {
    TempDir dir;
    // Has to come before the first harness, which would otherwise open the directory without looks
    // being remembered.
    qbtest::rememberLooksIn(dir.path);
    std::map<std::string, std::string> chosen, fresh;
    // Colour 2 and base n() - 2 (3, 4 or 7) differ for every panel size, so mixing up the two
    // stored values would show.
    const int colour = 2;
    const int base = n() - 2;  // the two-shape board: base 7 shows shape02, colour 2 then Defalt again
    {
        // The inner scope ends the first engine before the second begins, so the second can know
        // only what was stored.
        Harness a(GetParam().scene, dir.path);
        fresh = a.boardLook();
        a.line("click Canvas/Customize/BaseTab");
        a.line("click " + baseSwatch(base));
        a.line("click Canvas/Customize/ColourTab");
        a.line("click " + colourSwatch(colour));
        chosen = a.boardLook();
        // Without this the comparison after the restart would also pass if the choices had done
        // nothing.
        EXPECT_NE(chosen, fresh);
    }
    Harness b(GetParam().scene, dir.path);
    EXPECT_EQ(b.boardLook(), chosen);
    EXPECT_EQ(b.haptics(), 0u);
    for (qb::GameObject* o : b.e.liveObjects())
        if (auto* s = o->getComponent<qb::AudioSource>()) {
            // Restoring goes over the same choices a player makes, so each sound source is checked
            // for having stayed silent.
            EXPECT_EQ(s->startCount(), 0) << qb::pathOf(*o);
        }
    // The colour panel is open with its marker; the base panel keeps its marker for when it opens.
    EXPECT_TRUE(b.shown(colourMarker(colour)));
    EXPECT_FALSE(b.shown(colourSwatch(colour)));
    EXPECT_TRUE(b.shown(baseMarker(base)));
    EXPECT_FALSE(b.shown(kBase));
    // Restoring the look must not pay either; the counter moves only with the press below.
    EXPECT_EQ(b.e.settings().getInt("counter"), 0);
    // The toy beside it plays as ever: a press pays and ticks.
    b.line(std::string("tap ") + GetParam().dimple);
    EXPECT_EQ(b.e.settings().getInt("counter"), 1);
    EXPECT_EQ(b.haptics(), 1u);
}

// The generator gives each case its customizer's name. GoogleTest allows only letters, digits and
// underscores there, which these type names keep to.
INSTANTIATE_TEST_SUITE_P(Customizers, Panels, ::testing::ValuesIn(kPanels),
                         [](const ::testing::TestParamInfo<PanelCase>& i) { return std::string(i.param.type); });

// --- what each choice puts on the board ----------------------------------------------------------

std::vector<qb::GameObject*> childrenOf(qb::GameObject& o) {
    // Direct children only, as plain pointers; the parent still owns them.
    std::vector<qb::GameObject*> out;
    for (auto& c : o.children()) out.push_back(c.get());
    return out;
}

TEST(Customization, AColourGoesOnEveryDimpleOfChildZeroAndABaseOnChildTwo) {
    Harness h("Quibbet3");
    auto& c = *h.obj("Customizer").getComponent<Customization>();
    // The look before the choice, kept to show that the second face is left alone. at() throws if
    // a path was not in it, so a new object cannot slip through as an empty match.
    const auto face2 = h.boardLook();
    h.line("call Customizer Customization change_color 3");
    // Compares the material pointers, so an equal-looking copy would not pass.
    for (auto* d : childrenOf(h.obj("Defalt/layer1"))) EXPECT_EQ(d->getComponent<qb::MeshRenderer>()->material(), c.mat[3]);
    for (auto* d : childrenOf(h.obj("Defalt/layer2")))
        EXPECT_EQ(h.boardLook()[qb::pathOf(*d)], face2.at(qb::pathOf(*d))) << "face 2 is not child 0";
    h.line("call Customizer Customization change_basecolor 4");
    EXPECT_EQ(h.material("Defalt/base"), c.basemat[4]);
    EXPECT_EQ(c.selectedBaseRecord(), 4);
}

TEST(TurtleCustomization, AChoicePaintsSixDimplesOfBothLayersAndTheBaseObject) {
    Harness h("Turtle");
    auto& c = *h.obj("Customizer").getComponent<TurtleCustomization>();
    h.line("call Customizer TurtleCustomization change_color 5");
    for (const char* layer : {"Turtle/layer1", "Turtle/layer2"})
        for (auto* d : childrenOf(h.obj(layer))) EXPECT_EQ(d->getComponent<qb::MeshRenderer>()->material(), c.mat[5]) << qb::pathOf(*d);
    h.line("call Customizer TurtleCustomization change_basecolor 2");
    EXPECT_EQ(h.material("Turtle/base"), c.basemat[2]);
    // 6 is Turtle's start value from the table, still there after base 2 was chosen.
    EXPECT_EQ(c.selectedBaseRecord(), 6) << "Turtle records nothing on a choice";
}

TEST(VantollCustomizationManager, TheLastSwatchInEitherPanelPicksTheShapeDressedWithBothChoices) {
    Harness h("Quibbet2");
    auto& c = *h.obj("Customizer").getComponent<VantollCustomizationManager>();
    // Counts the dimples on both faces of a shape that wear exactly this material; each comparison
    // adds 0 or 1.
    auto dimples = [&](const std::string& shape, const qb::MaterialPtr& m) {
        int n = 0;
        for (const char* face : {"/layer1", "/layer2"})
            for (auto* d : childrenOf(h.obj(shape + face))) n += d->getComponent<qb::MeshRenderer>()->material() == m;
        return n;
    };
    // The latest choice decides the shape and the earlier choice in the other panel is carried
    // over: base 7 brings up shape02 in colour 0, then colour 2 goes back to Defalt, which now has
    // to wear base 7.
    h.line("call Customizer VantollCustomizationManager change_basecolor 7");
    EXPECT_TRUE(h.shown("shape02"));
    EXPECT_FALSE(h.shown("Defalt"));
    EXPECT_EQ(h.material("shape02/base"), c.basemat[7]);
    // 56 is the total for the two faces together.
    EXPECT_EQ(dimples("shape02", c.mat[0]), 56) << "no colour chosen yet: colour 0";
    h.line("call Customizer VantollCustomizationManager change_color 2");
    EXPECT_TRUE(h.shown("Defalt"));
    EXPECT_FALSE(h.shown("shape02"));
    EXPECT_EQ(h.material("Defalt/base"), c.basemat[7]);
    EXPECT_EQ(dimples("Defalt", c.mat[2]), 56);
    EXPECT_EQ(c.selectedColour(), 2);
    EXPECT_EQ(c.selectedBaseSwatch(), 7);

    h.line("call Customizer VantollCustomizationManager change_basecolor 4");
    EXPECT_TRUE(h.shown(baseSwatch(4))) << "base swatches are never hidden";
    for (int i = 0; i < 9; ++i) EXPECT_EQ(h.shown(baseMarker(i)), i == 4) << i;
    EXPECT_EQ(c.selectedBaseRecord(), 4);
    // An index past the swatches moves no marker onto anything, records only selectedBase.
    h.line("call Customizer VantollCustomizationManager change_basecolor 9");
    // Swatches run from 0 to 8, so 9 clears the marker of base 4. The last valid swatch and the
    // material stay at 4, and only the record takes the 9.
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(h.shown(baseMarker(i))) << i;
    EXPECT_EQ(c.selectedBaseSwatch(), 4);
    EXPECT_EQ(c.selectedBaseRecord(), 9);
    EXPECT_EQ(h.material("Defalt/base"), c.basemat[4]);
}

TEST(FlameCustomizationController, EachSwatchAppliesItsPatternWithFiveSoftTicks) {
    Harness h("Flame");
    auto& c = *h.obj("Customizer").getComponent<FlameCustomizationController>();
    using F = FlameCustomizationController;
    // One row for each swatch, one column for each dimple number. The first three rows use a
    // second material for dimples 1 and 2; the last three use one material throughout. Pointers to
    // members let the loop read the controller's own fields, whatever the scene has put in them.
    const std::vector<std::vector<qb::MaterialPtr F::*>> table = {
        {&F::patternA1Material, &F::patternA2Material, &F::patternA2Material},
        {&F::patternB1Material, &F::patternB2Material, &F::patternB2Material},
        {&F::patternC1Material, &F::patternC2Material, &F::patternC2Material},
        {&F::patternD1Material, &F::patternD1Material, &F::patternD1Material},
        {&F::patternE1Material, &F::patternE1Material, &F::patternE1Material},
        {&F::patternF1Material, &F::patternF1Material, &F::patternF1Material},
    };
    // Runs to 5, one more than the last swatch with a button, since the controller has a sixth
    // pattern.
    for (int k = 0; k < static_cast<int>(table.size()); ++k) {
        h.line("call Customizer FlameCustomizationController change_color " + std::to_string(k));
        for (int d = 0; d < 3; ++d)
            for (const char* layer : {"Flame/layer1/dimple", "Flame/layer2/dimple"})
                EXPECT_EQ(h.material(layer + std::to_string(d)), c.*table[static_cast<std::size_t>(k)][static_cast<std::size_t>(d)])
                    << "swatch " << k << " dimple " << d;
        // The count is never reset, so after swatch 2 it stands at 15.
        EXPECT_EQ(h.haptics(), 5u * static_cast<std::size_t>(k + 1));
    }
    // Swatch 5 has no button: its pattern applies, and every swatch shows with no marker.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(h.shown(colourSwatch(i)));
        EXPECT_FALSE(h.shown(colourMarker(i)));
    }
    const auto before = h.boardLook();
    // 6 lies past the last pattern, so the board keeps the look of swatch 5.
    h.line("call Customizer FlameCustomizationController change_color 6");
    EXPECT_EQ(h.boardLook(), before);
    for (const auto& r : h.e.recordingHaptics()->requests()) EXPECT_EQ(r.describe(), "preset soft");
}

TEST(FootCustomizationManager, ASwatchPicksARowOfTheGridAndRowFIsNeverApplied) {
    Harness h("Foot");
    auto& c = *h.obj("Customizer").getComponent<FootCustomizationManager>();
    // Row 2 of the grid: dimple d on both layers takes the material in column d, and cell() names
    // the field that holds it.
    h.line("call Customizer FootCustomizationManager change_color 2");
    for (int d = 0; d < 6; ++d)
        for (const char* layer : {"Foot/layer1/dimple", "Foot/layer2/dimple"})
            EXPECT_EQ(h.material(layer + std::to_string(d)), c.*FootCustomizationManager::cell(2, d)) << "dimple " << d;
    const auto before = h.boardLook();
    h.line("call Customizer FootCustomizationManager change_color 5");
    EXPECT_EQ(h.boardLook(), before);
    // The index is outside the five swatches, so even the marker of the earlier choice 2 is gone.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(h.shown(colourSwatch(i)));
        EXPECT_FALSE(h.shown(colourMarker(i)));
    }
    // The record follows the call although nothing was painted.
    EXPECT_EQ(c.selectedPattern(), 5);
}

// --- the shape board's BaseButton ----------------------------------------------------------------

TEST(BaseButton, GroupsRecolourBothRowsPanelsShowOneAtATimeAndOutOfRangeChangesNothing) {
    Harness h("ShapeBoard");
    auto& c = *h.obj("Customizer").getComponent<BaseButton>();
    const std::string kPanelsAt = "Canvas/UIGroup/";
    // This board counts its swatches from 1, unlike the five above, and swatch 4 stands for
    // group4.
    h.line("click " + kPanelsAt + "ShapePanel/swatch4");
    for (int j = 0; j < 5; ++j) {
        // The two rows are dressed alike: position j in both takes material j of the group.
        EXPECT_EQ(c.a[static_cast<std::size_t>(j)]->getComponent<qb::MeshRenderer>()->material(), c.group4[static_cast<std::size_t>(j)]);
        EXPECT_EQ(c.b[static_cast<std::size_t>(j)]->getComponent<qb::MeshRenderer>()->material(), c.group4[static_cast<std::size_t>(j)]);
    }
    EXPECT_TRUE(h.shown(kPanelsAt + "ShapePanel/ShapeMarkers/marker4"));
    EXPECT_FALSE(h.shown(kPanelsAt + "ShapePanel/ShapeMarkers/marker1"));

    h.line("click " + kPanelsAt + "BaseTab");
    EXPECT_TRUE(h.shown(kPanelsAt + "BasePanel"));
    EXPECT_FALSE(h.shown(kPanelsAt + "ShapePanel"));
    h.line("click " + kPanelsAt + "BasePanel/swatch3");
    // Base choices also count from 1 while the list counts from 0, so swatch 3 takes entry 2.
    // Front and back of the body get the same material.
    EXPECT_EQ(h.material("GameObject/Board/Body"), c.groupBase[2]);
    EXPECT_EQ(h.material("GameObject/Board/BodyBack"), c.groupBase[2]);

    const auto before = h.boardLook();
    // One step outside each range on both sides: shape colours run from 1 to 5, base colours from
    // 1 to 6.
    for (const char* l : {"SelectShapeColor 6", "SelectShapeColor 0", "SelectBaseColor 0", "SelectBaseColor 7"})
        h.line(std::string("call Customizer BaseButton ") + l);
    EXPECT_EQ(h.boardLook(), before);

    // The argument picks the panel: 2 opens the shape panel and closes the base panel, and 0
    // leaves both closed.
    h.line("call Customizer BaseButton SelectColor 2");
    EXPECT_FALSE(h.shown(kPanelsAt + "BasePanel"));
    EXPECT_TRUE(h.shown(kPanelsAt + "ShapePanel"));
    h.line("call Customizer BaseButton SelectColor 0");
    EXPECT_FALSE(h.shown(kPanelsAt + "BasePanel"));
    EXPECT_FALSE(h.shown(kPanelsAt + "ShapePanel"));
}

TEST(BaseButton, TheBoardsColoursAndMarkersComeBackAfterARestart) {
    const fs::path dir = fs::temp_directory_path() / ("quibbet-basebutton-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    // Must happen before the first harness opens the directory, because looks are not remembered
    // by default.
    qbtest::rememberLooksIn(dir.string());
    std::map<std::string, std::string> chosen;
    {
        Harness a("ShapeBoard", dir.string());
        a.line("click Canvas/UIGroup/ShapePanel/swatch5");
        a.line("click Canvas/UIGroup/BaseTab");
        a.line("click Canvas/UIGroup/BasePanel/swatch6");
        chosen = a.boardLook();
    }
    Harness b("ShapeBoard", dir.string());
    EXPECT_EQ(b.boardLook(), chosen);
    // Reads the markers' own flags, so both can be checked no matter which panel is open.
    EXPECT_TRUE(b.shown("Canvas/UIGroup/ShapePanel/ShapeMarkers/marker5"));
    EXPECT_TRUE(b.shown("Canvas/UIGroup/BasePanel/BaseMarkers/marker6"));
    EXPECT_EQ(b.haptics(), 0u);
    // The shape board still plays: side A is live and a press pays.
    b.line("tap GameObject/Board/SideA/star");
    // The counter started empty in this directory, so 1 is the payment for this press.
    EXPECT_EQ(b.e.settings().getInt("counter"), 1);
    fs::remove_all(dir);
}

// "Remember board looks" (the settings panel's switch, off on a fresh install): off, a board
// opens as authored when its scene opens again and after a restart, and nothing is stored;
// on, it opens as it was left. One board for each kind of customizer.
TEST(RememberLooks, OffABoardReopensAsAuthoredAndOnAsItWasLeft) {
    struct Case {
        const char* scene;
        // Script lines, run in order. They have to change the board, or the comparisons below
        // would tell nothing.
        std::vector<std::string> choices;
    };
    // The first two boards are changed through their buttons, the other two by calling their
    // components directly.
    const Case cases[] = {
        {"ShapeBoard", {"click Canvas/UIGroup/ShapePanel/swatch5", "click Canvas/UIGroup/BaseTab", "click Canvas/UIGroup/BasePanel/swatch6"}},
        {"Quibbet3", {"click Canvas/Customize/BaseTab", "click " + baseSwatch(4), "click Canvas/Customize/ColourTab", "click " + colourSwatch(2)}},
        {"Dimple4", {"call Customizer Dimple4CustomizationManager change_shape 1", "call Customizer Dimple4CustomizationManager change_color 4"}},
        {"BallSets", {"call root/Board QuibbetToyThreeChange DimpleChildSelection 7", "call root/Board QuibbetToyThreeChange DimpleChildSelection 4"}},
    };
    // The ad service outlives the menu's scene; it is no part of a board's look.
    auto look = [](Harness& h) {
        auto l = h.boardLook();
        // Goes by the start of the path, so children are dropped together with their parent.
        std::erase_if(l, [](const auto& kv) { return kv.first.rfind("AdsHandler", 0) == 0; });
        return l;
    };
    for (const Case& c : cases)
        for (bool remember : {false, true}) {
            const std::string what = std::string(c.scene) + (remember ? ", remembered" : ", not remembered");
            // Each round needs an empty directory, or the switch turned on in one would still be
            // on in the next. The path is the same every time; the destructor clears it between
            // rounds.
            TempDir dir;
            if (remember) {
                // Turns the switch on the way a player does, through the menu. It starts off, so
                // one click is enough, and the label confirms the direction. This engine is gone
                // before the board opens.
                Harness menu("QuibbetMainMenu", dir.path);
                menu.line("click Canvas/SettingsButton");
                menu.line("click Canvas/Settings/Box/RememberLooks");
                EXPECT_EQ(menu.obj("Canvas/Settings/Box/RememberLooks/Label").getComponent<qb::Text>()->text.get(),
                          "Remember board looks: on");
            }
            // Declared outside the inner scope because the check after the restart needs both.
            std::map<std::string, std::string> authored, left;
            {
                Harness a(c.scene, dir.path);
                // Taken before the choices, so it is the board as authored.
                authored = look(a);
                for (const auto& l : c.choices) a.line(l);
                left = look(a);
                // Stops here if the choices changed nothing, as the two expected looks would then
                // be the same.
                ASSERT_NE(left, authored) << what;
                // Leaves for the menu and comes back within one engine, so this part tests
                // reopening a scene apart from a restart. Each change of scene gets a frame, as in
                // the constructor.
                a.line("scene QuibbetMainMenu");
                a.line("frames 1");
                a.line(std::string("scene ") + c.scene);
                a.line("frames 1");
                EXPECT_EQ(look(a), remember ? left : authored) << what << ": scene opened again";
            }
            Harness b(c.scene, dir.path);
            EXPECT_EQ(look(b), remember ? left : authored) << what << ": after a restart";
            bool stored = false;
            // Also looks at the stored keys: with the switch off, a look that was saved but not
            // applied would pass the comparisons above.
            for (const auto& v : b.e.settings().all()) stored = stored || v.key.rfind("choices/", 0) == 0;
            EXPECT_EQ(stored, remember) << what;
        }
}

TEST(BaseButton, NoButtonCoversADimpleInEitherView) {
    Harness h("ShapeBoard");
    expectNoButtonOverADimple(h, "front view");
    // Here the view is changed by the scene's controller and not by the customizer.
    h.line("call Controller Quibbet ChangeCamPosition");
    expectNoButtonOverADimple(h, "low view");
}

// --- content contracts --------------------------------------------------------------------------

std::vector<std::string> contractProblems(const std::string& scene, const std::function<void(qb::Scene&)>& breakIt) {
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::Content& c = e.content();
    // Reads and builds the scene without opening it, so the contracts are checked on the content
    // as authored.
    qb::BuildResult r = c.build(c.read(scene, c.scenePath(scene)), c.buildIndexOf(scene));
    // Build errors are handed back as problems, so a scene that does not build cannot pass as one
    // that keeps its contracts.
    if (!r.ok()) return r.errors;
    // The damage is done after a good build, so what is found next comes from the contract checks
    // and not from the builder.
    breakIt(*r.scene);
    return c.checkContracts(*r.scene);
}

// Does for a bare scene what Harness::obj does for a running one: a wrong path in a case throws
// and is not taken for a broken contract.
qb::GameObject& at(qb::Scene& s, const std::string& path) {
    qb::GameObject* o = s.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

TEST(CustomizerContract, CountsWiringAndMaterialsAreChecked) {
    struct Case {
        const char* scene;
        // Changes the built scene in one respect; it gets the scene by reference, so the check
        // that follows sees the change.
        std::function<void(qb::Scene&)> breakIt;
        const char* expected;  // "" for a scene that must pass
    };
    const auto none = [](qb::Scene&) {};
    // The six untouched scenes come first and must pass; each later case breaks one rule.
    // Detaching swatch5 leaves Turtle 5 swatches of its 6, and taking a material from Quibbet2
    // leaves 8 for 9 swatches. An argument of "3" on swatch2 keeps a working button that no longer
    // matches its place.
    const Case cases[] = {
        {"Quibbet2", none, ""},
        {"Quibbet3", none, ""},
        {"Turtle", none, ""},
        {"Flame", none, ""},
        {"Foot", none, ""},
        {"ShapeBoard", none, ""},
        {"Turtle", [](qb::Scene& s) { at(s, colourSwatch(5)).detach(); },
         "TurtleCustomization.colorPannel: 'Canvas/Customize/ColourPanel' holds 5 swatches; this customizer handles exactly 6"},
        {"Quibbet2", [](qb::Scene& s) { at(s, baseMarker(8)).detach(); },
         "VantollCustomizationManager.baseoutlineParent: 'Canvas/Customize/BasePanel/BaseMarkers' holds 8 markers"},
        {"Foot", [](qb::Scene& s) { at(s, colourSwatch(2)).getComponent<qb::Button>()->onClick[0].argument = "3"; },
         "swatch 'Canvas/Customize/ColourPanel/swatch2' must be a button calling FootCustomizationManager.change_color(2)"},
        {"Flame", [](qb::Scene& s) { at(s, "Customizer").getComponent<FlameCustomizationController>()->patternC2Material = nullptr; },
         "FlameCustomizationController.patternC2Material: swatch 2 lacks a pattern material"},
        {"Quibbet2", [](qb::Scene& s) { at(s, "shape02").setActive(true); },
         "exactly one of Defalt and shape02 must be shown"},
        {"Quibbet2", [](qb::Scene& s) { at(s, "Customizer").getComponent<VantollCustomizationManager>()->mat.pop_back(); },
         "VantollCustomizationManager.mat: holds 8 materials; the panel has 9 swatches"},
        {"Quibbet3", [](qb::Scene& s) { at(s, "Canvas").addChild(at(s, "Eye/ShowUIButton").detach()); },
         "Customization.showuibutton: must sit outside UIparent"},
        {"Turtle", [](qb::Scene& s) { at(s, "Turtle/layer2/dimple5").detach(); },
         "TurtleCustomization.layer2: 'Turtle/layer2' holds 5 dimples; a colour choice paints 6"},
        {"ShapeBoard", [](qb::Scene& s) { at(s, "Customizer").getComponent<BaseButton>()->group3.pop_back(); },
         "BaseButton.group3: must hold five materials"},
        {"ShapeBoard",
         [](qb::Scene& s) { at(s, "Canvas/UIGroup/BasePanel/swatch2").getComponent<qb::Button>()->onClick[0].argument = "7"; },
         "button 'Canvas/UIGroup/BasePanel/swatch2' calls SelectBaseColor(7); it takes 1 to 6"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = contractProblems(c.scene, c.breakIt);
        std::string all;
        // Joined into one text so that the expected part can be found in whichever problem holds
        // it.
        for (auto& p : problems) all += p + "\n";
        // An empty expectation demands no problems at all. Otherwise the expected text only has to
        // occur somewhere, since one change may break several rules.
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(problems.empty()) << c.scene << ":\n" << all;
        } else {
            EXPECT_NE(all.find(c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << all;
        }
    }
}

}  // namespace
