/*
 * Applies base, shape and pattern choices to a board by swapping materials and switching objects
 * on and off. The three change_ methods share selectedBase, ActiveShapeIndex and selectedpattern,
 * so a choice made in one panel is applied again when another shape is shown. Start sets those
 * three and then hands the same methods to the stored choices as callbacks. The tab methods touch
 * only visibility and leave the choices alone. The contract at the end checks the nested children
 * and components that dress and baseOf later look up.
 */
#include "customization/Dimple4CustomizationManager.h"

#include <stdexcept>
#include <string>

#include "customization/CustomizerKit.h"
#include "customization/SwatchWiring.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"

using kit::childAt;

namespace {
using D = Dimple4CustomizationManager;

// The grid in declaration order, row by row, with the field names.
using GridMember = D::Materials D::*;
// Member pointers let a row and column pick a field without a 30-way switch: row 2, column 3 is
// patternC4Material.
constexpr GridMember kGrid[D::kPatterns][D::kDimples] = {
    {&D::patternA1Material, &D::patternA2Material, &D::patternA3Material, &D::patternA4Material, &D::patternA5Material},
    {&D::patternB1Material, &D::patternB2Material, &D::patternB3Material, &D::patternB4Material, &D::patternB5Material},
    {&D::patternC1Material, &D::patternC2Material, &D::patternC3Material, &D::patternC4Material, &D::patternC5Material},
    {&D::patternD1Material, &D::patternD2Material, &D::patternD3Material, &D::patternD4Material, &D::patternD5Material},
    {&D::patternE1Material, &D::patternE2Material, &D::patternE3Material, &D::patternE4Material, &D::patternE5Material},
    {&D::patternF1Material, &D::patternF2Material, &D::patternF3Material, &D::patternF4Material, &D::patternF5Material},
};
// Must match kGrid cell for cell, since the registration loop pairs both tables by the same
// indexes; a swapped name would bind one dimple's list to another dimple's field.
const char* const kGridNames[D::kPatterns][D::kDimples] = {
    {"patternA1Material", "patternA2Material", "patternA3Material", "patternA4Material", "patternA5Material"},
    {"patternB1Material", "patternB2Material", "patternB3Material", "patternB4Material", "patternB5Material"},
    {"patternC1Material", "patternC2Material", "patternC3Material", "patternC4Material", "patternC5Material"},
    {"patternD1Material", "patternD2Material", "patternD3Material", "patternD4Material", "patternD5Material"},
    {"patternE1Material", "patternE2Material", "patternE3Material", "patternE4Material", "patternE5Material"},
    {"patternF1Material", "patternF2Material", "patternF3Material", "patternF4Material", "patternF5Material"},
};

// The base of a shape: its child 3.
qb::MeshRenderer& baseOf(qb::GameObject& shape) {
    // A shape without a child 3 already throws in childAt, so the null test covers only a child
    // that lacks the renderer.
    qb::MeshRenderer* r = childAt(shape, 3).getComponent<qb::MeshRenderer>();
    if (!r) throw std::runtime_error("the base of '" + shape.name() + "' has no mesh renderer");
    return *r;
}

}  // namespace

// Indexes are not checked here: row must be 0 to 5 and column 0 to 4. change_shape and
// change_color test the row before they call dress, whose loop bounds the column.
D::Materials& D::pattern(int row, int column) {
    return this->*kGrid[row][column];
}

void D::Start() {
    // Set before the replay because the callbacks read them: change_shape uses the base and
    // pattern, change_color and change_basecolor the active shape. The start base, 6, is a real
    // element of basemat, while pattern 9 fails every range test and so dresses nothing.
    selectedpattern = kNoPattern;
    selectedBase = kStartBase;
    ActiveShapeIndex = kStartShape;
    // The keys must equal the names that the change_ methods pass to record, and the bounds are
    // the first and last valid index, 0 and 5.
    choices_.replay({{"change_basecolor", 0, kShapes - 1, [this](int k) { change_basecolor(k); }},
                     {"change_shape", 0, kShapes - 1, [this](int k) { change_shape(k); }},
                     {"change_color", 0, kPatterns - 1, [this](int k) { change_color(k); }}});
}

