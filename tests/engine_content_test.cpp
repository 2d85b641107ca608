// The scene-file loader: every problem of a broken file reported with file, JSON path and
// reason, nothing of it built; templates, "$var" values and repeats; references; contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/app/Engine.h"
#include "platform/app/Program.h"
#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace {

// Opens small fixture scenes and checks what the loader builds from good files and how it refuses
// bad ones. Two probe components, registered below, give those files fields to fill, operations to
// call and a contract to breach. The EngineContent fixture opens "Templates" before each test, and
// a test may open other scenes over it. ContentProbe counts its Awake calls in a static shared by
// all tests, so it is compared before and after a load, not with a fixed number. The last test
// uses no fixture: it builds a scene step by step, then runs the check command and reads its error
// output.
class ContentProbe : public qb::Component {
public:
    int count = 0;
    bool flag = false;
    std::string title;
    glm::vec3 size{0.0f};
    qb::ObjectRef target;
    qb::Ref<qb::Text> label;
    std::vector<qb::ObjectRef> items;
    static int awakes;
    void Awake() override { ++awakes; }
    void UseTarget() { qb::log("uses " + target->name()); }
    void UseItem(int i) { qb::log("uses " + items.at(static_cast<std::size_t>(i))->name()); }
};
int ContentProbe::awakes = 0;

// Carries just enough for a contract: a list with a required length, a reference that must be set,
// and Go as its one operation, which the check command's message about a wrong button lists.
class ContractProbe : public qb::Component {
public:
    std::vector<qb::ObjectRef> items;
    qb::ObjectRef target;
    void Go() {}
};

}  // namespace

// These names are the keys a scene file uses. Their order shows in the unknown-field message,
// whose expected text begins "count, flag, title", so reordering them breaks that case.
QB_REGISTER(ContentProbe) {
    t.field("count", &ContentProbe::count)
        .field("flag", &ContentProbe::flag)
        .field("title", &ContentProbe::title)
        .field("size", &ContentProbe::size)
        .field("target", &ContentProbe::target)
        .field("label", &ContentProbe::label)
        .field("items", &ContentProbe::items);
    // Operations are reached by name, with UseItem taking a whole number. Both use their reference
    // unchecked: when it is empty, the operation is abandoned with a log line naming the field,
    // which the reference test expects word for word.
    t.op("UseTarget", &ContentProbe::UseTarget).op("UseItem", &ContentProbe::UseItem);
}

QB_REGISTER(ContractProbe) {
    t.field("items", &ContractProbe::items).field("target", &ContractProbe::target);
    t.op("Go", &ContractProbe::Go);
    t.contract([](ContractProbe& c, qb::Contract& k) {
        // require hands back its condition, so the single items are looked at only when there are
        // exactly two. A list of one gives one line about its length and none about colliders. An
        // empty entry is reported with an empty name instead of being followed.
        if (k.require(c.items.size() == 2, "items", "needs two items, found " + std::to_string(c.items.size())))
            for (std::size_t i = 0; i < c.items.size(); ++i)
                k.require(c.items[i] && c.items[i]->getComponent<qb::BoxCollider>(), "items/" + std::to_string(i),
                          "\"" + (c.items[i] ? c.items[i]->name() : std::string()) + "\" has no BoxCollider");
        // Stands outside the length check, so a component with both faults reports both:
        // "Holder/Bad" gets two lines.
        k.require(static_cast<bool>(c.target), "target", "must be set");
    });
}

