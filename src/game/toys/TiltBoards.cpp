/*
 * Runs two toys whose board turns over and back as pressables are pushed. In both, Update casts a
 * ray on a press and starts a press routine, whose callbacks play sounds and set flags; Update
 * then reads those flags each frame and starts the matching turn. Setting a flag clears that of
 * the opposite pressable, so the two directions are not asked for together, and both turns share
 * one RunningTurn. TapToyThree also applies swatch choices to the board and balls, using materials
 * and panel parts gathered in Start. The registrations check the scene content that the fixed list
 * indices rely on.
 */
#include "toys/TiltBoards.h"

#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "customization/CustomizerKit.h"
#include "quibbet/Registry.h"
#include "shell/PressDetection.h"

namespace {

// Turns a bad index into an error that names the field, the index and the list's size: index 4 in
// a list of 4 reports "4 (the list holds 4)". An empty entry is not tested here, only
// dereferenced.
template <class T>
T& at(const std::vector<qb::Ref<T>>& list, int i, const char* field) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size())
        throw qb::EmptyReference(std::string(field) + " " + std::to_string(i) + " (the list holds " + std::to_string(list.size()) + ")");
    return *list[static_cast<std::size_t>(i)];
}

// Unlike at, this also rejects an empty entry, so callers may use the result directly. It returns
// a reference into the list, which must therefore outlive the use.
const qb::ObjectRef& objectAt(const std::vector<qb::ObjectRef>& list, int i, const char* field) {
    if (i < 0 || static_cast<std::size_t>(i) >= list.size() || !list[static_cast<std::size_t>(i)])
        throw qb::EmptyReference(std::string(field) + " " + std::to_string(i));
    return list[static_cast<std::size_t>(i)];
}

// The position in this table is the button number: it also indexes buttons, audioSources and the
// pressed flags.
const char* const kButtonTags[] = {"button0", "button1", "button2", "button3"};

}  // namespace

// --- TapDimpleThree --------------------------------------------------------------------------

void TapDimpleThree::Update() {
    const qb::InputSnapshot& in = press::input();
    qb::RaycastHit hit;
    if (in.pressDown && press::cast(in.pointerPosition, hit, press::Form::Unlimited)) {
        for (int b = 0; b < 4; ++b)
            if (press::colliderObject(hit).compareTag(kButtonTags[b])) StartCoroutine(Button(b));
        // Given for whichever collider the ray meets, not just for the four buttons.
        VibrationManager::Instance().MediumVibration();
    }
    // Flags stay set after the release, so a condition holds frame after frame until an opposite
    // button is pressed. Pressing 0 then 1 gives clockwise; pressing 2 clears 0 and neither pair
    // is complete; pressing 3 clears 1 and gives anticlockwise.
    if (ballIsPressed[0] && ballIsPressed[1]) StartCoroutine(RotateClockwise());
    if (ballIsPressed[2] && ballIsPressed[3]) StartCoroutine(RotateAntiClockwise());
}

qb::Routine TapDimpleThree::Button(int b) {
    const int o = (b + 2) % 4;  // 0 and 2, 1 and 3 are opposites
    // The lambdas capture b and o by value because the routine is returned and outlives this
    // call's locals. The flags change when the routine runs the second lambda, not when the tap is
    // seen.
    return toyroutine::press(
        objectAt(buttons, b, "buttons"), objectAt(buttons, o, "buttons"), toyroutine::kButtonSteps,
        [this, b] { at(audioSources, b, "audioSources").play(); },
        [this, b, o] {
            ballIsPressed[static_cast<std::size_t>(b)] = true;
            ballIsPressed[static_cast<std::size_t>(o)] = false;
        });
}

qb::Routine TapDimpleThree::RotateClockwise() {
    // Both directions pass the same turn_, so they share one record of the running turn. The
    // target is an angle, not an amount to add: kTurned is 180 about y and kHome is 0.
    return toyroutine::turn(0, boardObject, rotateClockWise, tilt::kDimpleTurnTime, &turn_, [this] {
        // The other direction's sound goes off before this one's comes on, so the two are not left
        // enabled together.
        at(audioSources, 5, "audioSources").setEnabled(false);
        at(audioSources, 4, "audioSources").setEnabled(true);
    }, {});
}

qb::Routine TapDimpleThree::RotateAntiClockwise() {
    return toyroutine::turn(0, boardObject, rotateAntiClockWise, tilt::kDimpleTurnTime, &turn_, [this] {
        at(audioSources, 4, "audioSources").setEnabled(false);
        at(audioSources, 5, "audioSources").setEnabled(true);
    }, {});
}

// --- TapToyThree -----------------------------------------------------------------------------