// Both faces get the same material list at each dimple position, face 0 first.
void D::dress(int p) {
    // Reads the member, so a caller that switches shapes must update ActiveShapeIndex first. An
    // index outside the list throws before any dimple is touched.
    qb::GameObject& shape = *shapes.at(static_cast<std::size_t>(ActiveShapeIndex));
    for (int j = 0; j < kDimples; ++j)
        for (int face = 0; face < 2; ++face) {
            qb::GameObject& dimple = childAt(childAt(shape, face), j);
            auto* skin = dimple.getComponent<qb::SkinnedMeshRenderer>();
            if (!skin) throw std::runtime_error("dimple '" + dimple.name() + "' has no skinned mesh");
            // The column depends on the dimple position alone: p = 1 and j = 2 puts
            // patternB3Material on both faces.
            skin->setSharedMaterials(pattern(p, j));
        }
}

void D::change_basecolor(int index) {
    qb::engine().log().write(std::to_string(index));
    kit::mark(*basecolorPannel, *baseoutlineParent, kShapes, index);
    selectedBase = index;
    // Only the active shape is repainted; the others pick up selectedBase when change_shape shows
    // them. An index beyond basemat throws here and is not recorded. Index 6 is accepted: it
    // restores the start material, shows every swatch without a marker, and is kept out of the
    // record by the test below.
    baseOf(*shapes.at(static_cast<std::size_t>(ActiveShapeIndex))).setMaterial(basemat.at(static_cast<std::size_t>(index)));
    if (index >= 0 && index < kShapes) choices_.record("change_basecolor", index);
}

// The shape panel offers all six shapes, so its marker moves over positions 0 to 5, the same
// range the tab switches reset: choosing the sixth shape marks its swatch like any other.
void D::change_shape(int index) {
    kit::mark(*shapePannel, *shapeoutlineparent, kShapes, index);
    // Has to precede the dress call below, which finds its shape through this member.
    ActiveShapeIndex = index;
    for (int i = 0; i < kShapes; ++i) {
        qb::GameObject& shape = *shapes.at(static_cast<std::size_t>(i));
        // An index outside 0 to 5 matches no shape, so the loop hides all six.
        if (i == index) {
            shape.setActive(true);
            // A hidden shape may still carry the base from its last showing, so the current one is
            // set each time. Before any base choice this is element 6.
            baseOf(shape).setMaterial(basemat.at(static_cast<std::size_t>(selectedBase)));
        } else {
            shape.setActive(false);
        }
    }
    // With no pattern chosen the value is 9, and the shape keeps the dimple materials it already
    // has.
    if (selectedpattern >= 0 && selectedpattern < kPatterns)
        dress(selectedpattern);
    else
        qb::engine().log().write("ddd");
    if (index >= 0 && index < kShapes) choices_.record("change_shape", index);
}

void D::change_color(int index) {
    kit::mark(*colorPannel, *coloroutlineparent, kShapes, index);
    // Stored even when out of range: passing 9 leaves the current dimples as they are and stops
    // change_shape from dressing the shapes shown afterwards.
    selectedpattern = index;
    if (index >= 0 && index < kPatterns) {
        dress(index);
        choices_.record("change_color", index);
    }
}

