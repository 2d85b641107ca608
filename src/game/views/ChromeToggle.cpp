/*
 * Flips one flag and sets three objects from it: the chrome and the hide button follow the flag,
 * the show button its opposite. The registration requires all three references and keeps both
 * buttons out of the chrome's tree.
 */
#include "views/ChromeToggle.h"

#include "quibbet/Registry.h"

void ChromeToggle::HideShowUI() {
    isshow = !isshow;
    UIparent->setActive(isshow);
    hideuiButton->setActive(isshow);
    showuibutton->setActive(!isshow);
}

namespace {

// The walk starts at `o` itself, so an object counts as being under itself.
bool isUnder(const qb::GameObject& o, const qb::GameObject& ancestor) {
    for (const qb::GameObject* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

}  // namespace

QB_REGISTER(ChromeToggle) {
    t.field("UIparent", &ChromeToggle::UIparent, qb::required("must name a scene object"))
        .field("hideuiButton", &ChromeToggle::hideuiButton, qb::required("must name a scene object"))
        .field("showuibutton", &ChromeToggle::showuibutton, qb::required("must name a scene object"));
    t.op("HideShowUI", &ChromeToggle::HideShowUI);
    t.contract([](ChromeToggle& c, qb::Contract& k) {
        if (!k.holds(c.UIparent)) return;
        for (const qb::ObjectRef* r : {&c.hideuiButton, &c.showuibutton})
            if (k.holds(*r))
                k.require(!isUnder(**r, *c.UIparent), k.name(*r), "must sit outside UIparent, or the eye hides itself");
    });
}
