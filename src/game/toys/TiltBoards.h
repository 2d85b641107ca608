// The tilting boards: pushing pressables in the right combination turns the board half a
// turn about the vertical axis and back. TapDimpleThree has four buttons in two opposite
// pairs; TapToyThree two balls that raise each other, pays a coin per ball press and carries
// the board's swatch panel. Their presses and turns are the shared routines of PressRoutines.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "customization/SwatchPanel.h"
#include "quibbet/AudioSource.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "toys/PressRoutines.h"

namespace tilt {
inline constexpr float kDimpleTurnTime = 1.0f;
inline constexpr float kToyTurnTime = 0.3f;
inline constexpr glm::vec3 kTurned{0, 180, 0};
inline constexpr glm::vec3 kHome{0, 0, 0};
}  // namespace tilt

namespace swatch {
//                                     board ball hidden by: board tab, ball tab, close
inline constexpr SwatchRules kTapToyThree{6,   6,              12,        12,       12};
}  // namespace swatch

class TapDimpleThree : public qb::Component {
public:
    std::vector<qb::ObjectRef> buttons = std::vector<qb::ObjectRef>(4);
    qb::ObjectRef boardObject;
    qb::Ref<qb::Rigidbody> boardRigidbody;  // nothing uses it
    std::vector<qb::Ref<qb::AudioSource>> audioSources = std::vector<qb::Ref<qb::AudioSource>>(6);
    qb::AudioClipPtr boardFlipSound;        // nothing uses it

    void Update() override;

    const std::vector<bool>& pressedFlags() const { return ballIsPressed; }

private:
    qb::Routine Button(int b);
    qb::Routine RotateClockwise();
    qb::Routine RotateAntiClockwise();

    std::vector<bool> ballIsPressed = std::vector<bool>(4, false);
    glm::vec3 rotateClockWise = tilt::kTurned;
    glm::vec3 rotateAntiClockWise = tilt::kHome;
    toyroutine::RunningTurn turn_;
};

class TapToyThree : public qb::Component {
public:
    std::vector<qb::ObjectRef> _gameObjects;  // 0, 1 balls; 2 the board that turns; 3 the board's body
    std::vector<qb::ObjectRef> baseButtons = std::vector<qb::ObjectRef>(4);
    std::vector<qb::ObjectRef> miniButtons = std::vector<qb::ObjectRef>(16);
    std::vector<qb::Ref<qb::AudioSource>> _gameAudioSource = std::vector<qb::Ref<qb::AudioSource>>(4);
    std::vector<qb::MaterialPtr> _newBoardMaterials = std::vector<qb::MaterialPtr>(6);
    std::vector<qb::MaterialPtr> _newBallMaterials = std::vector<qb::MaterialPtr>(6);
    qb::Ref<qb::Text> counterText;

    void Start() override;
    void Update() override;

    // The swatch panel.
    void BaseSelection(int ballValue);
    void DimpleChildSelection(int childValue);
    void ActiveBaseButton0() { swatch::tab(0, baseButtons, miniButtons, swatch::kTapToyThree); }
    void ActiveBaseButton1() { swatch::tab(1, baseButtons, miniButtons, swatch::kTapToyThree); }
    void ActiveBaseButton2() { swatch::tab(2, baseButtons, miniButtons, swatch::kTapToyThree); }
    void ActiveBaseButton3() { swatch::tab(3, baseButtons, miniButtons, swatch::kTapToyThree); }

    const std::vector<bool>& pressedFlags() const { return _pressed; }
    const std::vector<bool>& materialOptionOn() const { return _materialOptionOn; }
    const std::vector<qb::MaterialPtr>& boardMaterials() const { return _thirdObjectOwnMaterials; }

private:
    qb::Routine PressBall() { return pressBall(0); }
    qb::Routine PressBall2() { return pressBall(1); }
    qb::Routine pressBall(int b);
    qb::Routine RotateClockwise();
    qb::Routine RotateAntiClockwise();
    void ActiveMiniBoardButton(int k);
    void ActiveMiniMaterialButton(int k);

    std::vector<qb::Ref<qb::SkinnedMeshRenderer>> _ballSkMeRe = std::vector<qb::Ref<qb::SkinnedMeshRenderer>>(2);
    std::vector<bool> _pressed = std::vector<bool>(2, false);
    glm::vec3 rotateClockWise = tilt::kTurned;
    glm::vec3 rotateAntiClockWise = tilt::kHome;
    qb::MaterialPtr _firstObjectOwnMaterial;
    qb::MaterialPtr _secondObjectOwnMaterial;
    std::vector<qb::MaterialPtr> _thirdObjectOwnMaterials;
    std::vector<bool> _materialOptionOn = std::vector<bool>(6, false);
    std::vector<qb::Ref<qb::Outline>> _uIOutline;
    std::vector<qb::Ref<qb::Image>> _uIImage;
    toyroutine::RunningTurn turn_;
};
