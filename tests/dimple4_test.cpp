// The six-shape board of "Dimple4": its customizer's panels, markers, remembered selection and
// pattern grid on the real scene, the shapes' own flip play, the restore of the chosen look
// after a restart, and the content contract.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customization/Dimple4CustomizationManager.h"
#include "platform/app/Headless.h"
#include "quibbet/Components.h"
#include "quibbet/Ui.h"
#include "support/RememberLooks.h"

namespace fs = std::filesystem;

namespace {

// Opens the real "Dimple4" scene in a headless engine and plays it the way a script would. The
// Dimple4 class below owns the engine and a script runner: its constructor opens the scene and
// runs one frame, call() sends an operation to the scene's Customizer, and the small readers turn
// materials, swatches and log lines into text the tests compare. The contract test at the end does
// not play the scene: it builds it, damages it in memory and looks at what the contract check
// reports. A shape's place in this list is its number in change_shape, so 2 is "Heart".
const char* const kShapes[] = {"Square", "Hexagon", "Heart", "Flower", "Star", "Round"};
// Indexed by the argument of change_basecolor: 3 gives "d4_base_peach".
const char* const kBases[] = {"d4_base_white", "d4_base_lilac", "d4_base_mint", "d4_base_peach", "d4_base_sky", "d4_base_ink"};
// Not one of kBases, so a shape in its starting base cannot be mistaken for one dressed by a
// choice.
const char* const kStartBase = "d4_base_blush";
const std::string kUi = "Canvas/CustomUI/";

// A script line that fails, a path that finds nothing and a point that cannot be projected all
// throw, so a wrong name ends the test with its text instead of passing unnoticed.
class Dimple4 {
public:
    // Without a directory the settings stay in memory, so tests do not see each other's choices or
    // coins. With one, memorySettings is off, which the restart test needs to find what an earlier
    // engine stored.
    explicit Dimple4(const std::string& dataDir = "")
        : e{[&] {
              qb::EngineOptions o;
              o.dataDir = dataDir;
              o.memorySettings = dataDir.empty();
              return o;
          }()} {
        auto errs = e.openScene("Dimple4");
        if (!errs.empty()) throw std::runtime_error(errs.front());
        // Tests start from a scene that has already run a frame, not from one just built.
        line("frames 1");
    }
    void line(const std::string& l) {
        // runLine answers with an error text, empty when the line worked; the line itself goes in
        // front of it, so the failure says which step broke.
        const std::string err = run.runLine(l);
        if (!err.empty()) throw std::runtime_error(l + ": " + err);
    }
    void call(const std::string& op, int arg) { line("call Customizer Dimple4CustomizationManager " + op + " " + std::to_string(arg)); }
    void call(const std::string& op) { line("call Customizer Dimple4CustomizationManager " + op); }

    // Throws rather than returning null, so callers can use the result without a check.
    qb::GameObject& obj(const std::string& p) {
        qb::GameObject* o = e.findPath(p);
        if (!o) throw std::runtime_error("no object " + p);
        return *o;
    }
    bool active(const std::string& p) { return obj(p).activeSelf(); }
    // Joins the names of all material slots with commas, "-" for an empty slot: two slots with the
    // second empty read "name,-". Comparing with a single name therefore also proves there is just
    // one slot. For objects that carry a MeshRenderer.
    std::string paint(const std::string& p) {
        const auto& m = obj(p).getComponent<qb::MeshRenderer>()->materials;
        std::string s;
        for (auto& x : m) s += (s.empty() ? "" : ",") + (x ? x->name : std::string("-"));
        return s;
    }
    std::string base(int shape) { return paint(std::string(kShapes[shape]) + "/base"); }
    // Faces count from 0 here but the objects are layer1 and layer2, while dimples count from 0 in
    // both: dimple(2, 0, 4) reads "Heart/layer1/dimple4".
    std::string dimple(int shape, int face, int j) {
        return paint(std::string(kShapes[shape]) + "/layer" + std::to_string(face + 1) + "/dimple" + std::to_string(j));
    }
    // Goes over all six in kShapes order, so equality with a list of one name also proves that the
    // other five are hidden.
    std::vector<std::string> shown() {
        std::vector<std::string> out;
        for (const char* s : kShapes)
            if (active(s)) out.push_back(s);
        return out;
    }
    // "S" for a shown swatch, "M" for a shown marker, "-" for neither, per position 0 to 5.
    std::string panel(const std::string& name) {
        std::string out;
        for (int i = 0; i < 6; ++i) {
            const bool s = active(kUi + name + "/Swatch" + std::to_string(i));
            const bool m = active(kUi + name + "/Markers/Marker" + std::to_string(i));
            // '!' marks a position whose swatch and marker are both on. No expected string
            // contains it, so a marker that appears without its swatch going away fails the
            // comparison.
            out += s && m ? '!' : s ? 'S' : m ? 'M' : '-';
        }
        return out;
    }
    // Counts whole lines that are equal, not lines that contain the text.
    int count(const std::string& logLine) {
        int n = 0;
        for (auto& l : e.log().lines()) n += l == logLine;
        return n;
    }
    // Gives "x y" as the pointer lines take it, from where the object is on screen at the moment
    // of the call.
    std::string at(const std::string& path) {
        glm::vec2 p;
        std::string err;
        if (!run.screenPointOf(path, p, err)) throw std::runtime_error(err);
        return std::to_string(p.x) + " " + std::to_string(p.y);
    }

