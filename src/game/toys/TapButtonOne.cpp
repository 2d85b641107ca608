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

TapButtonOne::TapButtonOne() : _buttonOldPosition(0.0f, 0.574f, -0.47f), _buttonNewPosition(0.0f, -0.13f, -0.47f) {
    _backgroundAnimator.setLabel("_backgroundAnimator");
    _backgroundSkMeRe.setLabel("_backgroundSkMeRe");
}

void TapButtonOne::Start() {
    _index = 0;
    if (auto* a = _backgroundObject->getComponent<qb::Animator>()) _backgroundAnimator = a->ref<qb::Animator>();
    if (auto* s = _backgroundObject->getComponent<qb::SkinnedMeshRenderer>()) _backgroundSkMeRe = s->ref<qb::SkinnedMeshRenderer>();
    _backgroundAnimator.setLabel("_backgroundAnimator");
    _backgroundSkMeRe.setLabel("_backgroundSkMeRe");
}

void TapButtonOne::Update() {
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
    t.field("_buttonObject", &B::_buttonObject)
        .field("_backgroundObject", &B::_backgroundObject)
        .field("_buttonAudioSource", &B::_buttonAudioSource)
        .field("_waterAudioSource", &B::_waterAudioSource)
        .field("_buttonLight", &B::_buttonLight)
        .field("_backgroundNewMaterials", &B::_backgroundNewMaterials)
        .field("counterText", &B::counterText);
    t.contract([](B& c, qb::Contract& k) {
        auto at = [](const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; };
        if (k.require(static_cast<bool>(c._buttonObject), "_buttonObject", "must name the button that moves")) {
            // The press is read off the collider tagged "button": on the button or below it.
            bool tagged = false;
            std::function<void(qb::GameObject&)> walk = [&](qb::GameObject& o) {
                tagged = tagged || (o.compareTag(B::kButtonTag) && o.getComponent<qb::BoxCollider>());
                for (auto& ch : o.children()) walk(*ch);
            };
            walk(*c._buttonObject);
            k.require(tagged, "_buttonObject", at(*c._buttonObject) + " carries no box collider tagged \"button\"");
        }
        if (k.require(static_cast<bool>(c._backgroundObject), "_backgroundObject", "must name the background")) {
            k.require(c._backgroundObject->getComponent<qb::Animator>() != nullptr, "_backgroundObject",
                      at(*c._backgroundObject) + " needs an Animator");
            k.require(c._backgroundObject->getComponent<qb::SkinnedMeshRenderer>() != nullptr, "_backgroundObject",
                      at(*c._backgroundObject) + " needs a skinned mesh");
        }
        k.require(static_cast<bool>(c._buttonAudioSource), "_buttonAudioSource", "must name the click sound source");
        if (k.require(static_cast<bool>(c._waterAudioSource), "_waterAudioSource", "must name the water sound source")) {
            k.require(!c._waterAudioSource->enabled(), "_waterAudioSource", "must start disabled: it plays while the button is held");
            k.require(c._waterAudioSource->playOnAwake, "_waterAudioSource",
                      "must play when enabled (playOnAwake), or the held button stays silent");
        }
        if (k.require(static_cast<bool>(c._buttonLight), "_buttonLight", "must name the button's light"))
            k.require(c._buttonLight->getComponent<qb::PointLight>() != nullptr || c._buttonLight->getComponent<qb::Light>() != nullptr,
                      "_buttonLight", at(*c._buttonLight) + " carries no light");
        if (k.require(c._backgroundNewMaterials.size() == B::kBackgrounds, "_backgroundNewMaterials",
                      "holds " + std::to_string(c._backgroundNewMaterials.size()) + " materials; the presses cycle six"))
            for (std::size_t i = 0; i < B::kBackgrounds; ++i)
                k.require(c._backgroundNewMaterials[i] != nullptr, "_backgroundNewMaterials/" + std::to_string(i), "is empty");
        k.require(static_cast<bool>(c.counterText), "counterText", "must name the coin label");
    });
}
