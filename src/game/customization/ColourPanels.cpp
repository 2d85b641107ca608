#include "customization/ColourPanels.h"

#include <string>

#include "shell/VibrationManager.h"
#include "quibbet/Game.h"
#include "quibbet/Components.h"

namespace {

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

void setSkinMaterial(qb::GameObject& o, const qb::MaterialPtr& m) {
    auto* r = o.getComponent<qb::SkinnedMeshRenderer>();
    if (!r) throw qb::EmptyReference("skinned mesh of '" + o.name() + "'");
    r->setMaterial(m);
}

// Two-shape boards: swatches 0 to 5 belong to the first shape, 6 to 8 to the second.
constexpr int kLastOfFirstShape = 5;
constexpr int kBaseChild = 3;

}  // namespace

// --- the shared rules ---------------------------------------------------------------------

void ColourPanels::Start() {
    if (rules_.startPattern) selectedpattern = *rules_.startPattern;
    if (rules_.startBase) selectedBase = *rules_.startBase;
    if (rules_.startShape) ActiveShapeIndex = *rules_.startShape;
    const int last = rules_.handled - 1;
    choices_.replay({{"change_basecolor", 0, last, [this](int k) { change_basecolor(k); }},
                     {"change_color", 0, last, [this](int k) { change_color(k); }}});
}

qb::MaterialPtr ColourPanels::pick(const std::vector<qb::MaterialPtr>& list, int k) {
    return k >= 0 && k < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(k)] : nullptr;
}

template <class F>
void ColourPanels::paintLayers(int n, F paint) {
    for (int c = 0; c < n; ++c) {
        const qb::MaterialPtr m = paint(c);
        setSkinMaterial(childOf(*layer1, c), m);
        setSkinMaterial(childOf(*layer2, c), m);
    }
}

void ColourPanels::markerRule(qb::GameObject& panel, qb::GameObject& markers, int k, bool hideSwatch, bool tick) {
    for (int i = 0; i < rules_.handled; ++i) {
        if (hideSwatch) childOf(panel, i).setActive(i != k);
        childOf(markers, i).setActive(i == k);
        if (tick) VibrationManager::Instance().SoftVibration();
    }
}

void ColourPanels::resetPanel(qb::GameObject& panel, qb::GameObject& markers) {
    for (int i = 0; i < rules_.tabReset; ++i) {
        childOf(markers, i).setActive(false);
        childOf(panel, i).setActive(true);
    }
}

void ColourPanels::change_basecolor(int index) {
    qb::log(std::to_string(index));
    markerRule(*basecolorPannel, *baseoutlineParent, index, rules_.baseHidesSwatch, false);
    setBase(index);
    if (rules_.recordsBase) selectedBase = index;
    choices_.record("change_basecolor", index);
}

void ColourPanels::change_color(int index) {
    markerRule(*colorPannel, *coloroutlineparent, index, true, rules_.softTicks);
    setColour(index);
    if (rules_.recordsPattern) selectedpattern = index;
    choices_.record("change_color", index);
}

void ColourPanels::setBase(int k) {
    const qb::MaterialPtr m = pick(basemat, k);
    if (!m) return;  // no swatch passes an index beyond the list; the check says so
    if (rules_.base == ColourPanelRules::Base::DefaltChild2) setRendererMaterial(childOf(*Defalt, 2), m);
    else setRendererMaterial(*baseobj, m);
}

void ColourPanels::setColour(int k) {
    const qb::MaterialPtr m = pick(mat, k);
    if (!m) return;
    if (rules_.colour == ColourPanelRules::Colour::DefaltChild0) {
        for (auto& d : childOf(*Defalt, 0).children()) setSkinMaterial(*d, m);
    } else {
        paintLayers(rules_.dimples, [&](int) { return m; });
    }
}

void ColourPanels::selectBasePannel() {
    resetPanel(*colorPannel, *coloroutlineparent);
    baseMainButton->setActive(false);
    baseainOutLineButton->setActive(true);
    colorMainButton->setActive(true);
    colorMainOutLineButton->setActive(false);
    basecolorPannel->setActive(true);
    colorPannel->setActive(false);
}

void ColourPanels::selectColorPannel() {
    resetPanel(*basecolorPannel, *baseoutlineParent);
    baseMainButton->setActive(true);
    baseainOutLineButton->setActive(false);
    colorMainButton->setActive(false);
    colorMainOutLineButton->setActive(true);
    basecolorPannel->setActive(false);
    colorPannel->setActive(true);
}

void ColourPanels::changeCam() {
    const bool wasFront = isfrontcam;
    isfrontcam = !wasFront;
    RareCam->setActive(wasFront);
    FrontCam->setActive(!wasFront);
}

void ColourPanels::HideShowUI() {
    isshow = !isshow;
    UIparent->setActive(isshow);
    hideuiButton->setActive(isshow);
    showuibutton->setActive(!isshow);
}

// --- two shapes ---------------------------------------------------------------------------

void VantollCustomizationManager::dress(qb::GameObject& shape, const qb::MaterialPtr& base) {
    setRendererMaterial(childOf(shape, kBaseChild), base);
    const qb::MaterialPtr dimples = pick(mat, selectedcolor);
    for (int face : {0, 1}) {
        qb::GameObject& layer = childOf(shape, face);
        for (int j = 0; j < rules().dimples; ++j) setSkinMaterial(childOf(layer, j), dimples);
    }
}

void VantollCustomizationManager::showShape(int k) {
    const bool first = k <= kLastOfFirstShape;
    qb::GameObject& shown = first ? *Defalt : *shape02;
    (first ? *shape02 : *Defalt).setActive(false);
    shown.setActive(true);
    dress(shown, pick(basemat, selectedbase));
}

void VantollCustomizationManager::setBase(int k) {
    if (k < 0 || k >= rules().handled) return;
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
    paintLayers(rules().dimples, [&](int c) { return p[static_cast<std::size_t>(c)]; });
}

#define QB_ROW(R)                                                                                 \
    {&F::pattern##R##1Material, &F::pattern##R##2Material, &F::pattern##R##3Material,           \
     &F::pattern##R##4Material, &F::pattern##R##5Material, &F::pattern##R##6Material}

FootCustomizationManager::Cell FootCustomizationManager::cell(int row, int column) {
    using F = FootCustomizationManager;
    static const Cell kGrid[kRows][kColumns] = {QB_ROW(A), QB_ROW(B), QB_ROW(C), QB_ROW(D), QB_ROW(E), QB_ROW(F)};
    return kGrid[row][column];
}
#undef QB_ROW

void FootCustomizationManager::setColour(int k) {
    // Rows A to E only: no swatch reaches row F.
    if (k < 0 || k >= rules().handled) return;
    paintLayers(rules().dimples, [&](int c) { return this->*cell(k, c); });
}
