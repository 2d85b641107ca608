// What a field's declaration checks by itself, before the contract: the object a reference
// names and what it carries, how many entries a list holds (an empty list too), every entry
// set, bounds on a number and on each axis of a vector, rules that hold only for some
// components; and a contract that goes on past a field only where its rule held.
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Registry.h"

namespace {

// A component with one field for each kind of rule under test. The defaults of margin, padding and
// reach satisfy their rules, while camera and views start out empty and are filled in by Probe.
class RuleProbe : public qb::Component {
public:
    qb::ObjectRef camera;
    std::vector<qb::ObjectRef> views;
    float margin = 0.1f;
    glm::vec2 padding{0};
    // Held in a wrapper and not as a plain float, so the bound has to reach the number inside.
    qb::Drawn<float> reach{1.0f};
    bool strict = false;
    std::string label;  // needed only when strict
};

}  // namespace

QB_REGISTER(RuleProbe) {
    using P = RuleProbe;
    // Field rules are reported before the contract's own findings, which is why the expected lists
    // below end with "views/1: reached". The camera has two messages: one for an empty reference,
    // one for an object without a Camera, where {object} becomes its path.
    t.field("camera", &P::camera, qb::required("must name the camera").carrying<qb::Camera>("{object} carries no Camera"))
        .field("views", &P::views, qb::optional().atLeast(2, "holds {count} views but needs 2").everyEntry())
        .field("margin", &P::margin, qb::optional().notBelow(0, "must be 0 or more, under 0.5").below(0.5, "must be 0 or more, under 0.5"))
        .field("padding", &P::padding, qb::optional().notBelow(0, "must not be negative"))
        .field("reach", &P::reach, qb::optional().above(0, "must be more than 0"))
        .field("label", &P::label, qb::required("must be set when strict").onlyWhen<P>([](const P& p) { return p.strict; }));
    // Stands for the deeper checks a contract makes of a list once its rule held.
    t.contract([](P& p, qb::Contract& k) {
        // holds is true only when the views rule found no breach. That rule asks for two entries,
        // so entry 1 exists by the time it is named.
        if (k.holds(p.views)) k.fail(k.name(p.views, 1), "reached");
    });
}

namespace {

// root comes before p, because p refers to the component that is added to root during
// initialisation.
struct Probe {
    qb::ObjectPtr root = qb::GameObject::create("Root");
    qb::ObjectPtr cam = qb::GameObject::create("Cam");
    qb::ObjectPtr view = qb::GameObject::create("View");
    RuleProbe& p = root->addComponent<RuleProbe>();

