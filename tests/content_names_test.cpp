// Names in content are resolved when a scene is built: a button's target, component, operation
// and argument (a menu card's scene becomes its build index), and every enum-like name. A bad
// name is reported with file, JSON path, the bad value and what would have been valid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Engine.h"
#include "platform/app/Program.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace {

// Records what reaches it instead of acting on it, so a test can see which operation a button
// called and with what argument. There is one operation for each kind of argument. Whole numbers
// and text share one list and carry a prefix, and floats are kept apart.
class NameProbe : public qb::Component {
public:
    // Starts at Linear, so finding OutQuad here after a build shows that the name in the content
    // was read and set.
    qb::Ease ease = qb::Ease::Linear;
    // Calls in the order they came; the prefix keeps a whole number 7 ("int 7") distinct from the
    // text "7" ("text 7").
    std::vector<std::string> got;
    // Kept as numbers because std::to_string writes only six decimals and would hide a small
    // difference.
    std::vector<float> floats;
    void TakeInt(int i) { got.push_back("int " + std::to_string(i)); }
    void TakeFloat(float f) { floats.push_back(f); }
    void TakeText(const std::string& s) { got.push_back("text " + s); }
};

}  // namespace

// The names given here are the ones content uses. The expected message for an unknown operation
// lists the three operations in this same order, so a new or moved one changes that message too.
QB_REGISTER(NameProbe) {
    t.field("ease", &NameProbe::ease);
    t.op("TakeInt", &NameProbe::TakeInt).op("TakeFloat", &NameProbe::TakeFloat).op("TakeText", &NameProbe::TakeText);
}

