// The ball board's customizer: 24 balls in six sets of four, one set shown at a time, with
// three tabbed rows of swatches (board material, ball material option, ball set). It also pays
// a coin for each press on the toy and gives every press a haptic tick.
#pragma once
#include <array>
#include <vector>

#include "customization/StoredChoices.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

class QuibbetToyThreeChange : public qb::Component {
public:
    static constexpr int kTabLooks = 6;   // closed board, option, set tab; then the three open
    static constexpr int kSwatches = 17;  // 0-5 board row, 6-11 option row, 12-16 set row
    static constexpr int kBalls = 24;
    static constexpr int kSets = 6;
    static constexpr int kOptions = 6;
    static constexpr int kBoardRow = 0, kOptionRow = 6, kSetRow = 12;
    static constexpr const char* kToyRoot = "root";  // presses under it pay

    // Public fields, in declaration order.
    std::vector<qb::ObjectRef> baseButtons = std::vector<qb::ObjectRef>(kTabLooks);
    std::vector<qb::ObjectRef> miniButtons = std::vector<qb::ObjectRef>(kSwatches);
    qb::ObjectRef DimpleObject;  // read by nothing
    qb::ObjectRef boardObject;   // the board, with a mesh renderer
    qb::ObjectRef boardRing;     // read by nothing
    /// Ball set s is balls 4s to 4s+3; each a skinned mesh with at least two material slots.
    std::vector<qb::ObjectRef> ballsObject = std::vector<qb::ObjectRef>(kBalls);
    /// Entry s is the only active one while set s is shown after a set choice.
    std::vector<qb::ObjectRef> ScriptEnabler;
    std::vector<qb::MaterialPtr> boardMaterials;     // by board swatch
    std::vector<qb::MaterialPtr> ballsNewMaterials;  // four per option
    std::vector<qb::MaterialPtr> defaultMaterials;   // two per option, for set 0 only
    qb::Ref<qb::Text> counterText;

    void Start() override;
    void Update() override;

    void BaseSelection(int ballValue);
    void DimpleChildSelection(int childValue);

    bool ballShown(int ball) const { return _balls.at(static_cast<std::size_t>(ball)); }
    /// The option chosen last, or -1 before any.
    int chosenOption() const;

private:
    // Each numbered family of operations as one rule taking its digit.
    void ActiveBaseButton(int n);
    void ActiveMiniBoardButton(int k);
    void ActiveMiniMaterialButton(int k);
    void ActiveMiniBallButton(int k);
    void MaterialOption(int k);
    void AppliedMaterialBallSet(int s);
    void applySetRule(int s, int k);
    void highlight(int first, int last, int chosen);
    void setTab(int look, bool on);

    std::vector<qb::MaterialPtr> _ballsMaterial;
    std::vector<bool> _balls = std::vector<bool>(kBalls);
    std::vector<bool> _materialOptionOn = std::vector<bool>(kOptions);
    StoredChoices choices_{*this};
};
