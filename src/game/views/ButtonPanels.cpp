/*
 * Switches scene objects on and off by their place in a list, for a panel that opens and closes
 * and for a pair of camera views. The sizes in PanelRules do three jobs: they size the lists in
 * the constructor, bound the loops of ShowButtons and HideButtons, and become the field rules at
 * registration, so the three must agree. The camera operations record the current view in
 * _cameraChanged, and ShowButtons reads it to pick the camera button to offer. HideButtons leaves
 * that flag alone, so a panel opened again still matches the view.
 */
#include "views/ButtonPanels.h"

#include <string>

#include "quibbet/Registry.h"
#include "quibbet/Components.h"

namespace {

// The index is checked before use, so asking a list of 2 for entry 2 throws "entry 2 of a list of
// 2" instead of reading past its end.
void setActive(const std::vector<qb::ObjectRef>& list, std::size_t i, bool on) {
    if (i >= list.size()) throw qb::EmptyReference("entry " + std::to_string(i) + " of a list of " + std::to_string(list.size()));
    list[i]->setActive(on);
}

// `end` is not included, and first == end does nothing. A throw partway leaves the earlier entries
// already switched.
void setRange(const std::vector<qb::ObjectRef>& list, int first, int end, bool on) {
    for (int i = first; i < end; ++i) setActive(list, static_cast<std::size_t>(i), on);
}

// A list of at least `n` entries, none of them empty.
qb::FieldRule listRule(int n) {
    return qb::optional().atLeast(static_cast<std::size_t>(n), "holds {count} entries but needs " + std::to_string(n)).everyEntry();
}

// The two views a camera switch shows in turn, each holding a camera.
qb::FieldRule viewsRule() {
    return listRule(2).passing(
        [](const qb::GameObject& o) {
            return o.findInTree([](const qb::GameObject& g) { return g.getComponent<qb::Camera>() != nullptr; }) != nullptr;
        },
        "{name} holds no camera");
}

}  // namespace

namespace views {
void switchView(const std::vector<qb::ObjectRef>& views, const std::vector<qb::ObjectRef>& buttons, bool second) {
    setActive(views, 0, !second);
    setActive(views, 1, second);
    setActive(buttons, 0, !second);
    setActive(buttons, 1, second);
}
}  // namespace views

// The parentheses make lists of that many entries, not lists holding the number. `rules_` is a
// reference, so the rules must outlive the panel, as the constants in namespace views do.
ButtonPanel::ButtonPanel(const PanelRules& rules)
    : buttonObject(static_cast<std::size_t>(rules.buttonObjects)),
      baseButtons(static_cast<std::size_t>(rules.tabLooks)),
      miniButtons(static_cast<std::size_t>(rules.swatches)),
      cameraButtons(static_cast<std::size_t>(rules.cameraButtons)),
      cameraObjects(static_cast<std::size_t>(rules.cameraViews)),
      rules_(rules) {}

void ButtonPanel::Start() { _cameraChanged = false; }

void ButtonPanel::ChangeCameraPosition() {
    _cameraChanged = true;
    views::switchView(cameraObjects, cameraButtons, true);
}

void ButtonPanel::ResetCameraPosition() {
    _cameraChanged = false;
    views::switchView(cameraObjects, cameraButtons, false);
}

void ButtonPanel::ShowButtons() {
    setActive(buttonObject, 0, false);
    setActive(buttonObject, 1, true);
    const bool second = rules_.tracksView && _cameraChanged;
    setActive(cameraButtons, 0, !second);
    setActive(cameraButtons, 1, second);
    // With 6 tab looks, entries 0 to 2 go on and 3 to 5 go off.
    setRange(baseButtons, 0, rules_.closedLooks(), true);
    setRange(baseButtons, rules_.closedLooks(), rules_.tabLooks, false);
    setRange(miniButtons, 0, rules_.swatches, false);
}

void ButtonPanel::HideButtons() {
    setActive(buttonObject, 0, true);
    setActive(buttonObject, 1, false);
    setActive(cameraButtons, 0, false);
    setActive(cameraButtons, 1, false);
    setRange(baseButtons, 0, rules_.tabLooks, false);
    setRange(miniButtons, 0, rules_.swatches, false);
}

void CameraPosition::ChangeCameraPosition() { views::switchView(cameraObject, cameraButtons, true); }
void CameraPosition::ResetCameraPosition() { views::switchView(cameraObject, cameraButtons, false); }

namespace {

// Pass the same rules that T's constructor uses, or the checked list sizes will not be the ones
// its methods index.
template <class T>
void describePanel(qb::TypeBuilder<T>& t, const PanelRules& r) {
    t.field("buttonObject", &T::buttonObject, listRule(r.buttonObjects))
        .field("baseButtons", &T::baseButtons, listRule(r.tabLooks))
        .field("miniButtons", &T::miniButtons, listRule(r.swatches))
        .field("cameraButtons", &T::cameraButtons, listRule(r.cameraButtons));
    // ShowHideButtons has 0 camera views, so its content can neither fill cameraObjects nor name
    // the two camera operations.
    if (r.cameraViews > 0) {
        t.field("cameraObjects", &T::cameraObjects, viewsRule());
        t.op("ChangeCameraPosition", &T::ChangeCameraPosition).op("ResetCameraPosition", &T::ResetCameraPosition);
    }
    t.op("ShowButtons", &T::ShowButtons).op("HideButtons", &T::HideButtons);
}

}  // namespace

QB_REGISTER(ShowHideButtonsTwo) { describePanel(t, views::kShowHideButtonsTwo); }
QB_REGISTER(ShowHideButtonsThree) { describePanel(t, views::kShowHideButtonsThree); }
QB_REGISTER(ShowHideButtons) { describePanel(t, views::kShowHideButtons); }
QB_REGISTER(CameraPosition) {
    // Both lists need 2 entries because switchView touches entries 0 and 1 of each.
    t.field("cameraObject", &CameraPosition::cameraObject, viewsRule())
        .field("cameraButtons", &CameraPosition::cameraButtons, listRule(2));
    t.op("ChangeCameraPosition", &CameraPosition::ChangeCameraPosition)
        .op("ResetCameraPosition", &CameraPosition::ResetCameraPosition);
}
