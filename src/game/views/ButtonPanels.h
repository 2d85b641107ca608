// The camera-view pair and the show/hide switches of a toy scene's customization panel.
//
// Three panel switches share one implementation; what sets them apart is data (PanelRules):
// the sizes of their lists, how many tab looks are closed ones, and whether they know which
// camera view is on. CameraPosition is the view pair alone.
#pragma once
#include <vector>

#include "quibbet/GameObject.h"

/// Every point in which the panel switches differ.
struct PanelRules {
    int buttonObjects;   // show and hide buttons
    int tabLooks;        // closed looks first, then the open looks in the same order
    int swatches;
    int cameraButtons;
    int cameraViews;     // 0: the switch has no camera view operations
    /// Whether it tracks the view in _cameraChanged (else ShowButtons always offers view 1).
    bool tracksView;
    int closedLooks() const { return tabLooks / 2; }
};

namespace views {
//                                           buttons tabs swatches camButtons views tracks
inline constexpr PanelRules kShowHideButtonsTwo  {2,    4,   12,      2,         2,    true};
inline constexpr PanelRules kShowHideButtonsThree{2,    4,   16,      2,         2,    true};
inline constexpr PanelRules kShowHideButtons     {2,    6,   17,      2,         0,    false};

/// Switches to the second view (or back): view 0 and its button off and view 1 and its
/// button on, or the reverse, in that order.
void switchView(const std::vector<qb::ObjectRef>& views, const std::vector<qb::ObjectRef>& buttons, bool second);
}  // namespace views

class ButtonPanel : public qb::Component {
public:
    // Public fields, in declaration order (cameraObjects is left out of ShowHideButtons'
    // field table).
    std::vector<qb::ObjectRef> buttonObject;
    std::vector<qb::ObjectRef> baseButtons;
    std::vector<qb::ObjectRef> miniButtons;
    std::vector<qb::ObjectRef> cameraButtons;
    std::vector<qb::ObjectRef> cameraObjects;

    void Start() override;

    void ChangeCameraPosition();
    void ResetCameraPosition();
    void ShowButtons();
    void HideButtons();

    const PanelRules& rules() const { return rules_; }
    bool cameraChanged() const { return _cameraChanged; }

protected:
    explicit ButtonPanel(const PanelRules& rules);

private:
    const PanelRules& rules_;
    bool _cameraChanged = false;
};

class ShowHideButtonsTwo final : public ButtonPanel {
public:
    ShowHideButtonsTwo() : ButtonPanel(views::kShowHideButtonsTwo) {}
};
class ShowHideButtonsThree final : public ButtonPanel {
public:
    ShowHideButtonsThree() : ButtonPanel(views::kShowHideButtonsThree) {}
};
class ShowHideButtons final : public ButtonPanel {
public:
    ShowHideButtons() : ButtonPanel(views::kShowHideButtons) {}
};

/// Two camera views and their switch buttons; it does not remember which view is on.
class CameraPosition final : public qb::Component {
public:
    std::vector<qb::ObjectRef> cameraObject;
    std::vector<qb::ObjectRef> cameraButtons;

    void ChangeCameraPosition();
    void ResetCameraPosition();
};