namespace {

using nlohmann::json;

// QUIBBET_TEST_DIR must expand to a string literal, since it is joined to the next literal at
// compile time.
const std::string kDir = QUIBBET_TEST_DIR "/fixtures/content_names";

// The problems of building `root` as a scene file "case.json" of the fixture's content.
std::vector<std::string> buildErrors(const json& root) {
    // A new engine for each document, so no case sees what an earlier one built.
    qb::Engine e(qb::EngineOptions{kDir, "", true});
    qb::SceneDoc doc;
    doc.name = "Case";
    // The document is made in memory; this name only has to match the "case.json: " that the
    // expected problems begin with.
    doc.file = "case.json";
    doc.root = root;
    // The problems are returned as strings by value, so they stay valid after the engine is
    // destroyed here.
    return e.content().build(doc, 0).errors;
}

TEST(ContentNames, ButtonsCallTheTargetTheyFoundWhenBuiltWithTheExactArgument) {
    qb::Engine e(qb::EngineOptions{kDir, "", true});
    // Stops the test on a failed opening, because the lookups below use their results without a
    // null check.
    ASSERT_TRUE(e.openScene("Buttons").empty());
    // Looked up by path now, while the object still has this name; the pointer is used again after
    // the renaming.
    auto* probe = e.findPath("Probe")->getComponent<NameProbe>();
    std::vector<qb::Button*> buttons;
    for (const char* b : {"Float", "Whole", "Text", "Cards/Other", "Cards/Buttons"})
        buttons.push_back(e.findPath(b)->getComponent<qb::Button>());
    // The target was taken once: renaming it afterwards does not lose it.
    e.findPath("Probe")->setName("Moved");
    // The five clicks leave five records, two in floats and three in got, each list in click
    // order.
    for (qb::Button* b : buttons) b->click();
    // Compared without a tolerance: the argument has to arrive as exactly the float nearest to
    // 0.1.
    EXPECT_EQ(probe->floats, (std::vector<float>{0.1f, 2.0f}));
    // Text goes as written; a card named after a scene passes that scene's build index.
    EXPECT_EQ(probe->got, (std::vector<std::string>{"text 007", "int 1", "int 0"}));
    // A failed call could leave a message rather than a record, so the log has to stay empty as
    // well.
    EXPECT_TRUE(e.log().lines().empty());
}

TEST(ContentNames, AButtonCallThatCannotBeResolvedIsABuildError) {
    // A probe and a button whose one call is a good call changed by the case.
    auto scene = [](const json& change) {
        // A call that resolves as it stands, so the single change a case makes is the only thing
        // that can be wrong.
        json call = {{"target", "Probe"}, {"component", "NameProbe"}, {"op", "TakeInt"}};
        // Replaces keys that exist and adds those that do not: {"op": "Take"} takes the place of
        // TakeInt, while {"args": 3} becomes a fourth key.
        call.update(change);
        return json{{"objects",
                     {{{"name", "Probe"}, {"components", {{{"type", "NameProbe"}}}}},
                      {{"name", "B"}, {"components", {{{"type", "Button"}, {"onClick", {call}}}}}}}}};
    };
    struct Case {
        // Only the keys that differ from the good call, not a whole call.
        json call;
        std::string problem;
    };
    // Probe is object 0 and B is object 1; the button is B's first component and has one call,
    // hence the two zeros.
    const std::string at = "case.json: /objects/1/components/0/onClick/0/";
    // The cases follow the call's parts: target, component, operation, argument, and last a key
    // that does not belong. A number with a fraction is refused for a whole-number parameter, so
    // 1.5 is not cut down to 1, and a "scene" that is not a name is refused as an argument of the
    // wrong form.
    const Case cases[] = {
        {{{"target", "Nowhere"}}, at + "target: no object at path \"Nowhere\" (the scene has Probe, B)"},
        {{{"target", "Probe/Deep"}}, at + "target: no object at path \"Probe/Deep\" (\"Probe\" has no objects)"},
        {{{"component", "NameProbz"}}, at + "component: \"Probe\" has no NameProbz (it has NameProbe)"},
        {{{"op", "Take"}}, at + "op: NameProbe has no public operation Take (operations: TakeInt, TakeFloat, TakeText)"},
        {{{"arg", {{"scene", "Nope"}}}}, at + "arg/scene: no scene \"Nope\" in the build list (build.json has Buttons, Other)"},
        {{{"arg", {{"scene", 3}}}}, at + "arg: expected a number, a string or {\"scene\": NAME}"},
        {{{"arg", "three"}}, at + "arg: TakeInt, given \"three\", takes a whole number"},
        {{{"arg", 1.5}}, at + "arg: TakeInt, given \"1.5\", takes a whole number"},
        {{{"op", "TakeFloat"}, {"arg", "x"}}, at + "arg: TakeFloat, given \"x\", takes a number"},
        {{{"args", 3}}, at + "args: unknown key of a button call (target, component, op, arg)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.dump());
        // Comparing with a list of one also rules out follow-up problems: an unknown target must
        // not bring a second complaint about its component.
        EXPECT_EQ(buildErrors(scene(c.call)), std::vector<std::string>{c.problem});
    }
}

TEST(ContentNames, EveryEnumLikeNameIsCheckedWhenTheSceneIsBuilt) {
    struct Case {
        // A whole object and not just a component, because the layer case goes wrong on the object
        // itself.
        json object;
        std::string problem;  // after "case.json: /objects/0/"
    };
    // Wraps one component in an object, which is why most expected paths start with
    // "components/0/".
    auto with = [](json component) { return json{{"name", "A"}, {"components", {component}}}; };
    // Shared by the messages that list the glyphs; order and spelling count, as the problems are
    // compared in full.
    const std::string glyphs = "glyphs: home, camera, eye, eye-off, back, next, lock, play, video, close, check, plus, star, gear, coin";
    // Besides plain misspellings these cover a path that leaves the pictures folder although it
    // ends in .png, an empty glyph name, and a number where a name belongs. Names must match in
    // case as well: "outquad" is not "outQuad".
    const Case cases[] = {
        {with({{"type", "Image"}, {"picture", "roundrec"}}),
         "components/0/picture: unknown picture \"roundrec\" (pictures: rect, roundrect, pill, circle, ring, chip, coin, "
         "icon:GLYPH, glyph:GLYPH, image:FILE.png; " + glyphs + ")"},
        {with({{"type", "Image"}, {"picture", "image:../scenes/Menu.png"}}),
         "components/0/picture: \"image:../scenes/Menu.png\": an image is a .png file under the content's pictures/ folder, "
         "as image:cards/ShapeBoard.png"},
        {with({{"type", "Image"}, {"picture", "icon:hom"}}),
         "components/0/picture: unknown glyph \"hom\" in \"icon:hom\" (" + glyphs + ")"},
        {with({{"type", "Image"}, {"picture", "glyph:"}}), "components/0/picture: unknown glyph \"\" in \"glyph:\" (" + glyphs + ")"},
        {with({{"type", "Image"}, {"picture", 3}}), "components/0/picture: expected a picture name, found a number"},
        {with({{"type", "Image"}, {"fillMethod", "horizontl"}}),
         "components/0/fillMethod: unknown fill method \"horizontl\" (fill methods: none, horizontal)"},
        {with({{"type", "Text"}, {"alignment", "centre"}}),
         "components/0/alignment: unknown alignment \"centre\" (alignments: left, center, right)"},
        {with({{"type", "MeshRenderer"}, {"materials", {{{"name", "paint"}, {"pattern", "strips"}}}}}),
         "components/0/materials/0: material \"paint\": pattern: unknown pattern \"strips\" (patterns: none, stripes, "
         "dots, checker, rainbow, waves, grid)"},
        {with({{"type", "NameProbe"}, {"ease", "outquad"}}), "components/0/ease: unknown ease \"outquad\" (eases: linear, outQuad)"},
        {json{{"name", "A"}, {"layer", "UII"}},
         "layer: expected a layer 0-31 or a layer name (Default, TransparentFX, Ignore Raycast, Water, UI), found \"UII\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.dump());
        EXPECT_EQ(buildErrors(json{{"objects", {c.object}}}), std::vector<std::string>{"case.json: /objects/0/" + c.problem});
    }
    // The good names build, and the values arrive parsed.
    qb::Engine e(qb::EngineOptions{kDir, "", true});
    qb::SceneDoc doc;
    doc.name = "Good";
    doc.root = json{{"objects",
                     {with({{"type", "Image"}, {"picture", "icon:eye-off"}, {"fillMethod", "horizontal"}}),
                      with({{"type", "Text"}, {"alignment", "right"}}), with({{"type", "NameProbe"}, {"ease", "outQuad"}})}}};
    // Kept in a variable because the roots and components read below are reached through its
    // scene.
    qb::BuildResult r = e.content().build(doc, 0);
    // Must stop here on failure, before the scene is used. The message after << is evaluated only
    // when the check fails, so front() is not called on an empty list.
    ASSERT_TRUE(r.ok()) << r.errors.front();
    const auto& roots = r.scene->roots();
    const qb::Image* image = roots[0]->getComponent<qb::Image>();
    // One name yields two values: "icon:eye-off" gives the shape before the colon and the glyph
    // after it.
    EXPECT_EQ(image->picture->shape(), qb::Picture::Shape::Icon);
    EXPECT_EQ(image->picture->glyph(), qb::Picture::Glyph::EyeOff);
    EXPECT_EQ(image->fillMethod, qb::FillMethod::Horizontal);
    EXPECT_EQ(roots[1]->getComponent<qb::Text>()->alignment, qb::TextAlign::Right);
    EXPECT_EQ(roots[2]->getComponent<NameProbe>()->ease, qb::Ease::OutQuad);
}

TEST(ContentNames, TheCheckCommandFailsOnAMisspeltNameInASceneOrASharedAsset) {
    const std::string dir = QUIBBET_TEST_DIR "/fixtures/content_names_bad";
    ::testing::internal::CaptureStderr();
    // Has to run between the start of the capture and its end, since the problems are read from
    // the error stream and only their number is returned.
    const int problems = qb::checkContent(dir);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The exact count shows that nothing else was reported; the searches below only show that each
    // expected line is there.
    EXPECT_EQ(problems, 2) << err;
    // The right word with a capital H is still unknown. The closing newline in the search text
    // makes sure nothing follows the list of valid names.
    EXPECT_NE(err.find("check: " + dir + "/scenes/Menu.json: /objects/0/components/0/fillMethod: unknown fill method "
                       "\"Horizontal\" (fill methods: none, horizontal)\n"),
              std::string::npos)
        << err;
    // This problem is found in the shared materials file itself, so its path starts at that file's
    // root and not at a scene object.
    EXPECT_NE(err.find("check: " + dir + "/materials.json: /unused/pattern: unknown pattern \"stripe\" (patterns: none, "
                       "stripes, dots, checker, rainbow, waves, grid)\n"),
              std::string::npos)
        << err;
}

}  // namespace