namespace {

// Holds good scenes beside deliberately broken ones. The loader's messages quote this path, so the
// expected texts are put together from it.
const std::string kContentDir = QUIBBET_TEST_DIR "/fixtures/engine_content";
// Kept apart from kContentDir because the check command goes through a whole folder and its
// problems are counted exactly.
const std::string kCheckDir = QUIBBET_TEST_DIR "/fixtures/engine_check";

/// What the ContentProbe at `path` of the open scene was built with.
struct ProbeCase {
    const char* path;
    // Relative to the parent, as localPosition gives it, so a child's value does not include where
    // its parent stands.
    glm::vec3 position;
    int count;
    const char* title;
};

class EngineContent : public ::testing::Test {
public:
    // A failed ASSERT here keeps the test body from running, so tests can take the objects of
    // "Templates" for granted.
    void SetUp() override { ASSERT_TRUE(e.openScene("Templates").empty()); }
    // Runs even when an ASSERT ends a test early, so the quiet setting of the broken-file test
    // cannot leak into later tests.
    void TearDown() override { qb::setDiagQuiet(false); }
    // Null both for a missing object and for one without a ContentProbe.
    ContentProbe* probe(const std::string& path) {
        qb::GameObject* o = e.findPath(path);
        return o ? o->getComponent<ContentProbe>() : nullptr;
    }
    // An ASSERT in here leaves only this function. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test stops as well and does not go on to use a missing
    // object.
    void expectProbes(std::initializer_list<ProbeCase> cases) {
        for (const ProbeCase& c : cases) {
            SCOPED_TRACE(c.path);
            ContentProbe* p = probe(c.path);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->transform().localPosition(), c.position);
            EXPECT_EQ(p->count, c.count);
            EXPECT_EQ(p->title, c.title);
        }
    }
    qb::Engine e{qb::EngineOptions{kContentDir, "", true}};
};

TEST_F(EngineContent, ABrokenFileNamesFilePathAndReasonAndBuildsNothing) {
    struct Case {
        const char* scene;
        std::vector<std::string> problems;  // each after "FILE: ", as the start of one reported line
    };
    // "ManyProblems" expects five lines from one file, so the loader must go on after the first
    // problem it finds. A problem inside a piece names the piece's file as well as the place that
    // uses it, and a loop is spelled out as its chain of names.
    const Case cases[] = {
        {"BadJson", {"line 3, column 18: not valid JSON"}},
        {"UnknownType", {"/objects/0/components/0/type: unknown component type \"NoSuchThing\""}},
        {"UnknownField", {"/objects/0/components/0/colour: unknown field of ContentProbe (fields: count, flag, title"}},
        {"UnknownKey", {"/objects/0/positon: unknown object key"}},
        {"WrongType", {"/objects/0/children/1/components/0/count: expected a number, found a string"}},
        {"WrongSize", {"/objects/0/position: expected an array of 3 numbers"}},
        {"BadReference", {"/objects/0/components/0/target: no object at path \"Missing/Thing\""}},
        {"WrongComponent", {"/objects/0/components/0/label: object \"A\" has no Text"}},
        {"MissingName", {"/objects/1/name: every object needs a name"}},
        {"UnknownTemplate", {"/objects/0/children/0/use: no template named \"pge\""}},
        {"NoSuchFile", {"cannot be read"}},
        {"MissingPiece", {"/objects/0/children/0/piece: no piece named \"NoSuchPiece\" (no file " + kContentDir + "/pieces/NoSuchPiece.json)"}},
        {"BadPieceValue", {"/objects/0/with/colour: the piece \"Peg\" takes no value \"colour\" (its values: at, count, title)"}},
        {"PieceLoop", {"/objects/0/children/0/piece: the piece \"LoopA\" uses itself (LoopA -> LoopB -> LoopA)"}},
        {"BadPieceName", {"/objects/0/piece: \"../scenes/Templates\" is not a piece name"}},
        {"BrokenPieces",
         {"/objects/0/piece: the piece \"Broken\" cannot be used: " + kContentDir + "/pieces/Broken.json: line 1, column 25: not valid JSON",
          "/objects/1/piece: the piece \"LeansOnTemplate\" cannot be used: " + kContentDir +
              "/pieces/LeansOnTemplate.json: /object/children/0/use: a piece uses other pieces, not templates",
          "/objects/2/components/0/count: expected a number, found a string (in the piece \"BadField\", " + kContentDir +
              "/pieces/BadField.json, used at /objects/2)"}},
        {"ManyProblems",
         {"/objects/1/components/0/count: expected a whole number", "/objects/1/components/0/flag: expected true or false",
          "/objects/1/components/0/target: no object at path \"Nowhere\"", "/objects/2/repeat/count: must be 0 to 4096",
          "/objects/3/layer: expected a layer 0-31 or a layer name"}},
    };
    // The failures below are expected ones; TearDown switches this back.
    qb::setDiagQuiet(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const std::string file = kContentDir + "/scenes/" + c.scene + ".json";
        // Taken anew for each case, since the counter keeps running over all the scenes opened so
        // far.
        const int awakes = ContentProbe::awakes;
        const std::vector<std::string> errors = e.openScene(c.scene);
        // The exact number makes an extra, unexpected problem fail too. It is an ASSERT because
        // the lines below read errors.front(), which needs at least one entry.
        ASSERT_EQ(errors.size(), c.problems.size()) << (errors.empty() ? "" : errors.front());
        for (const std::string& p : c.problems) {
            const std::string want = file + ": " + p;
            // rfind with position 0 matches only at the start of the line, so the expected text
            // may stop before the end of a long message. Counting to exactly 1 also catches a
            // problem reported twice.
            const auto n = std::count_if(errors.begin(), errors.end(),
                                         [&](const std::string& got) { return got.rfind(want, 0) == 0; });
            EXPECT_EQ(n, 1) << "expected a line starting with: " << want << "\nfirst line: " << errors.front();
        }
        // Nothing of it was created, and the running scene stays as it was.
        EXPECT_EQ(ContentProbe::awakes, awakes);
        EXPECT_EQ(e.activeSceneName(), "Templates");
        // The scene's name alone could survive a half-finished load; finding one of its objects
        // shows that its content did too.
        ASSERT_NE(probe("peg_red"), nullptr);

        // The same through a load by name at the end of a frame.
        e.loadScene(c.scene);
        // loadScene only asks for the change, and the step carries it out. There is no return
        // value to look at then, so the failure is read from the newest load record, which keeps
        // the first of the errors openScene gave.
        e.step(1.0f / 60.0f);
        EXPECT_EQ(e.activeSceneName(), "Templates");
        EXPECT_EQ(e.loadRecords().back().error, errors.front());
        EXPECT_EQ(ContentProbe::awakes, awakes);
        EXPECT_NE(probe("peg_red"), nullptr);
    }
}

