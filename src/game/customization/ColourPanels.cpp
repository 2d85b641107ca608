/*
 * Turns a swatch choice into a new material on a board, a moved marker in the panel and a stored
 * index. Both change methods take the same path: markerRule updates the panel, the setBase or
 * setColour hook paints, and record keeps the index under the method's name. Start sets the start
 * values and then replays stored choices through those two methods. The paint helpers throw on a
 * missing child or renderer, so the registration half declares contracts for the children,
 * renderers and list sizes that painting relies on. The rules table steers both halves, so a
 * change in what is painted needs a matching change in the contract.
 */
#include "customization/ColourPanels.h"

#include <string>

#include "shell/VibrationManager.h"
#include "customization/SwatchWiring.h"
#include "quibbet/Game.h"
#include "quibbet/Components.h"
#include "quibbet/Registry.h"
#include "quibbet/Scene.h"

namespace {

// Throws when there is no child i, so callers can use the returned reference without a null check.
// The message carries the index and the parent's name.
qb::GameObject& childOf(qb::GameObject& parent, int i) {
    qb::Transform* t = parent.transform().child(i);
    if (!t) throw qb::EmptyReference("child " + std::to_string(i) + " of '" + parent.name() + "'");
    return t->gameObject();
}

void setRendererMaterial(qb::GameObject& o, const qb::MaterialPtr& m) {
    auto* r = o.getComponent<qb::MeshRenderer>();
    if (!r) throw qb::EmptyReference("mesh renderer of '" + o.name() + "'");
    r->setMaterial(m);
}

// Dimples carry skinned meshes and bases carry plain mesh renderers, so the two setters are not
// interchangeable: the wrong one finds no component and throws.
void setSkinMaterial(qb::GameObject& o, const qb::MaterialPtr& m) {
    auto* r = o.getComponent<qb::SkinnedMeshRenderer>();
    if (!r) throw qb::EmptyReference("skinned mesh of '" + o.name() + "'");
    r->setMaterial(m);
}

// Two-shape boards: swatches 0 to 5 belong to the first shape, 6 to 8 to the second.
constexpr int kLastOfFirstShape = 5;
// Position of the base within either shape. twoShapesContract checks the same position with
// literal numbers, so the two must change together.
constexpr int kBaseChild = 3;

}  // namespace

// --- the shared rules ---------------------------------------------------------------------

void ColourPanels::Start() {
    // An empty start value leaves the member as it is. These assignments come before the replay
    // because a replayed choice may set selectedBase or selectedpattern, and a later assignment
    // would overwrite it.
    if (rules_.startPattern) selectedpattern = *rules_.startPattern;
    if (rules_.startBase) selectedBase = *rules_.startBase;
    if (rules_.startShape) ActiveShapeIndex = *rules_.startShape;
    const int last = rules_.handled - 1;
    // Restored choices go through the public methods, so markers and materials change just as on a
    // press. The names must match the ones those methods pass to record. With handled at 6 the
    // accepted range is 0 to 5.
    choices_.replay({{"change_basecolor", 0, last, [this](int k) { change_basecolor(k); }},
                     {"change_color", 0, last, [this](int k) { change_color(k); }}});
}

// A negative index, an index past the end and an empty entry all come back as null, so callers
// need only one test. With six materials, 5 gives the last one and 6 gives null.
qb::MaterialPtr ColourPanels::pick(const std::vector<qb::MaterialPtr>& list, int k) {
    return k >= 0 && k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : nullptr;
}

// Calls paint once per position and gives the result to both layers, which keeps the two faces
// alike. The template body lives in this source file, so a caller in another one would not link.
template <class F>
void ColourPanels::paintLayers(int n, F paint) {
    for (int c = 0; c < n; ++c) {
        const qb::MaterialPtr m = paint(c);
        setSkinMaterial(childOf(*layer1, c), m);
        setSkinMaterial(childOf(*layer2, c), m);
    }
}

