// The colour-panel customizers: a base panel and a colour panel of swatches that re-material a
// flip board, with an outline marker per swatch, two tabs, a front/rear camera pair and a
// show/hide toggle for the whole customization UI.
//
// Five classes share this one implementation: the marker, tab, camera and toggle rules live in
// ColourPanels; what sets the classes apart is data (ColourPanelRules) and the two hooks that
// put a chosen material on the board. Each choice is kept in the stored settings and comes back
// when the scene opens (StoredChoices).
#pragma once
#include <optional>
#include <vector>

#include "customization/StoredChoices.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"

/// Every point in which the five customizers differ.
struct ColourPanelRules {
    enum class Base {
        DefaltChild2,  // the mesh renderer of child 2 of Defalt
        BaseObj,       // the mesh renderer of baseobj
        TwoShapes,     // the shape of the swatch, dressed whole
    };
    enum class Colour {
        DefaltChild0,  // every child of child 0 of Defalt
        Layers,        // the first `dimples` children of layer1 and layer2
        TwoShapes,     // the shape of the swatch, dressed whole
        PatternTable,  // one pattern material per dimple, by swatch
        PatternGrid,   // row by swatch, column by dimple
    };

    int handled;   // swatch positions 0 .. handled-1 of either panel a choice handles
    int tabReset;  // swatch positions 0 .. tabReset-1 a tab switch resets
    // Scene-start values of selectedpattern, selectedBase, ActiveShapeIndex (none: untouched).
    std::optional<int> startPattern, startBase, startShape;
    Base base;
    Colour colour;
    int dimples;             // dimples per layer that a colour choice paints (Layers, patterns)
    bool baseHidesSwatch;    // the base panel's chosen swatch gives way to its marker
    bool usesMat;            // mat is read (its size is checked)
    bool softTicks;          // a SoftVibration after each colour-marker step
    bool recordsBase;        // a base choice sets selectedBase
    bool recordsPattern;     // a colour choice sets selectedpattern
};

namespace panels {
using B = ColourPanelRules::Base;
using C = ColourPanelRules::Colour;
// The five tables of differences.
inline const ColourPanelRules kCustomization{
    .handled = 6, .tabReset = 6, .startPattern = 5, .startBase = 5, .startShape = 5,
    .base = B::DefaltChild2, .colour = C::DefaltChild0, .dimples = 0,
    .baseHidesSwatch = true, .usesMat = true, .softTicks = false, .recordsBase = true, .recordsPattern = false};
// The tab switch resets all six positions a choice handles, so no marker of the sixth swatch
// outlives a switch.
inline const ColourPanelRules kTurtleCustomization{
    .handled = 6, .tabReset = 6, .startPattern = 9, .startBase = 6, .startShape = 5,
    .base = B::BaseObj, .colour = C::Layers, .dimples = 6,
    .baseHidesSwatch = true, .usesMat = true, .softTicks = false, .recordsBase = false, .recordsPattern = false};
inline const ColourPanelRules kVantollCustomizationManager{
    .handled = 9, .tabReset = 9, .startPattern = 9, .startBase = std::nullopt, .startShape = 5,
    .base = B::TwoShapes, .colour = C::TwoShapes, .dimples = 28,
    .baseHidesSwatch = false, .usesMat = true, .softTicks = false, .recordsBase = true, .recordsPattern = false};
inline const ColourPanelRules kFlameCustomizationController{
    .handled = 5, .tabReset = 5, .startPattern = std::nullopt, .startBase = std::nullopt, .startShape = std::nullopt,
    .base = B::BaseObj, .colour = C::PatternTable, .dimples = 3,
    .baseHidesSwatch = true, .usesMat = false, .softTicks = true, .recordsBase = false, .recordsPattern = false};
inline const ColourPanelRules kFootCustomizationManager{
    .handled = 5, .tabReset = 5, .startPattern = 9, .startBase = 6, .startShape = 5,
    .base = B::BaseObj, .colour = C::PatternGrid, .dimples = 6,
    .baseHidesSwatch = true, .usesMat = false, .softTicks = false, .recordsBase = false, .recordsPattern = true};
}  // namespace panels

class ColourPanels : public qb::Component {
public:
    // Public fields every class has (the field table of each class keeps its own order).
    qb::ObjectRef basecolorPannel;  // its children, in order, are the base swatches
    qb::ObjectRef colorPannel;      // its children, in order, are the colour swatches
    qb::ObjectRef Defalt;
    qb::ObjectRef baseobj;
    qb::ObjectRef layer1;
    qb::ObjectRef layer2;
    std::vector<qb::MaterialPtr> mat;
    std::vector<qb::MaterialPtr> basemat;
    qb::ObjectRef FrontCam;
    qb::ObjectRef RareCam;
    qb::ObjectRef UIparent;
    qb::ObjectRef showuibutton;
    qb::ObjectRef hideuiButton;
    qb::ObjectRef colorMainButton;
    qb::ObjectRef colorMainOutLineButton;
    qb::ObjectRef baseMainButton;
    qb::ObjectRef baseainOutLineButton;
    qb::ObjectRef baseoutlineParent;   // child i marks base swatch i
    qb::ObjectRef coloroutlineparent;  // child i marks colour swatch i