// Each tab resets the two panels it leaves, position by position, then sets the looks.
void D::selectBasePannel() {
    // Undoes what mark did in the pattern and shape panels. The choices themselves stay, so the
    // board keeps its look although the panels come back without a marker. The base panel's own
    // marker is left alone.
    for (int i = 0; i < kShapes; ++i) {
        childAt(*coloroutlineparent, i).setActive(false);
        childAt(*shapeoutlineparent, i).setActive(false);
        childAt(*colorPannel, i).setActive(true);
        childAt(*shapePannel, i).setActive(true);
    }
    // Each tab has a plain button and an outlined one, and exactly one of the two is on
    // afterwards. The opened tab gets the outlined one.
    baseMainButton->setActive(false);
    baseainOutLineButton->setActive(true);
    colorMainButton->setActive(true);
    colorMainOutLineButton->setActive(false);
    shapeMainButton->setActive(true);
    shapeMainOutLineButton->setActive(false);
    basecolorPannel->setActive(true);
    colorPannel->setActive(false);
    shapePannel->setActive(false);
}

void D::selectShapePannel() {
    // Here the pattern and base panels are reset, so pressing this tab again while it is open
    // keeps the shape marker.
    for (int i = 0; i < kShapes; ++i) {
        childAt(*coloroutlineparent, i).setActive(false);
        childAt(*baseoutlineParent, i).setActive(false);
        childAt(*colorPannel, i).setActive(true);
        childAt(*basecolorPannel, i).setActive(true);
    }
    baseMainButton->setActive(true);
    baseainOutLineButton->setActive(false);
    colorMainButton->setActive(true);
    colorMainOutLineButton->setActive(false);
    shapeMainButton->setActive(false);
    shapeMainOutLineButton->setActive(true);
    basecolorPannel->setActive(false);
    colorPannel->setActive(false);
    shapePannel->setActive(true);
}

void D::selectColorPannel() {
    // The base and shape panels are reset here; the pattern marker survives.
    for (int i = 0; i < kShapes; ++i) {
        childAt(*baseoutlineParent, i).setActive(false);
        childAt(*shapeoutlineparent, i).setActive(false);
        childAt(*basecolorPannel, i).setActive(true);
        childAt(*shapePannel, i).setActive(true);
    }
    baseMainButton->setActive(true);
    baseainOutLineButton->setActive(false);
    colorMainButton->setActive(false);
    colorMainOutLineButton->setActive(true);
    shapeMainButton->setActive(true);
    shapeMainOutLineButton->setActive(false);
    basecolorPannel->setActive(false);
    colorPannel->setActive(true);
    shapePannel->setActive(false);
}

// isfrontcam begins as true and Start does not touch the cameras, so the first call turns RareCam
// on. The scene should therefore begin with FrontCam active.
void D::changeCam() { kit::switchCamera(isfrontcam, *FrontCam, *RareCam); }

void D::HideShowUI() { kit::toggleUi(isshow, *UIparent, *showuibutton, *hideuiButton); }

// --- registration and content contract -----------------------------------------------------

