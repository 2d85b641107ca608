// The six-shape board's customizer: a base panel, a shape panel that shows one of six shapes of
// a two-faced five-dimple board, and a pattern panel over a 6 x 5 grid of material lists. The
// last base, shape and pattern chosen carry over to the next shape shown.
#pragma once
#include <vector>

#include "customization/StoredChoices.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"

class Dimple4CustomizationManager : public qb::Component {
public:
    using Materials = std::vector<qb::MaterialPtr>;
    static constexpr int kShapes = 6;     // shapes, shape swatches, base and pattern swatches
    static constexpr int kPatterns = 6;   // rows A to F of the grid
    static constexpr int kDimples = 5;    // dimples per face, columns 1 to 5 of the grid
    static constexpr int kStartBase = 6;  // basemat's element for a board no base was chosen for
    static constexpr int kNoPattern = 9;  // names no pattern
    static constexpr int kStartShape = 5; // the shape base and pattern choices dress before any shape choice

    // Public fields, in declaration order.
    qb::ObjectRef basecolorPannel;  // children 0 to 5: base swatches
    qb::ObjectRef shapePannel;      // children 0 to 5: shape swatches
    qb::ObjectRef colorPannel;      // children 0 to 5: pattern swatches
    qb::ObjectRef Defalt;           // read by nothing
    qb::ObjectRef baseobj;          // read by nothing
    /// Child 0 and 1 of each: the faces, dimples 0 to 4; child 3: the base.
    std::vector<qb::ObjectRef> shapes;
    Materials mat;                  // read by nothing
    Materials basemat;              // 0 to 5 by base swatch; 6 before any base choice
    Materials patternA1Material, patternA2Material, patternA3Material, patternA4Material, patternA5Material;
    Materials patternB1Material, patternB2Material, patternB3Material, patternB4Material, patternB5Material;
    Materials patternC1Material, patternC2Material, patternC3Material, patternC4Material, patternC5Material;
    Materials patternD1Material, patternD2Material, patternD3Material, patternD4Material, patternD5Material;
    Materials patternE1Material, patternE2Material, patternE3Material, patternE4Material, patternE5Material;
    Materials patternF1Material, patternF2Material, patternF3Material, patternF4Material, patternF5Material;
    qb::ObjectRef FrontCam, RareCam;
    qb::ObjectRef UIparent, showuibutton, hideuiButton;
    qb::ObjectRef colorMainButton, colorMainOutLineButton;
    qb::ObjectRef baseMainButton, baseainOutLineButton;
    qb::ObjectRef shapeMainButton, shapeMainOutLineButton;
    qb::ObjectRef baseoutlineParent;   // child i: marker of base swatch i
    qb::ObjectRef coloroutlineparent;  // child i: marker of pattern swatch i
    qb::ObjectRef shapeoutlineparent;  // child i: marker of shape swatch i

    void Start() override;

    void change_basecolor(int index);
    void change_shape(int index);
    void change_color(int index);
    void selectBasePannel();
    void selectShapePannel();
    void selectColorPannel();
    void changeCam();
    void HideShowUI();

    /// The grid entry of pattern `row` (0 = A) for dimple position `column` (0 = column 1).
    Materials& pattern(int row, int column);

    int chosenPattern() const { return selectedpattern; }
    int chosenBase() const { return selectedBase; }
    int activeShape() const { return ActiveShapeIndex; }
    bool frontCamera() const { return isfrontcam; }
    bool uiShown() const { return isshow; }

private:
    void dress(int pattern);

    bool isfrontcam = true;
    int selectedpattern = 0;
    int selectedBase = 0;
    int ActiveShapeIndex = 0;
    bool isshow = true;
    StoredChoices choices_{*this};
};