// Walks all handled positions instead of remembering the previous choice, so the result does not
// depend on what was shown before. With k at 2, marker 2 shows and the other markers hide; a k
// outside the range hides them all. When hideSwatch is false the swatches are left untouched.
void ColourPanels::markerRule(qb::GameObject& panel, qb::GameObject& markers, int k, bool hideSwatch, bool tick) {
    for (int i = 0; i < rules_.handled; ++i) {
        if (hideSwatch) childOf(panel, i).setActive(i != k);
        childOf(markers, i).setActive(i == k);
        // Inside the loop, so a table with five handled positions gives five vibrations per
        // choice, whichever swatch was chosen.
        if (tick) VibrationManager::Instance().SoftVibration();
    }
}

// Stops at tabReset and not at the child count, because a marker parent may sit in the panel as
// its last child, just after the swatches. The materials on the board and the stored choice stay
// as they are.
void ColourPanels::resetPanel(qb::GameObject& panel, qb::GameObject& markers) {
    for (int i = 0; i < rules_.tabReset; ++i) {
        childOf(markers, i).setActive(false);
        childOf(panel, i).setActive(true);
    }
}

// The index is not range-checked here; that is left to the setBase hook. The marker step runs
// first and does not depend on whether a material is found.
void ColourPanels::change_basecolor(int index) {
    qb::log(std::to_string(index));
    markerRule(*basecolorPannel, *baseoutlineParent, index, rules_.baseHidesSwatch, false);
    setBase(index);
    if (rules_.recordsBase) selectedBase = index;
    choices_.record("change_basecolor", index);
}

// Unlike the base panel, the colour panel hides its chosen swatch in every class, hence the fixed
// true.
void ColourPanels::change_color(int index) {
    markerRule(*colorPannel, *coloroutlineparent, index, true, rules_.softTicks);
    setColour(index);
    if (rules_.recordsPattern) selectedpattern = index;
    choices_.record("change_color", index);
}

void ColourPanels::setBase(int k) {
    const qb::MaterialPtr m = pick(basemat, k);
    // Returning early keeps the material already on the board instead of replacing it with null.
    if (!m) return;  // no swatch passes an index beyond the list; the check says so
    // The other branch serves BaseObj only: the class with the TwoShapes rule overrides this
    // method.
    if (rules_.base == ColourPanelRules::Base::DefaltChild2) setRendererMaterial(childOf(*Defalt, 2), m);
    else setRendererMaterial(*baseobj, m);
}

void ColourPanels::setColour(int k) {
    const qb::MaterialPtr m = pick(mat, k);
    if (!m) return;
    if (rules_.colour == ColourPanelRules::Colour::DefaltChild0) {
        // Paints however many children there are; the dimples count of this table is 0 and is not
        // used.
        for (auto& d : childOf(*Defalt, 0).children()) setSkinMaterial(*d, m);
    } else {
        // All dimples share one material, so the lambda ignores its position argument. Of the five
        // tables only the Layers one gets here, since the pattern and two-shape classes override
        // setColour.
        paintLayers(rules_.dimples, [&](int) { return m; });
    }
}

// Resets the panel being left, not the one being opened, so it comes back with all its swatches
// and no marker. The open tab shows its outline button and the other tab its main button.
void ColourPanels::selectBasePannel() {
    resetPanel(*colorPannel, *coloroutlineparent);
    baseMainButton->setActive(false);
    baseainOutLineButton->setActive(true);
    colorMainButton->setActive(true);
    colorMainOutLineButton->setActive(false);
    basecolorPannel->setActive(true);
    colorPannel->setActive(false);
}

// Mirror image of selectBasePannel: every active state is the opposite, and the base panel is the
// one reset.
void ColourPanels::selectColorPannel() {
    resetPanel(*basecolorPannel, *baseoutlineParent);
    baseMainButton->setActive(true);
    baseainOutLineButton->setActive(false);
    colorMainButton->setActive(false);
    colorMainOutLineButton->setActive(true);
    basecolorPannel->setActive(false);
    colorPannel->setActive(true);
}

