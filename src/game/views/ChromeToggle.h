// The eye of a toy whose own controllers have no UI toggle: it hides the scene's chrome (every
// button, the coin panel, tabs and panels) and shows it back, leaving itself on screen.
#pragma once
#include "quibbet/Component.h"
#include "quibbet/GameObject.h"

class ChromeToggle final : public qb::Component {
public:
    qb::ObjectRef UIparent;      // the chrome: everything the eye hides
    qb::ObjectRef hideuiButton;  // the eye's look while the chrome shows
    qb::ObjectRef showuibutton;  // its look while the chrome is hidden

    void HideShowUI();
    bool isShown() const { return isshow; }

private:
    bool isshow = true;
};
