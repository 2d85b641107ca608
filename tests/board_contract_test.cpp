// The content contracts of the tilting and balloon boards, their swatch panels and panel
// switches: each breach is named with its controller, field and object.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customization/ChangeMaterialOne.h"
#include "support/ToyScene.h"
#include "toys/TapBalloonThree.h"
#include "toys/TiltBoards.h"
#include "views/ButtonPanels.h"

namespace {

// Looks an object up by path and throws with that path when there is none, so a mistyped row in
// the table below fails by name instead of dereferencing null. The reference points into the scene
// passed in.
qb::GameObject& at(qb::Scene& s, const std::string& path) {
    qb::GameObject* o = s.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
}
// Goes through at() first, so a missing object and a missing component give different messages. It
// returns the component itself, which lets a row's edit change the scene in place.
template <class T>
T& comp(qb::Scene& s, const std::string& path) {
    T* c = at(s, path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
}

TEST(BoardContracts, NameEveryBreachWithItsControllerFieldAndObject) {
    // Each row gives a scene, an edit and the message that edit must lead to. The first three rows
    // edit nothing and expect an empty text, which shows that the later messages come from the
    // edits. The number after the slash is a zero-based index, so buttons/2 is the third entry.
    // Rows that shorten a list drop just one entry below the need, such as 5 sources against 6, to
    // test the exact bound.
    qbtest::expectContracts({
        {"FourButtons", [](qb::Scene&) {}, ""},
        {"TwoBalls", [](qb::Scene&) {}, ""},
        {"Balloon", [](qb::Scene&) {}, ""},
        {"FourButtons", [](qb::Scene& s) { at(s, "Board/button2").setTag("button0"); },
         "TapDimpleThree.buttons/2: 'Board/button2' must be tagged \"button2\""},
        {"FourButtons", [](qb::Scene& s) { comp<qb::AudioSource>(s, "Sounds/TurnOver").setEnabled(true); },
         "TapDimpleThree.audioSources/4: must start disabled"},
        {"FourButtons", [](qb::Scene& s) { comp<TapDimpleThree>(s, "Controller").audioSources.resize(5); },
         "TapDimpleThree.audioSources: holds 5 sources but needs 6"},
        {"FourButtons", [](qb::Scene& s) { comp<CameraPosition>(s, "Views").cameraButtons.resize(1); },
         "CameraPosition.cameraButtons: holds 1 entries but needs 2"},
        {"TwoBalls", [](qb::Scene& s) { comp<qb::MeshRenderer>(s, "Board/Body").materials.edit().resize(3); },
         "TapToyThree._gameObjects/3: 'Board/Body' must be the board's body, a mesh renderer with at least 4 material slots"},
        {"TwoBalls", [](qb::Scene& s) { comp<qb::AudioSource>(s, "Sounds/Sink1").playOnAwake = false; },
         "TapToyThree._gameAudioSource/3: must play when it is enabled"},
        {"TwoBalls", [](qb::Scene& s) { comp<TapToyThree>(s, "Controller")._newBallMaterials.pop_back(); },
         "TapToyThree._newBallMaterials: must hold 6 materials"},
        {"TwoBalls", [](qb::Scene& s) { comp<ShowHideButtonsTwo>(s, "Panels").miniButtons.resize(11); },
         "ShowHideButtonsTwo.miniButtons: holds 11 entries but needs 12"},
        {"Balloon", [](qb::Scene& s) { at(s, "Board/ball7").setTag("hit"); },
         "TapBalloonThree._gameObjects/7: 'Board/ball7' must be tagged \"button7\""},
        {"Balloon", [](qb::Scene& s) { comp<TapBalloonThree>(s, "Controller")._popAudioSource.pop_back(); },
         "TapBalloonThree._popAudioSource: holds 13 sources but needs 14"},
        {"Balloon", [](qb::Scene& s) {
             // Must be a reference: plain auto would swap the entries of a copy and leave the
             // scene intact.
             auto& c = comp<ChangeMaterialOne>(s, "Customizer");
             // Swapping keeps the list's length and leaves both objects in it, so only the order
             // is wrong. Board/ball0 moves from entry 1 to entry 0, the board's place, and the
             // expected message names that entry.
             std::swap(c._gameObjects[0], c._gameObjects[1]);
         },
         "ChangeMaterialOne._gameObjects/0: 'Board/ball0' must be the board, with a plain mesh renderer"},
        {"Balloon", [](qb::Scene& s) { comp<ShowHideButtonsThree>(s, "Panels").cameraObjects[1] = at(s, "Board").ref(); },
         "ShowHideButtonsThree.cameraObjects/1: 'Board' holds no camera"},
    });
}

}  // namespace
