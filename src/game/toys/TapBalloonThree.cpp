/*
 * Pops balls under fingers and turns the board once all six flags of a face are set. Update casts
 * for the touches and starts PressBall for a ball that is hit; its first step disables the
 * collider, sets the ball's flag and plays its sound. Finished faces start the matching turn
 * routine, which after its delay raises the other face and clears the flags that triggered it.
 * Both turns share turn_, so they know what tween the board is running.
 */
#include "toys/TapBalloonThree.h"

#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Physics.h"
#include "customization/CustomizerKit.h"
#include "quibbet/Registry.h"
#include "shell/PressDetection.h"

namespace {

// Ball 0 is "button0", ball 11 "button11". The hit test and the content contract both build tags
// here, so they cannot drift apart.
std::string ballTag(int n) { return "button" + std::to_string(n); }

}  // namespace

void TapBalloonThree::Update() {
    const std::vector<qb::Touch>& touches = press::input().touches;
    if (!touches.empty()) {
        for (std::size_t i = 0; i < touches.size(); ++i) {
            // Stored before the phase test, so that after the loop _theTouch holds the last finger
            // even if it did not begin in this frame.
            _theTouch = touches[i];
            if (_theTouch.phase != qb::TouchPhase::Began) continue;
            _touchStartPosition = _theTouch.position;
            popHit(_theTouch.position, /*withCoin=*/true);
        }
        // Only the last finger of the list pops by sliding or lifting.
        if (_theTouch.phase == qb::TouchPhase::Moved || _theTouch.phase == qb::TouchPhase::Ended) {
            _touchEndPosition = _theTouch.position;
            popHit(_theTouch.position, /*withCoin=*/false);
        }
    }
    auto faceDone = [this](int first) {
        for (int n = first; n < first + balloon::kPerFace; ++n)
            if (!_isPressed[static_cast<std::size_t>(n)]) return false;
        return true;
    };
    // The flags stay set until the turn's last callback, so a routine starts in every frame of the
    // delay; turn_ keeps these from restarting the tween.
    if (faceDone(0)) StartCoroutine(RotateClockwise(balloon::kTurnDelay));
    if (faceDone(balloon::kPerFace)) StartCoroutine(RotateAntiClockwise(balloon::kTurnDelay));
}

bool TapBalloonThree::popHit(glm::vec2 p, bool withCoin) {
    qb::RaycastHit hit;
    if (!press::cast(p, hit, press::Form::Fixed1000)) return false;
    const qb::GameObject& c = press::colliderObject(hit);
    bool popped = false;
    for (int n = 0; n < balloon::kBalls; ++n) {
        if (!c.compareTag(ballTag(n))) continue;
        StartCoroutine(PressBall(n));
        if (withCoin) addCoins();
        popped = true;
    }
    return popped;
}

void TapBalloonThree::addCoins() {
    coins::AwardCoin(counterText);
    VibrationManager::Instance().SoftVibration();
}

void TapBalloonThree::setCollider(int ball, bool on) {
    auto* b = _gameObjects.at(static_cast<std::size_t>(ball))->getComponent<qb::BoxCollider>();
    if (!b) throw qb::EmptyReference("box collider of ball " + std::to_string(ball));
    b->setEnabled(on);
}

// No opposite is raised, hence the empty reference. The weights run 4, 9, ... 44 in nine steps.
// The collider goes off with the first one, so a sliding finger cannot pop the same ball again.
qb::Routine TapBalloonThree::PressBall(int n) {
    return toyroutine::press(_gameObjects.at(static_cast<std::size_t>(n)), {}, toyroutine::kBallSteps, [this, n] {
        setCollider(n, false);
        _isPressed[static_cast<std::size_t>(n)] = true;
        _popAudioSource.at(static_cast<std::size_t>(n))->play();
    }, {});
}

void TapBalloonThree::resetFace(int first) {
    for (int n = first; n < first + balloon::kPerFace; ++n) {
        setCollider(n, true);
        toyroutine::setWeight(*_gameObjects.at(static_cast<std::size_t>(n)), 0);
    }
}

// Runs when balls 0 to 5 are popped. It readies balls 6 to 11, the face turning into view, while 0
// to 5 stay sunk with their colliders off until RotateAntiClockwise resets them.
qb::Routine TapBalloonThree::RotateClockwise(float timer0) {
    return toyroutine::turn(timer0, _gameObjects.at(balloon::kBalls), _rotateClockWise, balloon::kTurnTime, &turn_,
        [this] {
            // Source 12 plays on being enabled, and disabling 13 lets it start afresh at the next
            // opposite turn.
            _popAudioSource.at(12)->setEnabled(true);
            _popAudioSource.at(13)->setEnabled(false);
        },
        [this] {
            resetFace(balloon::kPerFace);
            for (int n = 0; n < balloon::kPerFace; ++n) _isPressed[static_cast<std::size_t>(n)] = false;
        });
}

qb::Routine TapBalloonThree::RotateAntiClockwise(float timer1) {
    return toyroutine::turn(timer1, _gameObjects.at(balloon::kBalls), _rotateAntiClockWise, balloon::kTurnTime, &turn_,
        [this] {
            _popAudioSource.at(12)->setEnabled(false);
            _popAudioSource.at(13)->setEnabled(true);
        },
        [this] {
            for (int n = balloon::kPerFace; n < balloon::kBalls; ++n) _isPressed[static_cast<std::size_t>(n)] = false;
            resetFace(0);
        });
}

// --- registration and content contract ------------------------------------------------------

QB_REGISTER(TapBalloonThree) {
    using T = TapBalloonThree;
    // Thirteen objects: the twelve balls and, at index 12, the board that turns. The sounds are
    // one per ball at 0 to 11, then one for each turn direction.
    t.field("_gameObjects", &T::_gameObjects, kit::objects(balloon::kBalls + 1))
        .field("counterText", &T::counterText, qb::required("must name the coin label"))
        .field("_popAudioSource", &T::_popAudioSource, toyroutine::soundsRule(14));
    t.contract([](T& c, qb::Contract& k) {
        // Entries are dereferenced only if the list held its own rule. The loop stops before the
        // board, which is never pressed and needs no tag or blend shape.
        if (k.holds(c._gameObjects))
            for (int n = 0; n < balloon::kBalls; ++n) {
                const auto i = static_cast<std::size_t>(n);
                toyroutine::checkPressable(*c._gameObjects[i], k.name(c._gameObjects, i), ballTag(n), k);
            }
        if (k.holds(c._popAudioSource)) toyroutine::checkSounds(c._popAudioSource, {12, 13}, {12, 13}, k);
    });
}