TEST_F(EngineContent, TemplatesValuesAndRepeatsBuildTheRightObjects) {
    // The grid has three columns 2 apart around x = 10 and two rows 3 apart around y = 0, filled
    // row by row. Cell 5 is column 5 % 3 = 2 and row 5 / 3 = 1, so it lands at x = 12, y = -1.5.
    ASSERT_NO_FATAL_FAILURE(expectProbes({
        {"peg_red", {5, 0, 0}, 3, "peg of red"},       // "$n" alone takes the number's type
        {"peg_blue", {0, 0, 0}, 4, "peg of blue"},
        {"Grid/cell0", {8, 1.5f, 0}, 0, "cell 0 of grid"},  // a grid centred on the object, row 0 on top
        {"Grid/cell1", {10, 1.5f, 0}, 1, "cell 1 of grid"},
        {"Grid/cell2", {12, 1.5f, 0}, 2, "cell 2 of grid"},
        {"Grid/cell3", {8, -1.5f, 0}, 3, "cell 3 of grid"},
        {"Grid/cell5", {12, -1.5f, 0}, 5, "cell 5 of grid"},
        {"swatch_2_red", {0, 0, 0}, 2, "red"},  // "$col" is not "$c" followed by "ol"
    }));
    // The table above leaves out cell4; the count covers it and rules out a seventh.
    EXPECT_EQ(e.findPath("Grid")->transform().childCount(), 6);

    qb::GameObject& red = *e.findPath("peg_red");
    EXPECT_EQ(red.tag(), "hit");
    EXPECT_TRUE(probe("peg_red")->flag);
    // The probe and the collider of the same object must both end up with this size, each through
    // its own component's field.
    EXPECT_EQ(probe("peg_red")->size, glm::vec3(1, 2, 3));
    EXPECT_EQ(red.getComponent<qb::BoxCollider>()->size, glm::vec3(1, 2, 3));
    qb::GameObject& blue = *e.findPath("peg_blue");
    EXPECT_FALSE(probe("peg_blue")->flag);
    std::vector<std::string> types;
    for (auto& comp : blue.components()) types.push_back(comp->typeName());
    EXPECT_EQ(types, (std::vector<std::string>{"ContentProbe", "BoxCollider", "Rigidbody"}));  // the user's appended

    const char* dots[] = {"Line/dot0", "Line/dot1", "Line/dot2"};
    // The repeat moves one unit along x for each copy: dot2 stands at (2, 5, 0).
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.findPath(dots[i])->transform().localPosition(), glm::vec3(i, 5, 0));
    EXPECT_EQ(e.findPath("Line")->transform().childCount(), 3);
    EXPECT_EQ(e.findPath("Pile")->transform().childCount(), 4);
    // Copies are numbered from 0, so the last of four is chip3.
    EXPECT_NE(e.findPath("Pile/chip3"), nullptr);
}