namespace {

void dimple4Contract(D& c, qb::Contract& k) {
    using kit::describe;
    // The marker parents may sit inside their panels (so a hidden panel hides its marker).
    const auto wiring = [&](const qb::ObjectRef& panel, const qb::ObjectRef& markers, const char* op) {
        // An empty panel reference is skipped because it cannot be dereferenced; the field's own
        // required rule covers that case.
        if (panel) swatches::checkWiring(c, *panel, op, 0, k.name(panel), k, markers.get());
    };
    wiring(c.basecolorPannel, c.baseoutlineParent, "change_basecolor");
    wiring(c.shapePannel, c.shapeoutlineparent, "change_shape");
    wiring(c.colorPannel, c.coloroutlineparent, "change_color");

    // The loop below dereferences each entry, so it runs only once the list has passed its own
    // rule.
    if (!k.holds(c.shapes)) return;
    for (std::size_t i = 0; i < c.shapes.size(); ++i) {
        const std::string field = k.name(c.shapes, i);
        qb::GameObject& s = *c.shapes[i];
        // Four children are needed because index 3 is read below. A shape that fails is skipped,
        // and the remaining shapes are still checked.
        if (!k.require(s.children().size() >= 4, field,
                       describe(s) + " needs children 0 and 1 (the faces) and 3 (the base), has " +
                           std::to_string(s.children().size())))
            continue;
        for (int face = 0; face < 2; ++face) {
            qb::GameObject& f = *s.children()[static_cast<std::size_t>(face)];
            // This continue skips only the dimples of the failing face; the other face and the
            // base still get their checks.
            if (!k.require(f.children().size() >= static_cast<std::size_t>(D::kDimples), field,
                           describe(f) + " needs 5 dimples, has " + std::to_string(f.children().size())))
                continue;
            for (int j = 0; j < D::kDimples; ++j)
                k.require(f.children()[static_cast<std::size_t>(j)]->getComponent<qb::SkinnedMeshRenderer>() != nullptr,
                          field, "dimple " + describe(*f.children()[static_cast<std::size_t>(j)]) + " needs a skinned mesh");
        }
        k.require(s.children()[3]->getComponent<qb::MeshRenderer>() != nullptr, field,
                  "base " + describe(*s.children()[3]) + " needs a mesh renderer");
    }
}

qb::FieldRule object() { return qb::required("must name an object"); }

}  // namespace

QB_REGISTER(Dimple4CustomizationManager) {
    t.field("basecolorPannel", &D::basecolorPannel, kit::panel(D::kShapes))
        .field("shapePannel", &D::shapePannel, kit::panel(D::kShapes))
        .field("colorPannel", &D::colorPannel, kit::panel(D::kPatterns))
        .field("Defalt", &D::Defalt)
        .field("baseobj", &D::baseobj)
        .field("shapes", &D::shapes, qb::optional().exactly(D::kShapes, "needs 6 shapes, has {count}").everyEntry("must name a shape"))
        .field("mat", &D::mat)
        .field("basemat", &D::basemat,
               qb::optional().atLeast(D::kStartBase + 1, "needs 7 materials (6 swatches and the start), has {count}"));
    // Registers the 30 grid fields from the two tables: r = 3 and col = 0 binds patternD1Material.
    for (int r = 0; r < D::kPatterns; ++r)
        for (int col = 0; col < D::kDimples; ++col)
            t.field(kGridNames[r][col], kGrid[r][col], qb::required("needs a material list for the dimple"));
    t.field("FrontCam", &D::FrontCam, object())
        .field("RareCam", &D::RareCam, object())
        .field("UIparent", &D::UIparent, object())
        .field("showuibutton", &D::showuibutton, object())
        .field("hideuiButton", &D::hideuiButton, object())
        .field("colorMainButton", &D::colorMainButton, object())
        .field("colorMainOutLineButton", &D::colorMainOutLineButton, object())
        .field("baseMainButton", &D::baseMainButton, object())
        .field("baseainOutLineButton", &D::baseainOutLineButton, object())
        .field("shapeMainButton", &D::shapeMainButton, object())
        .field("shapeMainOutLineButton", &D::shapeMainOutLineButton, object())
        .field("baseoutlineParent", &D::baseoutlineParent, kit::panel(D::kShapes))
        .field("coloroutlineparent", &D::coloroutlineparent, kit::panel(D::kPatterns))
        .field("shapeoutlineparent", &D::shapeoutlineparent, kit::panel(D::kShapes));
    t.op("change_basecolor", &D::change_basecolor)
        .op("change_shape", &D::change_shape)
        .op("change_color", &D::change_color)
        .op("selectBasePannel", &D::selectBasePannel)
        .op("selectShapePannel", &D::selectShapePannel)
        .op("selectColorPannel", &D::selectColorPannel)
        .op("changeCam", &D::changeCam)
        .op("HideShowUI", &D::HideShowUI);
    // Adds the checks that reach past a single field: the nested parts of each shape and the
    // wiring of swatches to operations.
    t.contract(dimple4Contract);
}
