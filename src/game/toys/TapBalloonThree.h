// The balloon board: twelve balls, six on each face of a board that turns half a turn when a
// face is all popped. Fingers only: a touch that begins on a ball pops it for a coin, the last
// finger of the list pops what it slides over, without coins.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/AudioSource.h"
#include "quibbet/Input.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "toys/PressRoutines.h"

namespace balloon {
inline constexpr int kBalls = 12;
inline constexpr int kPerFace = 6;
inline constexpr float kTurnDelay = 0.3f;
inline constexpr float kTurnTime = 0.3f;
inline constexpr float kReach = 1000.0f;
}  // namespace balloon

class TapBalloonThree : public qb::Component {
public:
    std::vector<qb::ObjectRef> _gameObjects = std::vector<qb::ObjectRef>(13);  // balls 0..11, then the board
    qb::Ref<qb::Text> counterText;
    std::vector<qb::Ref<qb::AudioSource>> _popAudioSource = std::vector<qb::Ref<qb::AudioSource>>(13);

    void Update() override;

    const std::vector<bool>& pressedFlags() const { return _isPressed; }

private:
    void addCoins();
    /// The pop routine of ball n (PressBall0 .. PressBall11).
    qb::Routine PressBall(int n);
    qb::Routine RotateClockwise(float timer0);
    qb::Routine RotateAntiClockwise(float timer1);
    /// Starts the pop of every ball whose tag the collider carries; true if one did.
    bool popHit(glm::vec2 screenPoint, bool withCoin);
    void resetFace(int first);
    void setCollider(int ball, bool on);

    qb::Touch _theTouch;
    glm::vec2 _touchStartPosition{0.0f};
    glm::vec2 _touchEndPosition{0.0f};
    std::vector<bool> _isPressed = std::vector<bool>(balloon::kBalls, false);
    glm::vec3 _rotateClockWise{90, 180, 0};
    glm::vec3 _rotateAntiClockWise{90, 0, 0};
    float tCycle = 0.0f;  // nothing reads it
    toyroutine::RunningTurn turn_;
};
