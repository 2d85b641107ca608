/*
 * Switches paired objects from one index or flag and builds the field rules that check child and
 * entry counts. mark reaches its objects through childAt, so a panel with too few children throws
 * partway, with the earlier positions already switched; panel(n) lets a field demand that child
 * count beforehand.
 */
#include "customization/CustomizerKit.h"

#include <stdexcept>

#include "quibbet/Scene.h"

namespace kit {

qb::GameObject& childAt(const qb::GameObject& o, int i) {
    if (i < 0 || static_cast<std::size_t>(i) >= o.children().size())
        throw std::out_of_range("'" + qb::pathOf(o) + "' has no child " + std::to_string(i));
    return *o.children()[static_cast<std::size_t>(i)];
}

void mark(const qb::GameObject& panel, const qb::GameObject& markers, int n, int chosen) {
    for (int i = 0; i < n; ++i) {
        childAt(panel, i).setActive(i != chosen);
        childAt(markers, i).setActive(i == chosen);
    }
}

void switchCamera(bool& isFront, qb::GameObject& front, qb::GameObject& rear) {
    // Saved because isFront is overwritten before the cameras are switched: starting from true,
    // the flag turns false, the rear goes on and the front off.
    const bool wasFront = isFront;
    isFront = !wasFront;
    rear.setActive(wasFront);
    front.setActive(!wasFront);
}

void toggleUi(bool& isShown, qb::GameObject& ui, qb::GameObject& showButton, qb::GameObject& hideButton) {
    isShown = !isShown;
    ui.setActive(isShown);
    hideButton.setActive(isShown);
    showButton.setActive(!isShown);
}

std::string describe(const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; }

qb::FieldRule panel(int n) {
    return qb::required("must name an object").passing(
        [n](const qb::GameObject& o) { return static_cast<int>(o.children().size()) >= n; },
        "{object} needs " + std::to_string(n) + " children, has {children}");
}

qb::FieldRule objects(std::size_t n) {
    return qb::optional().atLeast(n, "needs " + std::to_string(n) + " objects, has {count}").everyEntry("must name an object");
}

}  // namespace kit
