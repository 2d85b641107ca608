// Field tables and content contracts of the five colour-panel customizers: one description,
// told per class only where the rules differ.
#include <string>

#include "customization/ColourPanels.h"
#include "customization/SwatchWiring.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"

namespace {

using PR = ColourPanelRules;

// The quoted scene path, so that a message points to one place in the hierarchy.
std::string where(const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; }

// The result tells the caller whether the reference may be dereferenced, so checks that look
// inside the object go behind it.
bool needObject(const qb::ObjectRef& r, const char* field, qb::Contract& k) {
    return k.require(static_cast<bool>(r), field, "must name a scene object");
}

// Climbs the parent chain to the root. An object counts as being under itself, so using UIparent
// as its own show button is caught too.
bool isUnder(const qb::GameObject& o, const qb::GameObject& ancestor) {
    for (const qb::GameObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// `n` children from child 0 on, each a dimple with a skinned mesh.
void needDimples(qb::GameObject& parent, int n, const std::string& field, qb::Contract& k) {
    // Too few children gives one message and skips the loop, which keeps child(i) from being null
    // below.
    const int have = parent.transform().childCount();
    if (!k.require(have >= n, field,
                   where(parent) + " holds " + std::to_string(have) + " dimples; a colour choice paints " +
                       std::to_string(n)))
        return;
    for (int i = 0; i < n; ++i) {
        qb::GameObject& d = parent.transform().child(i)->gameObject();
        k.require(d.getComponent<qb::SkinnedMeshRenderer>() != nullptr, field, "dimple " + where(d) + " needs a skinned mesh");
    }
}

void needRenderer(qb::GameObject& o, const std::string& field, qb::Contract& k) {
    k.require(o.getComponent<qb::MeshRenderer>() != nullptr, field, where(o) + " needs a mesh renderer");
}

// Passes on the null that Transform::child gives for an index out of range, so callers must test
// the result before using it.
qb::GameObject* childAt(qb::GameObject& o, int i) {
    qb::Transform* t = o.transform().child(i);
    return t ? &t->gameObject() : nullptr;
}

// Extra materials are allowed, but even those past the last swatch must be set: with 8 swatches
// and 10 entries, an empty tenth is reported as field/9.
void needMaterials(const std::vector<qb::MaterialPtr>& list, int n, const char* field, qb::Contract& k) {
    k.require(static_cast<int>(list.size()) >= n, field,
              "holds " + std::to_string(list.size()) + " materials; the panel has " + std::to_string(n) + " swatches");
    for (std::size_t i = 0; i < list.size(); ++i)
        k.require(static_cast<bool>(list[i]), std::string(field) + "/" + std::to_string(i), "is empty");
}

// Rules common to the five customizers, steered by c.rules(). Checking goes on after a failure so
// that one run can report several faults; each dereference therefore needs its own guard.
void panelsContract(ColourPanels& c, qb::Contract& k) {
    const ColourPanelRules& r = c.rules();
    const std::pair<const char*, const qb::ObjectRef*> objects[] = {
        {"UIparent", &c.UIparent}, {"showuibutton", &c.showuibutton}, {"hideuiButton", &c.hideuiButton},
        {"colorMainButton", &c.colorMainButton}, {"colorMainOutLineButton", &c.colorMainOutLineButton},
        {"baseMainButton", &c.baseMainButton}, {"baseainOutLineButton", &c.baseainOutLineButton}};
    // The names are spelled as the fields are registered, odd spellings included, so a message
    // leads to the right field.
    for (auto& [name, ref] : objects) needObject(*ref, name, k);
    for (auto [name, cam] : {std::pair{"FrontCam", &c.FrontCam}, std::pair{"RareCam", &c.RareCam}})
        if (needObject(*cam, name, k))
            k.require((*cam)->getComponent<qb::Camera>() != nullptr, name, where(**cam) + " must carry a Camera");
    // Both must be set before the ancestry walk can dereference them; a missing one has been
    // reported already.
    if (c.UIparent && c.showuibutton)
        k.require(!isUnder(*c.showuibutton, *c.UIparent), "showuibutton",
                  "must sit outside UIparent, or hiding the UI hides the button that shows it again");

    // Panels and markers: one child per handled position, each swatch passing its own. A
    // panel may hold its marker parent as a last child, so the markers hide with the panel.
    struct Row {
        const char* name;
        const qb::ObjectRef* panel;
        const qb::ObjectRef* markers;
        const char* op;
    };
    const Row rows[] = {{"basecolorPannel", &c.basecolorPannel, &c.baseoutlineParent, "change_basecolor"},
                        {"colorPannel", &c.colorPannel, &c.coloroutlineparent, "change_color"}};
    for (const Row& row : rows) {
        // Panel and markers are tested separately up front, so a missing panel does not hide a
        // missing marker parent.
        const bool hasPanel = needObject(*row.panel, row.name, k);
        const char* markerField = row.markers == &c.baseoutlineParent ? "baseoutlineParent" : "coloroutlineparent";
        const bool hasMarkers = needObject(*row.markers, markerField, k);
        const qb::GameObject* inside = nullptr;
        // Only a direct child of the panel counts as inside; the parent pointer is compared
        // without climbing further.
        if (hasPanel && hasMarkers && (*row.markers)->parent() == row.panel->get()) {
            inside = row.markers->get();
            // Being last keeps the swatches at positions 0 to n - 1. In a panel of 9 children the
            // marker parent must have index 8.
            k.require(inside->transform().siblingIndex() == (*row.panel)->transform().childCount() - 1, markerField,
                      "marker parent " + where(*inside) + " inside its panel must be the panel's last child");
        }
        if (hasPanel) {
            // The marker parent is not a swatch, so it is taken off the count: 9 children with the
            // markers inside make 8 swatches.
            const int n = (*row.panel)->transform().childCount() - (inside ? 1 : 0);
            k.require(n == r.handled, row.name,
                      where(**row.panel) + " holds " + std::to_string(n) + " swatches; this customizer handles exactly " +
                          std::to_string(r.handled));
            // Runs even when the count is wrong, so wiring faults show up in the same pass. The
            // marker parent goes along because it is a child of the panel without being a swatch.
            swatches::checkWiring(c, **row.panel, row.op, 0, row.name, k, inside);
        }
        if (hasMarkers) {
            const int n = (*row.markers)->transform().childCount();
            k.require(n == r.handled, markerField,
                      where(**row.markers) + " holds " + std::to_string(n) + " markers; this customizer handles exactly " +
                          std::to_string(r.handled));
        }
    }

    needMaterials(c.basemat, r.handled, "basemat", k);
    // Customizers whose rules do not use mat may leave it empty or short.
    if (r.usesMat) needMaterials(c.mat, r.handled, "mat", k);

    // Where the base piece is found depends on the class, so only the reference that this class
    // paints is demanded.
    switch (r.base) {
        case PR::Base::DefaltChild2:
            if (needObject(c.Defalt, "Defalt", k)) {
                // Children count from 0, so Defalt needs at least three.
                qb::GameObject* base = childAt(*c.Defalt, 2);
                if (k.require(base != nullptr, "Defalt", where(*c.Defalt) + " needs a child 2, the base"))
                    needRenderer(*base, "Defalt", k);
            }
            break;
        case PR::Base::BaseObj:
            if (needObject(c.baseobj, "baseobj", k)) needRenderer(*c.baseobj, "baseobj", k);
            break;
        case PR::Base::TwoShapes: break;  // with the shapes below
    }
    switch (r.colour) {
        case PR::Colour::DefaltChild0:
            // A plain test, not needObject: where the base is also taken from Defalt, a missing
            // one was reported in the switch above.
            if (c.Defalt) {
                qb::GameObject* dimples = childAt(*c.Defalt, 0);
                if (k.require(dimples != nullptr, "Defalt", where(*c.Defalt) + " needs a child 0 holding the dimples"))
                    needDimples(*dimples, dimples->transform().childCount(), "Defalt", k);
            }
            break;
        // The three modes differ in how materials are chosen, yet all need both layers with the
        // same number of dimples.
        case PR::Colour::Layers:
        case PR::Colour::PatternTable:
        case PR::Colour::PatternGrid:
            if (needObject(c.layer1, "layer1", k)) needDimples(*c.layer1, r.dimples, "layer1", k);
            if (needObject(c.layer2, "layer2", k)) needDimples(*c.layer2, r.dimples, "layer2", k);
            break;
        // Checked by twoShapesContract, which has access to both shapes.
        case PR::Colour::TwoShapes: break;
    }
}

// Applies the same layout to both shapes: children 0 and 1 hold the dimples, child 3 is the base.
// Child 2 is counted but not examined.
void twoShapesContract(VantollCustomizationManager& c, qb::Contract& k) {
    int shown = 0;
    for (auto [name, ref] : {std::pair{"Defalt", &c.Defalt}, std::pair{"shape02", &c.shape02}}) {
        if (!needObject(*ref, name, k)) continue;
        qb::GameObject& shape = **ref;
        // The bool adds 0 or 1. It is counted before the child test so that a shape with a wrong
        // layout still takes part in the visibility rule below.
        shown += shape.activeSelf();
        // The childAt results below are dereferenced directly, which is sound only with at least
        // four children.
        if (!k.require(shape.transform().childCount() >= 4, name,
                       where(shape) + " needs four children: the two faces of dimples, one more, and the base"))
            continue;
        needDimples(*childAt(shape, 0), c.rules().dimples, name, k);
        needDimples(*childAt(shape, 1), c.rules().dimples, name, k);
        needRenderer(*childAt(shape, 3), name, k);
    }
    // With a shape missing the count would mislead, so the rule is skipped. Both shown gives 2 and
    // neither gives 0, and both fail.
    if (c.Defalt && c.shape02)
        k.require(shown == 1, "Defalt", "exactly one of Defalt and shape02 must be shown when the scene opens");
}

// Registers the fields that all five classes have in common, through T so that the member pointers
// fit the builder of the concrete class.
template <class T>
void fromFrontCam(qb::TypeBuilder<T>& t) {
    t.field("FrontCam", &T::FrontCam)
        .field("RareCam", &T::RareCam)
        .field("UIparent", &T::UIparent)
        .field("showuibutton", &T::showuibutton)
        .field("hideuiButton", &T::hideuiButton)
        .field("colorMainButton", &T::colorMainButton)
        .field("colorMainOutLineButton", &T::colorMainOutLineButton)
        .field("baseMainButton", &T::baseMainButton)
        .field("baseainOutLineButton", &T::baseainOutLineButton)
        .field("baseoutlineParent", &T::baseoutlineParent)
        .field("coloroutlineparent", &T::coloroutlineparent);
}

// Adds the shared operations together with the shared contract, so each class that calls it gets
// both. The names change_basecolor and change_color must match those in the rows of
// panelsContract, which checks the swatch wiring by name.
template <class T>
void panelOps(qb::TypeBuilder<T>& t) {
    t.op("change_basecolor", &T::change_basecolor)
        .op("change_color", &T::change_color)
        .op("selectBasePannel", &T::selectBasePannel)
        .op("selectColorPannel", &T::selectColorPannel)
        .op("changeCam", &T::changeCam)
        .op("HideShowUI", &T::HideShowUI);
    t.contract([](T& c, qb::Contract& k) { panelsContract(c, k); });
}

// basecolorPannel, colorPannel, Defalt, layer1, layer2, mat, basemat: the layered classes.
template <class T>
void layeredHead(qb::TypeBuilder<T>& t) {
    t.field("basecolorPannel", &T::basecolorPannel)
        .field("colorPannel", &T::colorPannel)
        .field("Defalt", &T::Defalt)
        .field("layer1", &T::layer1)
        .field("layer2", &T::layer2)
        .field("mat", &T::mat)
        .field("basemat", &T::basemat);
}

}  // namespace

QB_REGISTER(Customization) {
    // Listed by hand because layeredHead would also register layer1 and layer2, which this table
    // does not have.
    t.field("basecolorPannel", &Customization::basecolorPannel)
        .field("colorPannel", &Customization::colorPannel)
        .field("Defalt", &Customization::Defalt)
        .field("baseobj", &Customization::baseobj)
        .field("mat", &Customization::mat)
        .field("basemat", &Customization::basemat);
    fromFrontCam(t);
    panelOps(t);
}

QB_REGISTER(TurtleCustomization) {
    layeredHead(t);
    t.field("baseobj", &TurtleCustomization::baseobj);
    fromFrontCam(t);
    panelOps(t);
}

QB_REGISTER(VantollCustomizationManager) {
    using V = VantollCustomizationManager;
    t.field("baseformulticolor", &V::baseformulticolor)
        .field("basecolorPannel", &V::basecolorPannel)
        .field("shape02", &V::shape02)
        .field("colorPannel", &V::colorPannel)
        .field("Defalt", &V::Defalt)
        .field("baseobj", &V::baseobj)
        .field("mat", &V::mat)
        .field("basemat", &V::basemat);
    fromFrontCam(t);
    panelOps(t);
    // Covers the dimples and bases of the two shapes, which panelsContract leaves out in its
    // TwoShapes cases.
    t.contract([](V& c, qb::Contract& k) { twoShapesContract(c, k); });
}

QB_REGISTER(FlameCustomizationController) {
    using F = FlameCustomizationController;
    layeredHead(t);
    // Pairs each name with its member so that one loop can register them. The names are string
    // literals, which live as long as the program, so the table may keep pointers to them.
    const std::pair<const char*, qb::MaterialPtr F::*> patterns[] = {
        {"patternA1Material", &F::patternA1Material}, {"patternA2Material", &F::patternA2Material},
        {"patternB1Material", &F::patternB1Material}, {"patternB2Material", &F::patternB2Material},
        {"patternC1Material", &F::patternC1Material}, {"patternC2Material", &F::patternC2Material},
        {"patternD1Material", &F::patternD1Material}, {"patternE1Material", &F::patternE1Material},
        {"patternF1Material", &F::patternF1Material}};
    for (auto& [name, m] : patterns) t.field(name, m);
    t.field("baseobj", &F::baseobj);
    fromFrontCam(t);
    panelOps(t);
    t.contract([](F& c, qb::Contract& k) {
        // The break leaves only the inner loop: a swatch with several empty materials gives one
        // message, and the next swatch is still checked.
        for (int s = 0; s <= 5; ++s)
            for (const auto& m : c.pattern(s))
                if (!k.require(static_cast<bool>(m), "pattern", "swatch " + std::to_string(s) + " lacks a pattern material"))
                    break;
    });
}

QB_REGISTER(FootCustomizationManager) {
    using F = FootCustomizationManager;
    layeredHead(t);
    // Names outlive the registration: the table keeps pointers to them.
    static std::vector<std::string> names;
    // All names are built before any pointer is taken, because growing the vector can move the
    // strings and leave earlier c_str() results dangling. Row 2, column 3 becomes
    // patternC4Material: the letter comes from the row and the digit is the column plus one.
    for (int r = 0; r < F::kRows; ++r)
        for (int col = 0; col < F::kColumns; ++col)
            names.push_back(std::string("pattern") + "ABCDEF"[r] + std::to_string(col + 1) + "Material");
    // n runs on across the rows in the order the names were added, so names[n] belongs to cell(r,
    // col). With six columns, row 2, column 3 is n = 15.
    for (int r = 0, n = 0; r < F::kRows; ++r)
        for (int col = 0; col < F::kColumns; ++col, ++n) t.field(names[static_cast<std::size_t>(n)].c_str(), F::cell(r, col));
    t.field("baseobj", &F::baseobj);
    fromFrontCam(t);
    panelOps(t);
    // names is static, so the lambda can use it without a capture. Walking the grid in the same
    // order as the registration reports each empty cell under its own field name.
    t.contract([](F& c, qb::Contract& k) {
        for (int r = 0, n = 0; r < F::kRows; ++r)
            for (int col = 0; col < F::kColumns; ++col, ++n)
                k.require(static_cast<bool>(c.*F::cell(r, col)), names[static_cast<std::size_t>(n)], "is empty: the pattern grid needs all 36");
    });
}
