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

bool requirePanel(qb::Contract& k, const std::string& field, const qb::ObjectRef& panel, int n) {
    if (!k.require(static_cast<bool>(panel), field, "must name an object")) return false;
    const int has = static_cast<int>(panel->children().size());
    return k.require(has >= n, field,
                     describe(*panel) + " needs " + std::to_string(n) + " children, has " + std::to_string(has));
}

bool requireObjects(qb::Contract& k, const std::string& field, const std::vector<qb::ObjectRef>& list, std::size_t n) {
    bool ok = k.require(list.size() >= n, field,
                        "needs " + std::to_string(n) + " objects, has " + std::to_string(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ok &= k.require(static_cast<bool>(list[i]), field + "[" + std::to_string(i) + "]", "must name an object");
    return ok;
}

}  // namespace kit
