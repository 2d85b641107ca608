// The twelve-ball board's swatch customizer: a board row and a ball row of eight swatches.
#pragma once
#include <vector>

#include "customization/SwatchPanel.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"

namespace swatch {
//                                           board ball hidden by: board tab, ball tab, close
inline constexpr SwatchRules kChangeMaterialOne{8,   8,              16,        12,       16};
}  // namespace swatch

// State behind the two swatch rows. Object lists put the board at 0 and the balls at 1 to 12;
// swatch lists put the board row at 0 to 7 and the ball row at 8 to 15.
class ChangeMaterialOne : public qb::Component {
public:
    // Filled from the scene (the sizes are only defaults).
    std::vector<qb::ObjectRef> _gameObjects = std::vector<qb::ObjectRef>(13);  // 0 board, 1..12 balls
    std::vector<qb::ObjectRef> baseButtons = std::vector<qb::ObjectRef>(4);
    std::vector<qb::ObjectRef> miniButtons = std::vector<qb::ObjectRef>(16);
    std::vector<qb::MaterialPtr> _newBoardMaterials = std::vector<qb::MaterialPtr>(8);
    std::vector<qb::MaterialPtr> _newBallMaterials = std::vector<qb::MaterialPtr>(8);

    void Start() override;

    void BaseSelection(int ballValue);
    void DimpleChildSelection(int childValue);
    // Argument-free forms of BaseSelection, one per tab.
    void ActiveBaseButton0() { swatch::tab(0, baseButtons, miniButtons, swatch::kChangeMaterialOne); }
    void ActiveBaseButton1() { swatch::tab(1, baseButtons, miniButtons, swatch::kChangeMaterialOne); }
    void ActiveBaseButton2() { swatch::tab(2, baseButtons, miniButtons, swatch::kChangeMaterialOne); }
    void ActiveBaseButton3() { swatch::tab(3, baseButtons, miniButtons, swatch::kChangeMaterialOne); }

    // The material last applied by either row, so it may belong to the board or to the balls;
    // before a choice it is the one Start read.
    const qb::MaterialPtr& objectOwnMaterial() const { return _objectOwnMaterial; }
    const std::vector<bool>& materialOptionOn() const { return _materialOptionOn; }

private:
    void ActiveMiniBoardButton(int k);
    void ActiveMiniMaterialButton(int k);

    // Indexed like _gameObjects, so slot 0 stays empty.
    std::vector<qb::Ref<qb::SkinnedMeshRenderer>> _ballSkMeRe = std::vector<qb::Ref<qb::SkinnedMeshRenderer>>(13);
    qb::Ref<qb::MeshRenderer> _baseSkMeRe;
    qb::MaterialPtr _objectOwnMaterial;
    // One flag per ball swatch, all false until the first ball choice; board choices leave it
    // alone.
    std::vector<bool> _materialOptionOn = std::vector<bool>(8, false);
    // Filled by Start in miniButtons order.
    std::vector<qb::Ref<qb::Outline>> _uIOutline = std::vector<qb::Ref<qb::Outline>>(16);
    std::vector<qb::Ref<qb::Image>> _uIImage = std::vector<qb::Ref<qb::Image>>(16);
};
