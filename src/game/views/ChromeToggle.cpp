#include "views/ChromeToggle.h"

#include "quibbet/Registry.h"

void ChromeToggle::HideShowUI() {
    isshow = !isshow;
    UIparent->setActive(isshow);
    hideuiButton->setActive(isshow);
    showuibutton->setActive(!isshow);
}

namespace {

bool isUnder(const qb::GameObject& o, const qb::GameObject& ancestor) {
    for (const qb::GameObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

}  // namespace

QB_REGISTER(ChromeToggle) {
    t.field("UIparent", &ChromeToggle::UIparent)
        .field("hideuiButton", &ChromeToggle::hideuiButton)
        .field("showuibutton", &ChromeToggle::showuibutton);
    t.op("HideShowUI", &ChromeToggle::HideShowUI);
    t.contract([](ChromeToggle& c, qb::Contract& k) {
        const std::pair<const char*, const qb::ObjectRef*> objs[] = {
            {"UIparent", &c.UIparent}, {"hideuiButton", &c.hideuiButton}, {"showuibutton", &c.showuibutton}};
        for (auto& [name, r] : objs) k.require(static_cast<bool>(*r), name, "must name a scene object");
        for (auto& [name, r] : objs)
            if (*r && c.UIparent && r != &c.UIparent)
                k.require(!isUnder(**r, *c.UIparent), name, "must sit outside UIparent, or the eye hides itself");
    });
}