    // Must stay above run, which is built from a reference to it: members are constructed in this
    // order and destroyed in reverse.
    qb::Engine e;
    qb::ScriptRunner run{e};
};

// Rows 'A' to 'F' stand for patterns 0 to 5, and dimples count from 1 in the material's name:
// pattern('B', 0) is "d4_B1".
std::string pattern(char row, int j) { return std::string("d4_") + row + std::to_string(j + 1); }

TEST(Dimple4Customizer, AShapeChoiceBeforeAnyPatternShowsItWithTheStartBaseAndLeavesItsDimples) {
    Dimple4 d;
    EXPECT_EQ(d.shown(), std::vector<std::string>{"Round"}) << "shape 5 is the one shown first";
    d.call("selectShapePannel");
    d.call("change_shape", 2);
    EXPECT_EQ(d.shown(), std::vector<std::string>{"Heart"});
    EXPECT_EQ(d.base(2), kStartBase);
    // The line "ddd" is how a shape choice without a remembered pattern shows in the log; the
    // tests below count it to tell whether a pattern was remembered.
    EXPECT_EQ(d.count("ddd"), 1);
    for (int j = 0; j < 5; ++j) EXPECT_EQ(d.dimple(2, 0, j), pattern('A', j)) << "as authored";
    EXPECT_EQ(d.panel("ShapePanel"), "SSMSSS");
}

TEST(Dimple4Customizer, BaseAndPatternCarryOverToTheNextShape) {
    Dimple4 d;
    // No shape has been chosen yet, so this lands on Round, shape 5, and the choice must still be
    // remembered for Square further down.
    d.call("change_basecolor", 3);
    EXPECT_EQ(d.e.log().lines().back(), "3");
    EXPECT_EQ(d.base(5), kBases[3]) << "the shape shown before any shape choice is dressed";
    EXPECT_EQ(d.panel("BasePanel"), "SSSMSS");
    d.call("change_color", 1);
    for (int j = 0; j < 5; ++j)
        for (int face = 0; face < 2; ++face) EXPECT_EQ(d.dimple(5, face, j), pattern('B', j)) << j << "/" << face;
    EXPECT_EQ(d.panel("PatternPanel"), "SMSSSS");

    d.call("change_shape", 0);
    EXPECT_EQ(d.shown(), std::vector<std::string>{"Square"});
    EXPECT_EQ(d.base(0), kBases[3]);
    for (int j = 0; j < 5; ++j)
        for (int face = 0; face < 2; ++face) EXPECT_EQ(d.dimple(0, face, j), pattern('B', j)) << j << "/" << face;
    EXPECT_EQ(d.count("ddd"), 0);

    // A later pattern dresses only the shape shown; the one left keeps its look.
    d.call("change_color", 5);
    // Pattern 5 on the second face's last dimple of Square is "d4_F5", while Round, now hidden,
    // still wears "d4_B5".
    EXPECT_EQ(d.dimple(0, 1, 4), pattern('F', 4));
    EXPECT_EQ(d.dimple(5, 1, 4), pattern('B', 4));
    d.call("change_basecolor", 0);
    EXPECT_EQ(d.base(0), kBases[0]);
    EXPECT_EQ(d.base(5), kBases[3]);
}

TEST(Dimple4Customizer, APatternOutsideTheGridShowsEverySwatchAndForgetsThePattern) {
    Dimple4 d;
    d.call("change_color", 2);
    // 7 lies outside 0 to 5, so no marker can stand for it. Round keeps row C, but the remembered
    // choice is gone: the next shape logs "ddd" and Hexagon stays in its authored row A.
    d.call("change_color", 7);
    EXPECT_EQ(d.panel("PatternPanel"), "SSSSSS");
    EXPECT_EQ(d.dimple(5, 0, 0), pattern('C', 0)) << "no material changes";
    d.call("change_shape", 1);
    EXPECT_EQ(d.count("ddd"), 1);
    EXPECT_EQ(d.dimple(1, 0, 0), pattern('A', 0));
}

// The shape panel offers all six shapes: its marker moves over 0 to 5, so the sixth shape's
// swatch is marked when chosen, and the marker of the shape before it goes.
TEST(Dimple4Customizer, TheSixthShapeSwatchMovesTheMarkerLikeTheOthers) {
    Dimple4 d;
    d.call("selectShapePannel");
    d.call("change_shape", 2);
    d.call("change_shape", 5);
    EXPECT_EQ(d.shown(), std::vector<std::string>{"Round"});
    EXPECT_EQ(d.panel("ShapePanel"), "SSSSSM");
    // Leaving the last position matters as much as reaching it: Marker5 has to go and Swatch5 come
    // back, giving "SSSSMS".
    d.call("change_shape", 4);
    EXPECT_EQ(d.panel("ShapePanel"), "SSSSMS");
}

TEST(Dimple4Customizer, ATabResetsThePanelsItLeavesAndKeepsItsOwnMarker) {
    Dimple4 d;
    d.call("change_basecolor", 1);
    d.call("selectColorPannel");
    EXPECT_EQ(d.panel("BasePanel"), "SSSSSS") << "the base panel is left";
    d.call("change_color", 4);
    d.call("selectShapePannel");
    d.call("change_shape", 3);
    // Opening the tab that is already open must not count as leaving it, so the marker set at 3
    // has to survive this second call.
    d.call("selectShapePannel");
    EXPECT_EQ(d.panel("BasePanel"), "SSSSSS");
    EXPECT_EQ(d.panel("PatternPanel"), "SSSSSS");
    EXPECT_EQ(d.panel("ShapePanel"), "SSSMSS");
    EXPECT_EQ(d.base(3), kBases[1]) << "materials stay";
    EXPECT_EQ(d.dimple(3, 0, 2), pattern('E', 2));

    struct Look {
        const char* tab;
        // Listed in the order the loop below asks for the names, since the two vectors are
        // compared element by element.
        std::vector<std::string> on;  // of the six tab looks and three panels
    };
    const Look looks[] = {
        {"selectBasePannel", {"BaseTabOn", "ShapeTab", "PatternTab", "BasePanel"}},
        {"selectShapePannel", {"BaseTab", "ShapeTabOn", "PatternTab", "ShapePanel"}},
        {"selectColorPannel", {"BaseTab", "ShapeTab", "PatternTabOn", "PatternPanel"}},
    };
    // Each tab has an on and an off object. A correct state shows one of each pair and one panel,
    // four names of the nine, so a leftover panel or a tab lit twice fails too.
    for (const Look& l : looks) {
        d.call(l.tab);
        std::vector<std::string> on;
        for (const char* o : {"BaseTab", "BaseTabOn", "ShapeTab", "ShapeTabOn", "PatternTab", "PatternTabOn", "BasePanel",
                              "ShapePanel", "PatternPanel"})
            if (d.active(kUi + o)) on.push_back(o);
        EXPECT_EQ(on, l.on) << l.tab;
    }
    // The base and pattern panels no longer show a marker, so the component itself is asked:
    // resetting a panel must not forget the choice behind it.
    auto* c = d.obj("Customizer").getComponent<Dimple4CustomizationManager>();
    EXPECT_EQ(c->chosenBase(), 1);
    EXPECT_EQ(c->chosenPattern(), 4);
    EXPECT_EQ(c->activeShape(), 3);
}

TEST(Dimple4Customizer, CameraAndUiToggles) {
    Dimple4 d;
    d.line("click Canvas/CamButton");
    EXPECT_TRUE(d.active("Cameras/RareCam"));
    EXPECT_FALSE(d.active("Cameras/FrontCam"));
    d.line("click Canvas/CamButton");
    EXPECT_FALSE(d.active("Cameras/RareCam"));
    EXPECT_TRUE(d.active("Cameras/FrontCam"));

    // Both eye buttons sit under "Eye", outside the Canvas they switch, so the show button can
    // still be clicked while the Canvas is off.
    d.line("click Eye/HideUIButton");
    EXPECT_FALSE(d.active("Canvas"));
    EXPECT_FALSE(d.active("Eye/HideUIButton"));
    EXPECT_TRUE(d.active("Eye/ShowUIButton"));
    d.line("click Eye/ShowUIButton");
    EXPECT_TRUE(d.active("Canvas"));
    EXPECT_TRUE(d.active("Eye/HideUIButton"));
    EXPECT_FALSE(d.active("Eye/ShowUIButton"));
}

// Every shape is a flip board of its own: a drag over its five dimples pays five coins and
// turns it to its other face, whichever shape it is and however it is dressed.
TEST(Dimple4Play, EachShapeFlipsOnItsOwnAfterItsFiveDimples) {
    for (int s = 0; s < 6; ++s) {
        // A new engine for each shape, with its settings in memory, starts the coin counter
        // afresh; that is why 5 is expected each time and not 5, 10, 15.
        Dimple4 d;
        d.call("change_color", 3);
        d.call("change_shape", s);
        const std::string face = std::string(kShapes[s]) + "/layer1/dimple";
        for (int j = 0; j < 5; ++j) {
            // One press held across the whole face: down on dimple 0, then moves over the other
            // four. The frame after each step lets the game see that position before the next one
            // replaces it.
            d.line(std::string(j == 0 ? "pointer down " : "pointer move ") + d.at(face + std::to_string(j)));
            d.line("frames 1");
        }
        d.line("pointer up");
        EXPECT_EQ(d.e.settings().getInt("counter"), 5) << kShapes[s];
        // Long enough for the wind-up and the half turn together; the angle may be half a degree
        // off 180.
        d.line("seconds 1.2");
        EXPECT_NEAR(d.obj(kShapes[s]).transform().eulerAngles().y, 180.0f, 0.5f) << kShapes[s];
        EXPECT_EQ(d.dimple(s, 1, 0), pattern('D', 0)) << "the other face wears the pattern too";
    }
}

// A shape hidden right after its face was completed, before its wind-up, still flips once it
// is shown again instead of staying with every collider off.
TEST(Dimple4Play, AShapeHiddenBeforeItsWindUpFlipsWhenShownAgain) {
    Dimple4 d;
    for (int j = 0; j < 5; ++j) {
        d.line(std::string(j == 0 ? "pointer down " : "pointer move ") + d.at("Round/layer1/dimple" + std::to_string(j)));
        d.line("frames 1");
    }
    d.line("pointer up");
    // Ten frames fall after the fifth dimple but before the flip begins, which is the gap this
    // test hides the shape in.
    d.line("frames 10");
    d.call("change_shape", 0);
    // Longer than a shown board needs for its whole flip, so an angle still near 0 means the turn
    // was held back and not merely slow.
    d.line("seconds 2");
    EXPECT_NEAR(d.obj("Round").transform().eulerAngles().y, 0.0f, 0.5f) << "a hidden board does not turn";
    d.call("change_shape", 5);
    d.line("seconds 1.2");
    EXPECT_NEAR(d.obj("Round").transform().eulerAngles().y, 180.0f, 0.5f);
    // The turned-up face must be playable again, and the single "fullrotate" below shows that
    // hiding and showing did not make the board flip twice.
    EXPECT_TRUE(d.obj("Round/layer2/dimple3").getComponent<qb::BoxCollider>()->enabled());
    EXPECT_EQ(d.count("fullrotate"), 1);
}

TEST(Dimple4Restore, TheChosenLookComesBackAfterARestart) {
    // The process id keeps test processes running side by side out of each other's folder; the
    // remove_all after it clears what an earlier process with the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("quibbet-dimple4-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    qbtest::rememberLooksIn(dir.string());
    {
        // The block ends this engine before the next one opens the same folder, so the second can
        // know the look only from what was stored. Pattern 4 and base 2 are chosen on Hexagon and
        // reach Flower by carrying over, so the restore has to bring back the carried look too.
        Dimple4 d(dir.string());
        d.call("change_shape", 1);
        d.call("change_color", 4);
        d.call("change_basecolor", 2);
        d.call("change_shape", 3);
    }
    {
        Dimple4 d(dir.string());
        EXPECT_EQ(d.shown(), std::vector<std::string>{"Flower"});
        EXPECT_EQ(d.base(3), kBases[2]);
        for (int j = 0; j < 5; ++j) EXPECT_EQ(d.dimple(3, 1, j), pattern('E', j));
        // Dressing the scene from stored choices is not play: it must ask for no vibration and
        // start no dimple's sound.
        EXPECT_TRUE(d.e.recordingHaptics()->requests().empty());
        EXPECT_EQ(d.obj("Flower/layer1/dimple0").getComponent<qb::AudioSource>()->startCount(), 0);
        d.call("selectShapePannel");
        EXPECT_EQ(d.panel("ShapePanel"), "SSSMSS");
        auto* c = d.obj("Customizer").getComponent<Dimple4CustomizationManager>();
        EXPECT_EQ(c->chosenBase(), 2);
        EXPECT_EQ(c->chosenPattern(), 4);
        EXPECT_EQ(c->activeShape(), 3);
    }
    fs::remove_all(dir);
}

// --- content contract ---------------------------------------------------------------------

std::vector<std::string> problemsOf(const std::function<void(qb::Scene&)>& breakIt) {
    // Builds the scene from the game's own content without opening it, lets breakIt alter the
    // built objects and returns the contract problems. If the build itself fails, its errors come
    // back instead, so they show up in the failing case's message.
    qb::Engine e{qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true}};
    qb::Content& c = e.content();
    qb::BuildResult r = c.build(c.read("Dimple4", c.scenePath("Dimple4")), c.buildIndexOf("Dimple4"));
    if (!r.ok()) return r.errors;
    breakIt(*r.scene);
    return c.checkContracts(*r.scene);
}