void TapToyThree::Start() {
    _pressed[0] = false;
    // Fetches a ball's skinned renderer, or throws with its index instead of leaving a null to be
    // dereferenced.
    auto skin = [this](int i) -> qb::SkinnedMeshRenderer& {
        auto* s = objectAt(_gameObjects, i, "_gameObjects")->getComponent<qb::SkinnedMeshRenderer>();
        if (!s) throw qb::EmptyReference("skinned mesh of _gameObjects " + std::to_string(i));
        return *s;
    };
    _firstObjectOwnMaterial = skin(0).sharedMaterial();
    _secondObjectOwnMaterial = skin(1).sharedMaterial();
    auto* body = objectAt(_gameObjects, 3, "_gameObjects")->getComponent<qb::MeshRenderer>();
    if (!body) throw qb::EmptyReference("mesh renderer of _gameObjects 3");
    // This copy of the slot list is what ActiveMiniBoardButton edits and writes back, so Start has
    // to run before a board swatch is chosen.
    _thirdObjectOwnMaterials = body->sharedMaterials();
    _ballSkMeRe = {skin(0).ref<qb::SkinnedMeshRenderer>(), skin(1).ref<qb::SkinnedMeshRenderer>()};
    // The outline and image lists given here are the ones the swatch methods pass to mark.
    swatch::cache(miniButtons, swatch::kTapToyThree.swatches(), _uIOutline, _uIImage);
}

void TapToyThree::Update() {
    const qb::InputSnapshot& in = press::input();
    qb::RaycastHit hit;
    if (in.pressDown && press::cast(in.pointerPosition, hit, press::Form::Unlimited)) {
        const qb::GameObject& c = press::colliderObject(hit);
        if (c.compareTag("ball0")) {
            // The haptic tick and the coin come with the tap itself; they do not wait for the
            // press routine to finish.
            StartCoroutine(PressBall());
            VibrationManager::Instance().SoftVibration();
            coins::AwardCoin(counterText);
        }
        if (c.compareTag("ball1")) {
            StartCoroutine(PressBall2());
            VibrationManager::Instance().SoftVibration();
            coins::AwardCoin(counterText);
        }
    }
    if (_pressed[0]) StartCoroutine(RotateClockwise());
    if (_pressed[1]) StartCoroutine(RotateAntiClockwise());
}

// For ball 0 the first lambda enables source 2; the second disables it, plays source 0, and leaves
// 4 on and 5 off. For ball 1 the sources are 3 and 1, with 5 on and 4 off. The second lambda also
// sets this ball's flag and clears the other's, which is what makes Update choose the direction.
qb::Routine TapToyThree::pressBall(int b) {
    const int o = 1 - b;
    return toyroutine::press(
        objectAt(_gameObjects, b, "_gameObjects"), objectAt(_gameObjects, o, "_gameObjects"), toyroutine::kBallSteps,
        [this, b] { at(_gameAudioSource, 2 + b, "_gameAudioSource").setEnabled(true); },
        [this, b, o] {
            at(_gameAudioSource, 2 + b, "_gameAudioSource").setEnabled(false);
            at(_gameAudioSource, b, "_gameAudioSource").play();
            at(_gameAudioSource, 4, "_gameAudioSource").setEnabled(b == 0);
            at(_gameAudioSource, 5, "_gameAudioSource").setEnabled(b == 1);
            _pressed[static_cast<std::size_t>(b)] = true;
            _pressed[static_cast<std::size_t>(o)] = false;
        });
}

qb::Routine TapToyThree::RotateClockwise() {
    // No callbacks are needed for sound here, since pressBall has already switched sources 4 and
    // 5.
    return toyroutine::turn(0, objectAt(_gameObjects, 2, "_gameObjects"), rotateClockWise, tilt::kToyTurnTime, &turn_, {}, {});
}

qb::Routine TapToyThree::RotateAntiClockwise() {
    return toyroutine::turn(0, objectAt(_gameObjects, 2, "_gameObjects"), rotateAntiClockWise, tilt::kToyTurnTime, &turn_, {}, {});
}

void TapToyThree::BaseSelection(int v) {
    // Values outside 0 to 3 are ignored without an error.
    if (v >= 0 && v <= 3) swatch::tab(v, baseButtons, miniButtons, swatch::kTapToyThree);
}

void TapToyThree::DimpleChildSelection(int v) {
    // An empty result means the value picks no swatch. Otherwise k counts within its own group,
    // board or ball, not across the whole panel.
    const auto c = swatch::choice(v, swatch::kTapToyThree);
    if (!c) return;
    if (c->board) ActiveMiniBoardButton(c->k);
    else ActiveMiniMaterialButton(c->k);
}