    // Builds a state that meets the field rules: two views for the minimum of two, and a camera
    // that carries one. View deliberately has no Camera, so that a case can point the camera field
    // at it.
    Probe() {
        cam->addComponent<qb::Camera>();
        root->addChild(cam);
        root->addChild(view);
        p.camera = cam->ref();
        p.views = {view->ref(), cam->ref()};
    }
    // Checks the probe as it stands now and returns the messages in the order they were found.
    std::vector<std::string> problems() const {
        qb::Contract k(p);
        qb::Registry::instance().checkContract(p, k);
        return k.problems();
    }
};

TEST(FieldRules, ReportEachBreachOnceUnderTheFieldsName) {
    using Problems = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Probe&)> change;
        Problems want;
    };
    // The margin rows mark the edges: 0 passes because notBelow includes its bound, 0.5 fails
    // because below excludes it. NaN compares false with everything, so a check that looked only
    // for "too small" or "too large" would let it through; it must be reported, and once, though
    // two bounds apply.
    const Case cases[] = {
        {"all given", [](Probe&) {}, {"RuleProbe.views/1: reached"}},
        {"no camera", [](Probe& s) { s.p.camera = {}; }, {"RuleProbe.camera: must name the camera", "RuleProbe.views/1: reached"}},
        {"camera without one", [](Probe& s) { s.p.camera = s.view->ref(); },
         {"RuleProbe.camera: 'Root/View' carries no Camera", "RuleProbe.views/1: reached"}},
        // An empty list answers to its count, not only a short one.
        {"no views", [](Probe& s) { s.p.views.clear(); }, {"RuleProbe.views: holds 0 views but needs 2"}},
        {"one view", [](Probe& s) { s.p.views.pop_back(); }, {"RuleProbe.views: holds 1 views but needs 2"}},
        {"an empty view", [](Probe& s) { s.p.views[0] = {}; }, {"RuleProbe.views/0: is empty"}},
        {"margin below", [](Probe& s) { s.p.margin = -0.01f; }, {"RuleProbe.margin: must be 0 or more, under 0.5", "RuleProbe.views/1: reached"}},
        {"margin at the top", [](Probe& s) { s.p.margin = 0.5f; }, {"RuleProbe.margin: must be 0 or more, under 0.5", "RuleProbe.views/1: reached"}},
        {"margin not a number", [](Probe& s) { s.p.margin = std::nanf(""); },
         {"RuleProbe.margin: must be 0 or more, under 0.5", "RuleProbe.views/1: reached"}},
        {"margin at the bottom", [](Probe& s) { s.p.margin = 0.0f; }, {"RuleProbe.views/1: reached"}},
        {"one axis negative", [](Probe& s) { s.p.padding = {4, -1}; }, {"RuleProbe.padding: must not be negative", "RuleProbe.views/1: reached"}},
        {"a redrawn number", [](Probe& s) { s.p.reach = 0.0f; }, {"RuleProbe.reach: must be more than 0", "RuleProbe.views/1: reached"}},
        {"strict without label", [](Probe& s) { s.p.strict = true; }, {"RuleProbe.label: must be set when strict", "RuleProbe.views/1: reached"}},
        {"strict with label", [](Probe& s) { s.p.strict = true, s.p.label = "x"; }, {"RuleProbe.views/1: reached"}},
    };
    for (const Case& c : cases) {
        // A new probe for each case, so one change cannot carry over into the next.
        Probe s;
        c.change(s);
        // Compares whole lists: an extra, missing or reordered message fails too.
        EXPECT_EQ(s.problems(), c.want) << c.what;
    }
}

TEST(FieldRules, ARuleTheFieldCannotAnswerIsRefusedWhenRegistering) {
    // A TypeInfo of this test's own, apart from the registration above, receives the fields tried
    // here.
    qb::TypeInfo info;
    info.name = "RuleProbe";
    qb::TypeBuilder<RuleProbe> t(info);
    // Text has no number to bound, a float has no entries to count, and a string names no object
    // that could carry a component. Each mismatch throws at registration, before there is an
    // object to check.
    EXPECT_THROW(t.field("label", &RuleProbe::label, qb::optional().above(0, "x")), std::logic_error);
    EXPECT_THROW(t.field("margin", &RuleProbe::margin, qb::optional().atLeast(1, "x")), std::logic_error);
    EXPECT_THROW(t.field("label", &RuleProbe::label, qb::required().carrying<qb::Camera>("x")), std::logic_error);
    // A list of references can take the carrying rule, which then applies to its entries.
    EXPECT_NO_THROW(t.field("views", &RuleProbe::views, qb::optional().everyEntry().carrying<qb::Camera>("x")));
}

TEST(FieldRules, AContractNamesAFieldByItsMember) {
    Probe s;
    const qb::Contract k(s.p);
    EXPECT_EQ(k.name(s.p.camera), "camera");
    // The index is only written into the name: views holds two entries here, and 3 is still
    // accepted.
    EXPECT_EQ(k.name(s.p.views, 3), "views/3");
    // strict is a member but was never given to t.field, so it has no name to report.
    EXPECT_EQ(k.name(s.p.strict), "(not a field)");
}

}  // namespace
