// Field tables, operations and content contracts of the tilting boards and the balloon board.
#include <string>

#include "customization/CustomizerKit.h"
#include "quibbet/Registry.h"
#include "quibbet/Scene.h"
#include "toys/TapBalloonThree.h"
#include "toys/TiltBoards.h"

namespace {

using kit::describe;

// A pressable: its own collider tagged `tag`, a skinned mesh with the pushed-in form.
void checkPressable(const qb::ObjectRef& o, const std::string& field, const std::string& tag, qb::Contract& k) {
    // An empty reference is passed over here; the callers test for presence first with
    // requireObjects.
    if (!o) return;
    k.require(o->compareTag(tag), field, describe(*o) + " must be tagged \"" + tag + "\", not \"" + o->tag() + "\"");
    k.require(o->getComponent<qb::BoxCollider>() != nullptr, field, describe(*o) + " needs a box collider");
    auto* skin = o->getComponent<qb::SkinnedMeshRenderer>();
    // The order matters: each test guards the next, so a missing renderer or mesh ends in the same
    // message rather than a null access.
    k.require(skin && skin->mesh && !skin->mesh.get()->blendShapes.empty(), field,
              describe(*o) + " needs a skinned mesh with its pushed-in form as first blend shape");
}

// `n` sound sources; those in `onEnable` play when enabled, those in `startOff` start disabled.
void checkSounds(const std::vector<qb::Ref<qb::AudioSource>>& list, const std::string& field, std::size_t n,
                 std::initializer_list<int> onEnable, std::initializer_list<int> startOff, qb::Contract& k) {
    // The size is tested first because the loop below indexes up to n. A longer list passes, and
    // its extra entries are not looked at.
    bool all = k.require(list.size() >= n, field, "holds " + std::to_string(list.size()) + " sources but needs " + std::to_string(n));
    // Stops at the first empty entry, so only that one is reported: with entries 1 and 3 empty,
    // the message names entry 1.
    for (std::size_t i = 0; all && i < n; ++i) all = k.require(static_cast<bool>(list[i]), field + "/" + std::to_string(i), "is empty");
    // The loops below dereference entries, so they run only when the first n are known to be
    // there.
    if (!all) return;
    // The indices in both lists must be below n, since they are used without a bounds check.
    for (int i : onEnable)
        k.require(list[static_cast<std::size_t>(i)]->playOnAwake, field + "/" + std::to_string(i), "must play when it is enabled (playOnAwake)");
    for (int i : startOff)
        k.require(!list[static_cast<std::size_t>(i)]->enabled(), field + "/" + std::to_string(i), "must start disabled");
}

}  // namespace

QB_REGISTER(TapDimpleThree) {
    t.field("buttons", &TapDimpleThree::buttons)
        .field("boardObject", &TapDimpleThree::boardObject)
        .field("boardRigidbody", &TapDimpleThree::boardRigidbody)
        .field("audioSources", &TapDimpleThree::audioSources)
        .field("boardFlipSound", &TapDimpleThree::boardFlipSound);
    t.contract([](TapDimpleThree& c, qb::Contract& k) {
        // The entry number builds both the reported path and the expected tag, so entry 2 is
        // reported as "buttons/2" and must be tagged "button2". Reordering the list in the scene
        // therefore breaks the check.
        if (kit::requireObjects(k, "buttons", c.buttons, 4))
            for (int i = 0; i < 4; ++i) checkPressable(c.buttons[static_cast<std::size_t>(i)], "buttons/" + std::to_string(i), "button" + std::to_string(i), k);
        k.require(static_cast<bool>(c.boardObject), "boardObject", "must name the board that turns");
        // Sources 4 and 5 are the turning sounds, switched by enabling and disabling. They must
        // start disabled so that they stay silent until the first turn.
        checkSounds(c.audioSources, "audioSources", 6, {4, 5}, {4, 5}, k);
    });
}

QB_REGISTER(TapToyThree) {
    t.field("_gameObjects", &TapToyThree::_gameObjects)
        .field("baseButtons", &TapToyThree::baseButtons)
        .field("miniButtons", &TapToyThree::miniButtons)
        .field("_gameAudioSource", &TapToyThree::_gameAudioSource)
        .field("_newBoardMaterials", &TapToyThree::_newBoardMaterials)
        .field("_newBallMaterials", &TapToyThree::_newBallMaterials)
        .field("counterText", &TapToyThree::counterText);
    swatch::describeOperations(t);
    t.contract([](TapToyThree& c, qb::Contract& k) {
        const SwatchRules& r = swatch::kTapToyThree;
        // Guards the fixed indices 0, 1 and 3 used inside. Entry 2, the object that turns, is
        // covered by this call alone.
        if (kit::requireObjects(k, "_gameObjects", c._gameObjects, 4)) {
            checkPressable(c._gameObjects[0], "_gameObjects/0", "ball0", k);
            checkPressable(c._gameObjects[1], "_gameObjects/1", "ball1", k);
            auto* body = c._gameObjects[3]->getComponent<qb::MeshRenderer>();
            // A missing renderer and too few slots give the same message. Four are needed because
            // a board swatch replaces slots 0, 2 and 3.
            k.require(body && body->sharedMaterials().size() >= 4, "_gameObjects/3",
                      describe(*c._gameObjects[3]) + " must be the board's body, a mesh renderer with at least 4 material slots");
        }
        swatch::checkPanel(c, c.baseButtons, c.miniButtons, c._newBoardMaterials, c._newBallMaterials, r, k);
        // The four sources from 2 on play by being enabled, but only 2 and 3 must start disabled.
        // Sources 0 and 1 are started with play, so neither rule applies to them.
        checkSounds(c._gameAudioSource, "_gameAudioSource", 6, {2, 3, 4, 5}, {2, 3}, k);
        k.require(static_cast<bool>(c.counterText), "counterText", "must name the coin label");
    });
}

QB_REGISTER(TapBalloonThree) {
    t.field("_gameObjects", &TapBalloonThree::_gameObjects)
        .field("counterText", &TapBalloonThree::counterText)
        .field("_popAudioSource", &TapBalloonThree::_popAudioSource);
    t.contract([](TapBalloonThree& c, qb::Contract& k) {
        // One object more than there are balls is required. The loop stops before that last one,
        // so it needs no tag, collider or blend shape.
        if (kit::requireObjects(k, "_gameObjects", c._gameObjects, balloon::kBalls + 1))
            for (int n = 0; n < balloon::kBalls; ++n)
                checkPressable(c._gameObjects[static_cast<std::size_t>(n)], "_gameObjects/" + std::to_string(n), "button" + std::to_string(n), k);
        // Of the 14 sources only the last two, 12 and 13, must play when enabled and start
        // disabled; the first twelve need only be present.
        checkSounds(c._popAudioSource, "_popAudioSource", 14, {12, 13}, {12, 13}, k);
        k.require(static_cast<bool>(c.counterText), "counterText", "must name the coin label");
    });
}