void TapToyThree::ActiveMiniBoardButton(int k) {
    // Slot 1 is the board's trim: it keeps what it holds.
    const qb::MaterialPtr& m = _newBoardMaterials.at(static_cast<std::size_t>(k));
    // Only the stored list changes here, and the renderer gets it whole below, so slot 1 is
    // written back as Start read it. A list with fewer than four slots throws before the renderer
    // is touched.
    for (std::size_t slot : {0u, 2u, 3u}) _thirdObjectOwnMaterials.at(slot) = m;
    auto* body = objectAt(_gameObjects, 3, "_gameObjects")->getComponent<qb::MeshRenderer>();
    if (!body) throw qb::EmptyReference("mesh renderer of _gameObjects 3");
    body->setSharedMaterials(_thirdObjectOwnMaterials);
    swatch::mark(_uIOutline, _uIImage, 0, swatch::kTapToyThree.boardSwatches, k);
}

void TapToyThree::ActiveMiniMaterialButton(int k) {
    const SwatchRules& r = swatch::kTapToyThree;
    // Clearing all flags first leaves exactly one set. The indexing on the next line is unchecked,
    // so k must be 0 to 5.
    _materialOptionOn.assign(static_cast<std::size_t>(r.ballSwatches), false);
    _materialOptionOn[static_cast<std::size_t>(k)] = true;
    // Ball swatches follow the six board swatches in the panel lists, so ball choice 2 marks entry
    // 8, and the range starts at 6 to leave the board's mark alone.
    swatch::mark(_uIOutline, _uIImage, r.boardSwatches, r.swatches(), r.boardSwatches + k);
    _firstObjectOwnMaterial = _secondObjectOwnMaterial = _newBallMaterials.at(static_cast<std::size_t>(k));
    for (int b = 0; b < 2; ++b) {
        auto* s = objectAt(_gameObjects, b, "_gameObjects")->getComponent<qb::MeshRenderer>();
        if (!s) throw qb::EmptyReference("renderer of _gameObjects " + std::to_string(b));
        s->setSharedMaterial(b == 0 ? _firstObjectOwnMaterial : _secondObjectOwnMaterial);
    }
}

// --- registration and content contracts -----------------------------------------------------

QB_REGISTER(TapDimpleThree) {
    using T = TapDimpleThree;
    t.field("buttons", &T::buttons, kit::objects(4))
        .field("boardObject", &T::boardObject, qb::required("must name the board that turns"))
        .field("boardRigidbody", &T::boardRigidbody)
        .field("audioSources", &T::audioSources, toyroutine::soundsRule(6))
        .field("boardFlipSound", &T::boardFlipSound);
    t.contract([](T& c, qb::Contract& k) {
        // The entries are dereferenced unchecked, so this runs only if the list's own rule holds.
        if (k.holds(c.buttons))
            for (std::size_t i = 0; i < 4; ++i) toyroutine::checkPressable(*c.buttons[i], k.name(c.buttons, i), kButtonTags[i], k);
        // The turn-over sounds are held: they play while enabled.
        if (k.holds(c.audioSources)) toyroutine::checkSounds(c.audioSources, {4, 5}, {4, 5}, k);
    });
}

QB_REGISTER(TapToyThree) {
    using T = TapToyThree;
    const SwatchRules& r = swatch::kTapToyThree;
    t.field("_gameObjects", &T::_gameObjects, kit::objects(4))
        .field("baseButtons", &T::baseButtons, swatch::tabsRule())
        .field("miniButtons", &T::miniButtons, swatch::swatchesRule(r))
        .field("_gameAudioSource", &T::_gameAudioSource, toyroutine::soundsRule(6))
        .field("_newBoardMaterials", &T::_newBoardMaterials, swatch::materialsRule(r.boardSwatches))
        .field("_newBallMaterials", &T::_newBallMaterials, swatch::materialsRule(r.ballSwatches))
        .field("counterText", &T::counterText, qb::required("must name the coin label"));
    swatch::describeOperations(t);
    t.contract([](T& c, qb::Contract& k) {
        if (k.holds(c._gameObjects)) {
            toyroutine::checkPressable(*c._gameObjects[0], k.name(c._gameObjects, 0), "ball0", k);
            toyroutine::checkPressable(*c._gameObjects[1], k.name(c._gameObjects, 1), "ball1", k);
            auto* body = c._gameObjects[3]->getComponent<qb::MeshRenderer>();
            // Four slots are the least that works, because a board swatch writes slots 0, 2 and 3.
            k.require(body && body->sharedMaterials().size() >= 4, k.name(c._gameObjects, 3),
                      kit::describe(*c._gameObjects[3]) + " must be the board's body, a mesh renderer with at least 4 material slots");
        }
        swatch::checkArguments(c, swatch::kTapToyThree, k);
        // Sources 0 and 1 are in neither list: pressBall starts them with play rather than by
        // enabling them.
        if (k.holds(c._gameAudioSource)) toyroutine::checkSounds(c._gameAudioSource, {2, 3, 4, 5}, {2, 3}, k);
    });
}