// Works from the flag and does not ask the cameras. The flag starts true, so the scene has to open
// on FrontCam; the first call then turns RareCam on and FrontCam off.
void ColourPanels::changeCam() {
    const bool wasFront = isfrontcam;
    isfrontcam = !wasFront;
    RareCam->setActive(wasFront);
    FrontCam->setActive(!wasFront);
}

// The show button takes the opposite state to the rest, so exactly one of the two toggle buttons
// is set active after each call. The flag starts true, which expects the UI to be visible at
// first.
void ColourPanels::HideShowUI() {
    isshow = !isshow;
    UIparent->setActive(isshow);
    hideuiButton->setActive(isshow);
    showuibutton->setActive(!isshow);
}

// --- two shapes ---------------------------------------------------------------------------

void VantollCustomizationManager::dress(qb::GameObject& shape, const qb::MaterialPtr& base) {
    setRendererMaterial(childOf(shape, kBaseChild), base);
    // Read from the member because the shape may have been hidden when the colour was chosen.
    // Before any colour choice this is entry 0.
    const qb::MaterialPtr dimples = pick(mat, selectedcolor);
    // Children 0 and 1 are the two faces, with 28 dimples each, so one call paints 56. Child 2 is
    // left alone.
    for (int face : {0, 1}) {
        qb::GameObject& layer = childOf(shape, face);
        for (int j = 0; j < rules().dimples; ++j) setSkinMaterial(childOf(layer, j), dimples);
    }
}

// The index may come from either panel, so a colour choice can switch shapes too: 5 shows Defalt
// and 6 shows shape02. After base 2 and then colour 7, shape02 appears with base material 2 and
// colour material 7.
void VantollCustomizationManager::showShape(int k) {
    const bool first = k <= kLastOfFirstShape;
    qb::GameObject& shown = first ? *Defalt : *shape02;
    (first ? *shape02 : *Defalt).setActive(false);
    shown.setActive(true);
    // Uses selectedbase and not k, because k is a colour index when setColour calls.
    dress(shown, pick(basemat, selectedbase));
}

void VantollCustomizationManager::setBase(int k) {
    // Checked before anything is stored, so a rejected index changes neither the selection nor the
    // visible shape.
    if (k < 0 || k >= rules().handled) return;
    // Must be set before showShape, which reads this member to dress the shape. The same holds for
    // selectedcolor in setColour.
    selectedbase = k;
    showShape(k);
}

void VantollCustomizationManager::setColour(int k) {
    if (k < 0 || k >= rules().handled) return;
    selectedcolor = k;
    showShape(k);
}

// --- patterns -----------------------------------------------------------------------------

std::vector<qb::MaterialPtr> FlameCustomizationController::pattern(int k) const {
    // Each row needs one entry per painted dimple, three in all. Rows 0 to 2 give the first dimple
    // its own material and share another between the remaining two; rows 3 to 5 use a single
    // material throughout.
    switch (k) {
        case 0: return {patternA1Material, patternA2Material, patternA2Material};
        case 1: return {patternB1Material, patternB2Material, patternB2Material};
        case 2: return {patternC1Material, patternC2Material, patternC2Material};
        case 3: return {patternD1Material, patternD1Material, patternD1Material};
        case 4: return {patternE1Material, patternE1Material, patternE1Material};
        case 5: return {patternF1Material, patternF1Material, patternF1Material};
        default: return {};
    }
}

void FlameCustomizationController::setColour(int k) {
    const auto p = pattern(k);
    if (p.empty()) return;
    // The lookup is unchecked, so the dimples rule must not exceed the length of a pattern row.
    paintLayers(rules().dimples, [&](int c) { return p[static_cast<std::size_t>(c)]; });
}

