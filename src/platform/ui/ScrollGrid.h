// A scrolling grid of cards: the object's own rectangle is the viewport, and its active
// children are laid out in rows, as many columns as the width holds, scrolled by a finger or
// mouse drag and by the mouse wheel, and clipped to the viewport when drawn and picked.
//
// With minCellWidth set the grid uses the width it has: as many columns of at least that
// width as fit (never fewer than minColumns while a finger-sized cell fits), the cells widened
// to fill the row up to cellSize.x. With fitRows the cells' height gives a little (at most a
// fifth) so the view at rest holds whole rows: no card is cut at the view's lower edge.
//
// Sizes are in canvas units, except minCellDp: cells never shrink below that many dp of the
// real screen (Engine::dpToPixels), whatever the canvas scale.
#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/Component.h"

namespace qb {

class GameObject;

class ScrollGrid : public Component {
public:
    glm::vec2 cellSize{450, 300};  // a cell at its full size; narrower viewports shrink it
    glm::vec2 spacing{20, 20};
    glm::vec2 padding{30, 20};     // left and right, top and bottom
    float minCellWidth = 0.0f;     // 0: cells keep cellSize.x and the row is centred
    int minColumns = 1;
    bool fitRows = false;
    float minCellDp = 48.0f;
    /// How far a press must travel before it scrolls instead of clicking.
    float dragThreshold = 24.0f;
    float wheelStep = 160.0f;      // per notch

    void Start() override;
    void Update() override;

    float scroll() const { return scroll_; }
    float maxScroll() const { return maxScroll_; }
    int columns() const { return columns_; }
    /// The cells' size in canvas units, as last laid out.
    glm::vec2 cell() const { return cell_; }
    bool dragging() const { return dragging_; }
    /// Scrolls to an offset (clamped) and lays the cells out again.
    void setScroll(float offset);
    /// Lays the children out for the viewport's current size and the scroll offset.
    void layout();
    /// Scrolls every grid that holds `o` so that `o` lies inside its view (as far as it fits).
    static void bringIntoView(GameObject& o);

private:
    void endDrag();

    float scroll_ = 0.0f;
    float maxScroll_ = 0.0f;
    int columns_ = 1;
    glm::vec2 cell_{0};
    bool pressInside_ = false;
    bool dragging_ = false;
    float pressY_ = 0.0f;       // screen pixels
    float pressScroll_ = 0.0f;
    /// Buttons held back from clicking while a drag lasts, with what they were before.
    std::vector<std::pair<Ref<Component>, bool>> heldBack_;
};

}  // namespace qb