// Throws when the path finds nothing; otherwise a case could leave the scene whole and fail for a
// misleading reason.
qb::GameObject& in(qb::Scene& s, const std::string& path) {
    qb::GameObject* o = s.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}

TEST(Dimple4Contract, NamesEachBreachOfThePanelsShapesAndWiring) {
    struct Case {
        std::function<void(qb::Scene&)> breakIt;
        const char* expected;  // "" for content that must pass
    };
    const std::string k = "Dimple4CustomizationManager.";
    // The first case changes nothing and must pass, which ties the problems of the other cases to
    // their own damage. Wiring counts as well as numbers: Swatch3 with argument "2" is still a
    // working button, but it no longer matches its position.
    const Case cases[] = {
        {[](qb::Scene&) {}, ""},
        {[](qb::Scene& s) { in(s, "Canvas/CustomUI/ShapePanel/Markers/Marker5").detach(); },
         "shapeoutlineparent: 'Canvas/CustomUI/ShapePanel/Markers' needs 6 children, has 5"},
        {[](qb::Scene& s) {
             // Two swatches have to go: the panel also holds its Markers object, seven children in
             // all, so removing one would still leave the six asked for.
             for (int i = 0; i < 2; ++i) in(s, "Canvas/CustomUI/BasePanel/Swatch" + std::to_string(i)).detach();
         },
         "basecolorPannel: 'Canvas/CustomUI/BasePanel' needs 6 children, has 5"},
        {[](qb::Scene& s) { in(s, "Canvas/CustomUI/PatternPanel/Swatch3").getComponent<qb::Button>()->onClick[0].argument = "2"; },
         "colorPannel: swatch 'Canvas/CustomUI/PatternPanel/Swatch3' must be a button calling Dimple4CustomizationManager.change_color(3)"},
        {[](qb::Scene& s) { in(s, "Heart/base").detach(); },
         "shapes/2: 'Heart' needs children 0 and 1 (the faces) and 3 (the base), has 3"},
        {[](qb::Scene& s) { in(s, "Star/layer2/dimple4").detach(); }, "shapes/4: 'Star/layer2' needs 5 dimples, has 4"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = problemsOf(c.breakIt);
        std::string all;
        for (auto& p : problems) all += p + "\n";
        // Unbroken content may report nothing at all, while a broken case only has to contain its
        // line, since one piece of damage may breach several rules.
        if (std::string(c.expected).empty())
            EXPECT_TRUE(problems.empty()) << all;
        else
            EXPECT_NE(all.find(k + c.expected), std::string::npos) << "expected \"" << c.expected << "\" in:\n" << all;
    }
}

}  // namespace