TEST_F(EngineContent, PiecesBuildWithTheirDefaultsTheUsesValuesAndTheUsesOwnKeys) {
    // Replaces the "Templates" scene that SetUp opened.
    ASSERT_TRUE(e.openScene("Pieces").empty());
    ASSERT_NO_FATAL_FAILURE(expectProbes({
        {"Peg", {0, 0, 0}, 1, "a peg"},  // every value at its default
        {"Peg/Tip", {0, 0, 0}, 0, "tip of a peg"},  // a piece inside a piece, handed a value
        {"RedPeg", {1, 2, 3}, 5, "red"},  // the use's own name and position replace the piece's
        {"RedPeg/Tip", {0, 0, 0}, 0, "tip of red"},
        {"RedPeg/templated", {0, 0, 0}, 9, ""},  // the use's children come after the piece's, its templates the scene's
        {"Row/peg0", {0, 0, 0}, 0, "a peg"},  // repeated, "$i" handed on as a value
        {"Row/peg1", {0, 0, 0}, 1, "a peg"},
    }));
    // One child comes from the piece, Tip, and one from the use, templated: a use adds to the
    // piece's children and does not replace them.
    EXPECT_EQ(e.findPath("RedPeg")->transform().childCount(), 2);
    EXPECT_EQ(e.findPath("Row")->transform().childCount(), 2);
}

TEST_F(EngineContent, ReferencesResolveForwardsAndEmptyOnesNameTheirField) {
    ASSERT_TRUE(e.openScene("Refs").empty());
    ContentProbe& user = *probe("User");
    // Compares addresses: the reference must lead to the very object that the path finds.
    EXPECT_EQ(user.target.get(), e.findPath("Later/Deep"));
    ASSERT_EQ(user.items.size(), 3u);
    EXPECT_EQ(user.items[0].get(), e.findPath("Later"));
    EXPECT_EQ(user.items[1].get(), e.findPath("Later/Deep"));
    // An empty entry keeps its place in the list, so index 2 stays valid; UseItem(2) below depends
    // on that.
    EXPECT_FALSE(user.items[2]);

    // Clears the log first, so the lines returned belong to this one operation. They are returned
    // as a copy, which the next call's clear cannot touch. The registry's call answers true for an
    // abandoned operation as well, so only the log tells the two outcomes apart.
    auto call = [&](const char* path, const char* op, qb::OpArg arg) {
        e.log().clear();
        EXPECT_TRUE(qb::Registry::instance().call(*probe(path), op, arg));
        return e.log().lines();
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(call("User", "UseTarget", {}), Lines{"uses Deep"});
    EXPECT_EQ(call("Nobody", "UseTarget", {}), Lines{"ContentProbe: reference 'target' is empty; UseTarget abandoned"});
    EXPECT_EQ(call("User", "UseItem", qb::OpArg::ofInt(2)), Lines{"ContentProbe: reference 'items' is empty; UseItem abandoned"});
    // A reference whose object is destroyed must read as empty, just like one never set, so after
    // a step the message is the same as for "Nobody" above.
    e.destroy(*e.findPath("Later/Deep"));
    e.step(1.0f / 60.0f);
    EXPECT_EQ(call("User", "UseTarget", {}), Lines{"ContentProbe: reference 'target' is empty; UseTarget abandoned"});
}

TEST_F(EngineContent, NamedMaterialsAreSharedInAFileAndLocalOnesShadowTheSharedList) {
    struct Case {
        const char* scene;
        glm::vec4 color;
    };
    // The shared list's "paint" is green; two scenes each define their own "paint".
    const Case cases[] = {{"PaintShared", {0, 1, 0, 1}}, {"PaintRed", {1, 0, 0, 1}}, {"PaintBlue", {0, 0, 1, 1}},
                          {"PaintShared", {0, 1, 0, 1}}, {"PaintRed", {1, 0, 0, 1}}};
    // The order of the table matters: "PaintShared" comes again after two scenes with a "paint" of
    // their own, and "PaintRed" again after that. A local material that leaked into the shared
    // list, or one kept from the scene before, would show the wrong colour on the second visit.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(e.openScene(c.scene).empty());
        const qb::MaterialPtr m = e.findPath("R")->getComponent<qb::MeshRenderer>()->material();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->name, "paint");
        EXPECT_EQ(m->color, c.color);
    }
    ASSERT_TRUE(e.openScene("PaintShared").empty());
    const auto& s = e.findPath("S")->getComponent<qb::MeshRenderer>()->sharedMaterials();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0], s[1]);  // one name, one material
    // Sharing reaches across objects too, and material() must hand back the shared one, not a copy
    // made for R.
    EXPECT_EQ(s[0], e.findPath("R")->getComponent<qb::MeshRenderer>()->material());
}