// Builds one row of six member pointers by pasting the row letter into the field names. The F
// before the colons is the class alias declared in cell, not row F, so the macro only works where
// that alias exists.
#define QB_ROW(R)                                                                                 \
    {&F::pattern##R##1Material, &F::pattern##R##2Material, &F::pattern##R##3Material,           \
     &F::pattern##R##4Material, &F::pattern##R##5Material, &F::pattern##R##6Material}

// Returns a pointer to member, tied to no object, so painting and registration can share one grid.
// There is no bounds check: both arguments must lie in 0 to 5. cell(2, 4) is patternC5Material.
FootCustomizationManager::Cell FootCustomizationManager::cell(int row, int column) {
    using F = FootCustomizationManager;
    static const Cell kGrid[kRows][kColumns] = {QB_ROW(A), QB_ROW(B), QB_ROW(C), QB_ROW(D), QB_ROW(E), QB_ROW(F)};
    return kGrid[row][column];
}
#undef QB_ROW

void FootCustomizationManager::setColour(int k) {
    // Rows A to E only: no swatch reaches row F.
    if (k < 0 || k >= rules().handled) return;
    // The swatch picks the row and the dimple the column: swatch 1 puts patternB1Material on
    // dimple 0 and patternB6Material on dimple 5. The dimples rule must therefore stay within
    // kColumns.
    paintLayers(rules().dimples, [&](int c) { return this->*cell(k, c); });
}

// --- registration and content contracts: one description of the five customizers, told per
// class only where the rules differ ----------------------------------------------------------

namespace {

using PR = ColourPanelRules;

std::string where(const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; }

// The walk starts at the object itself, so an object counts as being under itself.
bool isUnder(const qb::GameObject& o, const qb::GameObject& ancestor) {
    for (const qb::GameObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// `n` children from child 0 on, each a dimple with a skinned mesh.
void needDimples(qb::GameObject& parent, int n, const std::string& field, qb::Contract& k) {
    // Too few children ends the check with a single report. That also guarantees that the child
    // lookups in the loop below find something to dereference.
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

// Counterpart of childOf that returns null instead of throwing, so a contract can report the gap
// and carry on.
qb::GameObject* childAt(qb::GameObject& o, int i) {
    qb::Transform* t = o.transform().child(i);
    return t ? &t->gameObject() : nullptr;
}

// Extra materials are accepted, unlike extra swatches, which must match exactly. The list is taken
// by reference so that k.name is given the field itself and not a copy.
void needMaterials(const std::vector<qb::MaterialPtr>& list, int n, qb::Contract& k) {
    k.require(static_cast<int>(list.size()) >= n, k.name(list),
              "holds " + std::to_string(list.size()) + " materials; the panel has " + std::to_string(n) + " swatches");
}

// Each check first tests that its references are set; an empty one is the business of the field's
// own rule.
void panelsContract(ColourPanels& c, qb::Contract& k) {
    const ColourPanelRules& r = c.rules();
    if (c.UIparent && c.showuibutton)
        k.require(!isUnder(*c.showuibutton, *c.UIparent), k.name(c.showuibutton),
                  "must sit outside UIparent, or hiding the UI hides the button that shows it again");

    // Panels and markers: one child per handled position, each swatch passing its own. A
    // panel may hold its marker parent as a last child, so the markers hide with the panel.
    struct Row {
        // Points at the field and not at the object it names, because k.name needs the field.
        const qb::ObjectRef* panel;
        const qb::ObjectRef* markers;
        const char* op;
    };
    const Row rows[] = {{&c.basecolorPannel, &c.baseoutlineParent, "change_basecolor"},
                        {&c.colorPannel, &c.coloroutlineparent, "change_color"}};
    for (const Row& row : rows) {
        const std::string name = k.name(*row.panel), markerField = k.name(*row.markers);
        const bool hasPanel = static_cast<bool>(*row.panel), hasMarkers = static_cast<bool>(*row.markers);
        // Stays null unless the marker parent is a direct child of its own panel.
        const qb::GameObject* inside = nullptr;
        if (hasPanel && hasMarkers && (*row.markers)->parent() == row.panel->get()) {
            inside = row.markers->get();
            // Swatches are addressed by child index, so a marker parent in between would shift the
            // ones after it. At index 2 it would be treated as swatch 2, and the real one would
            // answer to 3.
            k.require(inside->transform().siblingIndex() == (*row.panel)->transform().childCount() - 1, markerField,
                      "marker parent " + where(*inside) + " inside its panel must be the panel's last child");
        }
        if (hasPanel) {
            // The nested marker parent is no swatch: seven children including it count as six.
            const int n = (*row.panel)->transform().childCount() - (inside ? 1 : 0);
            // Has to be exact. With too few children childOf throws during a choice, and an extra
            // swatch would get no marker or reset handling.
            k.require(n == r.handled, name,
                      where(**row.panel) + " holds " + std::to_string(n) + " swatches; this customizer handles exactly " +
                          std::to_string(r.handled));
            swatches::checkWiring(c, **row.panel, row.op, 0, name, k, inside);
        }
        if (hasMarkers) {
            const int n = (*row.markers)->transform().childCount();
            k.require(n == r.handled, markerField,
                      where(**row.markers) + " holds " + std::to_string(n) + " markers; this customizer handles exactly " +
                          std::to_string(r.handled));
        }
    }

    needMaterials(c.basemat, r.handled, k);
    // Classes that paint from pattern fields leave mat unread, so its length does not matter
    // there.
    if (r.usesMat) needMaterials(c.mat, r.handled, k);

    // Checks the object that the matching branch of setBase will paint.
    switch (r.base) {
        case PR::Base::DefaltChild2:
            if (c.Defalt) {
                qb::GameObject* base = childAt(*c.Defalt, 2);
                if (k.require(base != nullptr, k.name(c.Defalt), where(*c.Defalt) + " needs a child 2, the base"))
                    needRenderer(*base, k.name(c.Defalt), k);
            }
            break;
        case PR::Base::BaseObj: break;  // the field's own rule
        case PR::Base::TwoShapes: break;  // with the shapes below
    }
    switch (r.colour) {
        case PR::Colour::DefaltChild0:
            if (c.Defalt) {
                // The child count is passed as the wanted number, so the count test always holds
                // and every child is checked for a skinned mesh. That matches setColour, which
                // paints them all.
                qb::GameObject* dimples = childAt(*c.Defalt, 0);
                if (k.require(dimples != nullptr, k.name(c.Defalt), where(*c.Defalt) + " needs a child 0 holding the dimples"))
                    needDimples(*dimples, dimples->transform().childCount(), k.name(c.Defalt), k);
            }
            break;
        // These three differ only in which material a dimple gets. All paint through paintLayers,
        // so the layers must meet the same demands.
        case PR::Colour::Layers:
        case PR::Colour::PatternTable:
        case PR::Colour::PatternGrid:
            for (const qb::ObjectRef* layer : {&c.layer1, &c.layer2})
                if (*layer) needDimples(**layer, r.dimples, k.name(*layer), k);
            break;
        case PR::Colour::TwoShapes: break;
    }
}

void twoShapesContract(VantollCustomizationManager& c, qb::Contract& k) {
    int shown = 0;
    for (const qb::ObjectRef* ref : {&c.Defalt, &c.shape02}) {
        if (!*ref) continue;
        const std::string name = k.name(*ref);
        qb::GameObject& shape = **ref;
        // Adds 0 or 1, and does so before the child count test, so a shape with missing children
        // still counts as shown.
        shown += shape.activeSelf();
        if (!k.require(shape.transform().childCount() >= 4, name,
                       where(shape) + " needs four children: the two faces of dimples, one more, and the base"))
            continue;
        needDimples(*childAt(shape, 0), c.rules().dimples, name, k);
        needDimples(*childAt(shape, 1), c.rules().dimples, name, k);
        needRenderer(*childAt(shape, 3), name, k);
    }
    // Needs both references, since the count means little with one absent. Neither shape is shown
    // or hidden until a choice is made or replayed, so the scene itself must open with one
    // visible.
    if (c.Defalt && c.shape02)
        k.require(shown == 1, k.name(c.Defalt),
                  "exactly one of " + k.name(c.Defalt) + " and " + k.name(c.shape02) + " must be shown when the scene opens");
}

qb::FieldRule object() { return qb::required("must name a scene object"); }
qb::FieldRule camera() { return object().carrying<qb::Camera>("{object} must carry a Camera"); }
// Covers the entries only; the required length depends on the rules table and is checked by
// needMaterials.
qb::FieldRule materials() { return qb::optional().everyEntry(); }

// The rule of a field only some of the classes need.
template <class T>
qb::FieldRule objectWhen(bool (*need)(const ColourPanelRules&)) {
    // Captures a plain function pointer by value, so the rule holds no reference to this call. The
    // test reads the rules of the component being checked.
    return object().onlyWhen<T>([need](const T& c) { return need(c.rules()); });
}
// Lists the colour rules that paint through paintLayers; a new one that does so belongs here and
// in the switch of panelsContract.
bool layered(const ColourPanelRules& r) {
    return r.colour == PR::Colour::Layers || r.colour == PR::Colour::PatternTable || r.colour == PR::Colour::PatternGrid;
}
bool onBaseObj(const ColourPanelRules& r) { return r.base == PR::Base::BaseObj; }
// Looks at the base rule alone, although colour rule DefaltChild0 uses Defalt too. This suffices
// while the one table with that colour rule also has base DefaltChild2.
bool onDefalt(const ColourPanelRules& r) { return r.base == PR::Base::DefaltChild2; }
template <class T>
qb::FieldRule matWhenUsed() {
    return materials().onlyWhen<T>([](const T& c) { return c.rules().usesMat; });
}

// Common tail of the five field tables. The fields before it differ in choice and order, so each
// registration lists those first and then calls this.
template <class T>
void fromFrontCam(qb::TypeBuilder<T>& t) {
    t.field("FrontCam", &T::FrontCam, camera())
        .field("RareCam", &T::RareCam, camera())
        .field("UIparent", &T::UIparent, object())
        .field("showuibutton", &T::showuibutton, object())
        .field("hideuiButton", &T::hideuiButton, object())
        .field("colorMainButton", &T::colorMainButton, object())
        .field("colorMainOutLineButton", &T::colorMainOutLineButton, object())
        .field("baseMainButton", &T::baseMainButton, object())
        .field("baseainOutLineButton", &T::baseainOutLineButton, object())
        .field("baseoutlineParent", &T::baseoutlineParent, object())
        .field("coloroutlineparent", &T::coloroutlineparent, object());
}

// The operation names are the same strings that replay, record and the swatch wiring check use, so
// renaming one means renaming it in all those places.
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
    t.field("basecolorPannel", &T::basecolorPannel, object())
        .field("colorPannel", &T::colorPannel, object())
        .field("Defalt", &T::Defalt, objectWhen<T>(onDefalt))
        .field("layer1", &T::layer1, objectWhen<T>(layered))
        .field("layer2", &T::layer2, objectWhen<T>(layered))
        .field("mat", &T::mat, matWhenUsed<T>())
        .field("basemat", &T::basemat, materials());
}

template <class T>
qb::FieldRule baseObject() {
    // Asks for the component that setRendererMaterial looks up. The template keyword is required
    // because the call before it depends on T.
    return objectWhen<T>(onBaseObj).template carrying<qb::MeshRenderer>("{object} needs a mesh renderer");
}

}  // namespace

// Lists its own fields instead of using layeredHead because it paints children of Defalt and has
// no use for the layers. Its rules make Defalt required and baseobj not.
QB_REGISTER(Customization) {
    using C = Customization;
    t.field("basecolorPannel", &C::basecolorPannel, object())
        .field("colorPannel", &C::colorPannel, object())
        .field("Defalt", &C::Defalt, objectWhen<C>(onDefalt))
        .field("baseobj", &C::baseobj, baseObject<C>())
        .field("mat", &C::mat, matWhenUsed<C>())
        .field("basemat", &C::basemat, materials());
    fromFrontCam(t);
    panelOps(t);
}

QB_REGISTER(TurtleCustomization) {
    layeredHead(t);
    t.field("baseobj", &TurtleCustomization::baseobj, baseObject<TurtleCustomization>());
    fromFrontCam(t);
    panelOps(t);
}

QB_REGISTER(VantollCustomizationManager) {
    using V = VantollCustomizationManager;
    // Carries no rule, so the field may stay empty. Defalt, by contrast, is required outright
    // below, because here it is the first shape.
    t.field("baseformulticolor", &V::baseformulticolor)
        .field("basecolorPannel", &V::basecolorPannel, object())
        .field("shape02", &V::shape02, object())
        .field("colorPannel", &V::colorPannel, object())
        .field("Defalt", &V::Defalt, object())
        .field("baseobj", &V::baseobj, baseObject<V>())
        .field("mat", &V::mat, matWhenUsed<V>())
        .field("basemat", &V::basemat, materials());
    fromFrontCam(t);
    panelOps(t);
    // Comes on top of the shared contract from panelOps, which leaves the two-shape cases to this
    // one.
    t.contract([](V& c, qb::Contract& k) { twoShapesContract(c, k); });
}

QB_REGISTER(FlameCustomizationController) {
    using F = FlameCustomizationController;
    layeredHead(t);
    // The row letter sits at index 7, right after the seven letters of "pattern", and the message
    // below relies on that: patternC2Material gives C minus A, so swatch 2.
    const std::pair<const char*, qb::MaterialPtr F::*> patterns[] = {
        {"patternA1Material", &F::patternA1Material}, {"patternA2Material", &F::patternA2Material},
        {"patternB1Material", &F::patternB1Material}, {"patternB2Material", &F::patternB2Material},
        {"patternC1Material", &F::patternC1Material}, {"patternC2Material", &F::patternC2Material},
        {"patternD1Material", &F::patternD1Material}, {"patternE1Material", &F::patternE1Material},
        {"patternF1Material", &F::patternF1Material}};
    // Row letter A to F is the swatch (0 to 5) whose pattern the material is part of.
    for (auto& [name, m] : patterns)
        t.field(name, m, qb::required("swatch " + std::to_string(name[7] - 'A') + " lacks a pattern material"));
    t.field("baseobj", &F::baseobj, baseObject<F>());
    fromFrontCam(t);
    panelOps(t);
}

QB_REGISTER(FootCustomizationManager) {
    using F = FootCustomizationManager;
    layeredHead(t);
    // Names outlive the registration: the table keeps pointers to them.
    static std::vector<std::string> names;
    // All names are added before any pointer to them is taken. Growing the vector can move its
    // strings, which would leave earlier pointers dangling, so the two loops must not be merged.
    for (int r = 0; r < F::kRows; ++r)
        for (int col = 0; col < F::kColumns; ++col)
            names.push_back(std::string("pattern") + "ABCDEF"[r] + std::to_string(col + 1) + "Material");
    // n counts through the names in the order they were added, row by row. Row 2, column 4 is n =
    // 16, which pairs the name patternC5Material with cell(2, 4). Both loops must keep the same
    // nesting or names and fields drift apart.
    for (int r = 0, n = 0; r < F::kRows; ++r)
        for (int col = 0; col < F::kColumns; ++col, ++n)
            t.field(names[static_cast<std::size_t>(n)].c_str(), F::cell(r, col), qb::required("is empty: the pattern grid needs all 36"));
    t.field("baseobj", &F::baseobj, baseObject<F>());
    fromFrontCam(t);
    panelOps(t);
}