    void Start() override;

    void change_basecolor(int index);
    void change_color(int index);
    void selectBasePannel();
    void selectColorPannel();
    void changeCam();
    void HideShowUI();

    const ColourPanelRules& rules() const { return rules_; }
    bool isFrontCam() const { return isfrontcam; }
    bool isShown() const { return isshow; }
    int selectedPattern() const { return selectedpattern; }
    int selectedBaseRecord() const { return selectedBase; }
    int activeShapeIndex() const { return ActiveShapeIndex; }

protected:
    explicit ColourPanels(const ColourPanelRules& rules) : rules_(rules) {}

    /// Puts base material `k` on the board (`k` is any index the button passed).
    virtual void setBase(int k);
    /// Puts colour choice `k` on the dimples.
    virtual void setColour(int k);
    /// The material at `k`, or nullptr when the list has none there.
    static qb::MaterialPtr pick(const std::vector<qb::MaterialPtr>& list, int k);
    /// Paints the first `n` dimples of both layers: dimple c gets `paint(c)`.
    template <class F>
    void paintLayers(int n, F paint);

    int selectedpattern = 0;
    int selectedBase = 0;
    int ActiveShapeIndex = 0;

private:
    /// Chosen swatch `k` gives way to its marker; every other handled swatch shows plain.
    void markerRule(qb::GameObject& panel, qb::GameObject& markers, int k, bool hideSwatch, bool tick);
    /// Panel `panel` loses its marker: its first tabReset swatches show, their markers hide.
    void resetPanel(qb::GameObject& panel, qb::GameObject& markers);

    const ColourPanelRules& rules_;
    bool isfrontcam = true;
    bool isshow = true;
    StoredChoices choices_{*this};
};

class Customization final : public ColourPanels {
public:
    Customization() : ColourPanels(panels::kCustomization) {}
};

class TurtleCustomization final : public ColourPanels {
public:
    TurtleCustomization() : ColourPanels(panels::kTurtleCustomization) {}
};

class VantollCustomizationManager final : public ColourPanels {
public:
    qb::ObjectRef baseformulticolor;  // kept for the content; no operation reads it
    qb::ObjectRef shape02;            // the second shape; Defalt is the first

    VantollCustomizationManager() : ColourPanels(panels::kVantollCustomizationManager) {}
    int selectedColour() const { return selectedcolor; }
    int selectedBaseSwatch() const { return selectedbase; }

private:
    void setBase(int k) override;
    void setColour(int k) override;
    /// Shows the shape of swatch `k`, hides the other and dresses it.
    void showShape(int k);
    void dress(qb::GameObject& shape, const qb::MaterialPtr& base);

    int selectedcolor = 0;  // the colour swatch chosen last
    int selectedbase = 0;   // the base swatch chosen last (not selectedBase)
};

class FlameCustomizationController final : public ColourPanels {
public:
    qb::MaterialPtr patternA1Material, patternA2Material, patternB1Material, patternB2Material, patternC1Material,
        patternC2Material, patternD1Material, patternE1Material, patternF1Material;

    FlameCustomizationController() : ColourPanels(panels::kFlameCustomizationController) {}
    /// The pattern of swatch k for dimples 0, 1, 2; empty beyond the table.
    std::vector<qb::MaterialPtr> pattern(int k) const;

private:
    void setColour(int k) override;
};

#define QB_PATTERN_ROW(R)                                                                              \
    qb::MaterialPtr pattern##R##1Material, pattern##R##2Material, pattern##R##3Material, pattern##R##4Material, \
        pattern##R##5Material, pattern##R##6Material

class FootCustomizationManager final : public ColourPanels {
public:
    static constexpr int kRows = 6, kColumns = 6;
    QB_PATTERN_ROW(A);
    QB_PATTERN_ROW(B);
    QB_PATTERN_ROW(C);
    QB_PATTERN_ROW(D);
    QB_PATTERN_ROW(E);
    QB_PATTERN_ROW(F);

    FootCustomizationManager() : ColourPanels(panels::kFootCustomizationManager) {}
    using Cell = qb::MaterialPtr FootCustomizationManager::*;
    /// patternA1Material .. patternF6Material by row (0 = A) and column (0 = 1).
    static Cell cell(int row, int column);

private:
    void setColour(int k) override;
};