TEST(EngineContentCheck, ContractFailuresNameSceneObjectControllerAndField) {
    qb::Engine e(qb::EngineOptions{kCheckDir, "", true});
    qb::Content& content = e.content();
    const qb::SceneDoc doc = content.read("Contracts", content.scenePath("Contracts"));
    // 1 is the place of "Contracts" in this folder's build list, after QuibbetMainMenu.
    qb::BuildResult r = content.build(doc, 1);
    // Breached contracts do not fail the build: they are looked for separately, in the finished
    // scene.
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front());
    std::vector<std::string> got = content.checkContracts(*r.scene);
    // Both lists are sorted because the order of the reports is not what is tested here.
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = {
        "Contracts: Holder/Bad: ContractProbe.items: needs two items, found 1",
        "Contracts: Holder/Bad: ContractProbe.target: must be set",
        "Contracts: Odd: ContractProbe.items/1: \"Plain\" has no BoxCollider",
    };
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);

    // The check command reports the same lines with the file in front, and counts them.
    ::testing::internal::CaptureStderr();
    // Six is the three contract lines above plus the three button lines below, so any further
    // problem in this folder would break the count.
    const int problems = qb::checkContent(kCheckDir);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(problems, 6);
    EXPECT_NE(err.find("check: " + kCheckDir + "/scenes/Contracts.json: Contracts: Odd: ContractProbe.items/1: \"Plain\" has no BoxCollider"),
              std::string::npos)
        << err;
    // Buttons wired to nothing, and a card naming a scene that is not in the build list.
    const std::string buttons = "check: " + kCheckDir + "/scenes/Buttons.json: /objects/";
    // Matched up to the line break, so the lists of names in brackets must be complete. One button
    // has two bad entries, a target and an operation, and each gets its own line.
    for (const std::string line :
         {"1/components/0/onClick/0/target: no object at path \"Nowhere\" (the scene has Good, Panel, ShapeBord)",
          "1/components/0/onClick/1/op: ContractProbe has no public operation NoSuchOp (operations: Go)",
          "2/components/0/onClick/0/arg/scene: no scene \"ShapeBord\" in the build list (build.json has "
          "QuibbetMainMenu, Contracts, Buttons)"})
        EXPECT_NE(err.find(buttons + line + "\n"), std::string::npos) << line << "\n" << err;

    // Whichever scene comes first in the build list is the one the game opens: no name is required.
    // What is wrong there is only in two piece files, each said once with its file and place,
    // whether or not a scene of the build list uses them.
    ::testing::internal::CaptureStderr();
    // The broken scenes of the first test lie in this folder too but add nothing to the count,
    // since they are not in the build list.
    EXPECT_EQ(qb::checkContent(kContentDir), 2);
    const std::string first = ::testing::internal::GetCapturedStderr();
    // Position 0 again, so this must be the very first thing written, with no other complaint
    // before it.
    EXPECT_EQ(first.rfind("check: " + kContentDir + "/pieces/Broken.json: line 1, column 25: not valid JSON at /object/name", 0), 0u)
        << first;
    // The leading line break pins the match to the start of a later line.
    EXPECT_NE(first.find("\ncheck: " + kContentDir + "/pieces/LeansOnTemplate.json: /object/children/0/use: a piece uses other pieces"),
              std::string::npos)
        << first;
}

}  // namespace
