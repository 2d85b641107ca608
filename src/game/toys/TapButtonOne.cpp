/*
 * Runs a button that the pointer holds down. Each frame Update reads the input snapshot and, on a
 * press or release, casts a ray; only a hit on the button's collider leads on to press or release.
 * Those two mirror each other: one tweens the button down and switches the background animation,
 * water and light on, the other reverses that, while the material index moves on presses alone.
 * Start has to fetch the background's components before the first press, because both methods use
 * them unchecked.
 */
#include "toys/TapButtonOne.h"

#include <functional>
#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/PointLight.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

namespace {

constexpr float kPushTime = 0.1f;
constexpr float kReturnTime = 0.5f;

// A cast from the pointer that hit the collider tagged "button".
bool hitsButton(const qb::InputSnapshot& in) {
    qb::RaycastHit hit;
    return press::cast(in.pointerPosition, hit, press::Form::Unlimited) &&
           press::colliderObject(hit).compareTag(TapButtonOne::kButtonTag);
}

}  // namespace

// Both are local positions for localMove and differ only in y, a travel of 0.704. The button's own
// place in the scene is not read, so after a press and a release it rests at the first of them,
// wherever it began.
TapButtonOne::TapButtonOne() : _buttonOldPosition(0.0f, 0.574f, -0.47f), _buttonNewPosition(0.0f, -0.13f, -0.47f) {
    _backgroundAnimator.setLabel("_backgroundAnimator");
    _backgroundSkMeRe.setLabel("_backgroundSkMeRe");
}

void TapButtonOne::Start() {
    _index = 0;
    // A component that is not found leaves its ref unassigned; the registration below demands both
    // on the background.
    if (auto* a = _backgroundObject->getComponent<qb::Animator>()) _backgroundAnimator = a->ref<qb::Animator>();
    if (auto* s = _backgroundObject->getComponent<qb::SkinnedMeshRenderer>()) _backgroundSkMeRe = s->ref<qb::SkinnedMeshRenderer>();
    // Labelled again because the assignments above may have replaced the refs labelled in the
    // constructor.
    _backgroundAnimator.setLabel("_backgroundAnimator");
    _backgroundSkMeRe.setLabel("_backgroundSkMeRe");
}

void TapButtonOne::Update() {
    // Here press:: is the namespace, although the class has a method of that name: C++ ignores
    // functions when it looks up a name before "::".
    const qb::InputSnapshot& in = press::input();
    if (in.pressDown && hitsButton(in)) press();
    if (in.pressUp && hitsButton(in)) release();
}

void TapButtonOne::press() {
    qb::engine().tweens().localMove(*_buttonObject, _buttonNewPosition, kPushTime);
    _backgroundAnimator->setEnabled(true);
    _waterAudioSource->setEnabled(true);
    _buttonAudioSource->play();
    _buttonLight->setActive(true);
    // Keeps the index in 0 to 5: the first press goes from 0 to 1 and the sixth from 5 back to 0,
    // so material 0 is first set by the sixth press.
    _index = _index + 1 == kBackgrounds ? 0 : _index + 1;
    _backgroundSkMeRe->setSharedMaterial(_backgroundNewMaterials.at(static_cast<std::size_t>(_index)));
    VibrationManager::Instance().SoftVibration();
    coins::AwardCoin(counterText);
}

void TapButtonOne::release() {
    qb::engine().tweens().localMove(*_buttonObject, _buttonOldPosition, kReturnTime);
    _backgroundAnimator->setEnabled(false);
    _waterAudioSource->setEnabled(false);
    _buttonAudioSource->play();
    _buttonLight->setActive(false);
}

QB_REGISTER(TapButtonOne) {
    using B = TapButtonOne;
    t.field("_buttonObject", &B::_buttonObject, qb::required("must name the button that moves"))
        .field("_backgroundObject", &B::_backgroundObject,
               qb::required("must name the background")
                   .carrying<qb::Animator>("{object} needs an Animator")
                   .carrying<qb::SkinnedMeshRenderer>("{object} needs a skinned mesh"))
        .field("_buttonAudioSource", &B::_buttonAudioSource, qb::required("must name the click sound source"))
        .field("_waterAudioSource", &B::_waterAudioSource, qb::required("must name the water sound source"))
        .field("_buttonLight", &B::_buttonLight,
               qb::required("must name the button's light").carryingOneOf<qb::PointLight, qb::Light>("{object} carries no light"))
        .field("_backgroundNewMaterials", &B::_backgroundNewMaterials,
               qb::optional().exactly(B::kBackgrounds, "holds {count} materials; the presses cycle six").everyEntry())
        .field("counterText", &B::counterText, qb::required("must name the coin label"));
    t.contract([](B& c, qb::Contract& k) {
        auto at = [](const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; };
        // Checked only when the reference is set; an empty one is the business of the field's
        // required rule.
        if (c._buttonObject) {
            // The press is read off the collider tagged "button": on the button or below it.
            const bool tagged = c._buttonObject->findInTree([](qb::GameObject& o) {
                return o.compareTag(B::kButtonTag) && o.getComponent<qb::BoxCollider>();
            }) != nullptr;
            k.require(tagged, k.name(c._buttonObject), at(*c._buttonObject) + " carries no box collider tagged \"button\"");
        }
        if (c._waterAudioSource) {
            k.require(!c._waterAudioSource->enabled(), k.name(c._waterAudioSource),
                      "must start disabled: it plays while the button is held");
            k.require(c._waterAudioSource->playOnAwake, k.name(c._waterAudioSource),
                      "must play when enabled (playOnAwake), or the held button stays silent");
        }
    });
}
