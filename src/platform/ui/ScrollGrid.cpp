/*
 * Arranges an object's active children as a grid of cells and moves them by one vertical offset.
 * Input is measured in screen pixels, while the offset and the cells are in canvas units, so the
 * canvas scale is divided out on the way in. Update turns a press, a drag or the wheel into a new
 * offset and then calls layout, which clamps it and writes each cell's rectangle. The clamp lives
 * in layout alone, so code that changes the offset must run it afterwards. While a drag lasts, the
 * buttons below the grid are disabled, and endDrag gives them back their earlier state.
 */
#include "platform/ui/ScrollGrid.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "platform/scene/SceneHost.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

// Pixels per canvas unit, from the nearest canvas at or above the object; 1 when there is none.
float canvasScale(const GameObject& o, glm::vec2 screen) {
    for (const GameObject* g = &o; g; g = g->parent())
        if (auto* c = g->getComponent<Canvas>()) return c->scaleFor(screen);
    return 1.0f;
}

void forEachButton(GameObject& o, const std::function<void(Button&)>& fn) {
    if (auto* b = o.getComponent<Button>()) fn(*b);
    for (auto& c : o.children()) forEachButton(*c, fn);
}

}  // namespace

void ScrollGrid::Start() { layout(); }

// Any offset may be passed, since layout brings it into range.
void ScrollGrid::setScroll(float offset) {
    scroll_ = offset;
    layout();
}

void ScrollGrid::layout() {
    SceneHost* e = SceneHost::current();
    if (!e) return;
    const glm::vec2 screen = e->screenSize();
    const float scale = canvasScale(gameObject(), screen);
    const ScreenRect view = Ui::screenRect(gameObject(), screen);
    const glm::vec2 viewSize = (view.max - view.min) / scale;

    // From dp to screen pixels, then to canvas units, so the limit holds at any canvas scale.
    const float minCell = e->dpToPixels(minCellDp) / scale;
    const float avail = std::max(viewSize.x - 2 * padding.x, 0.0f);
    // The finger-sized minimum is applied last and wins, even where the cell is then wider than
    // the room there is.
    float w = std::max(std::min(cellSize.x, avail), minCell);
    if (minCellWidth > 0.0f) {
        // As many columns as keep minCellWidth, at least minColumns where a finger-sized cell
        // still fits that many; the cells then share the row, up to their full size.
        const auto across = [&](float cw) { return static_cast<int>(std::floor((avail + spacing.x) / (cw + spacing.x))); };
        // n cells need only n - 1 gaps, so `across` adds one gap to the room: 900 wide with cells
        // of 200 and gaps of 20 gives 920 / 220, so 4 columns.
        columns_ = std::max({1, across(minCellWidth), std::min(minColumns, across(minCell))});
        // In that example the four cells share 900 - 60 = 840, 210 each, unless cellSize.x is
        // less.
        w = std::max(std::min(cellSize.x, (avail - (columns_ - 1) * spacing.x) / columns_), minCell);
    } else {
        columns_ = std::max(1, static_cast<int>(std::floor((avail + spacing.x) / (w + spacing.x))));
    }
    // Keeps cellSize's proportions at the width found, but not below the minimum.
    float h = std::max(cellSize.y * w / std::max(cellSize.x, 1.0f), minCell);

    std::vector<GameObject*> cells;
    // Inactive children take no place, so the later cells close up.
    for (auto& c : gameObject().children())
        if (c->activeSelf() && c->getComponent<UiRect>()) cells.push_back(c.get());
    // Rounds up: 7 cells in 3 columns make (7 + 2) / 3 = 3 rows.
    const int rows = (static_cast<int>(cells.size()) + columns_ - 1) / columns_;
    if (fitRows && rows > 0) {
        // The nearest whole number of rows the view holds at rest, if the cells need give by
        // at most a fifth of their height for it.
        const float room = viewSize.y - 2 * padding.y + spacing.y;
        const float fits = room / (h + spacing.y);
        // The nearest count goes first, then its neighbours. With room 1000, h 300 and gaps of 20,
        // 3.125 rows fit; k = 3 gives 1000 / 3 - 20, about 313, which is within a fifth and is
        // taken. If none passes, `h` stays as it was.
        for (float k : {std::round(fits), std::floor(fits), std::ceil(fits)}) {
            if (k < 1.0f) continue;
            const float fitted = room / k - spacing.y;
            if (fitted >= std::max(h * 0.8f, minCell) && fitted <= h * 1.2f) {
                h = fitted;
                break;
            }
        }
    }
    cell_ = {w, h};
    const float contentH = 2 * padding.y + rows * h + std::max(rows - 1, 0) * spacing.y;
    maxScroll_ = std::max(contentH - viewSize.y, 0.0f);
    // Done once the content's height is known, so a list that got shorter or a view that grew
    // pulls the offset back.
    scroll_ = std::clamp(scroll_, 0.0f, maxScroll_);

    const float rowW = columns_ * w + (columns_ - 1) * spacing.x;
    const float left = (viewSize.x - rowW) * 0.5f;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int col = static_cast<int>(i) % columns_, row = static_cast<int>(i) / columns_;
        UiRect& r = *cells[i]->getComponent<UiRect>();
        const glm::vec2 pos{left + col * (w + spacing.x), padding.y + row * (h + spacing.y) - scroll_};
        // Drawn fields: only a real change asks for a redraw.
        r.anchorMin = glm::vec2(0);
        // With anchors and pivot at zero, `position` is the cell's top left corner, measured from
        // the viewport's.
        r.anchorMax = glm::vec2(0);
        r.pivot = glm::vec2(0);
        r.position = pos;
        r.size = glm::vec2(w, h);
    }
}

// Works from the innermost grid outwards. Each one moves `o` before the next measures it.
void ScrollGrid::bringIntoView(GameObject& o) {
    SceneHost* e = SceneHost::current();
    if (!e) return;
    const glm::vec2 screen = e->screenSize();
    for (GameObject* g = o.parent(); g; g = g->parent()) {
        auto* grid = g->getComponent<ScrollGrid>();
        if (!grid || !grid->enabled()) continue;
        // Puts the cells where the current offset says before they are measured.
        grid->layout();
        const float scale = canvasScale(*g, screen);
        const ScreenRect view = Ui::screenRect(*g, screen), r = Ui::screenRect(o, screen);
        float by = 0.0f;  // screen pixels
        if (r.max.y > view.max.y) by = r.max.y - view.max.y;
        // Checked second, so the top edge wins when `o` is taller than the view. In a view from
        // 100 to 500, an object from 450 to 900 first asks for 400, which would put its top at 50,
        // so it gets 350 instead.
        if (r.min.y - by < view.min.y) by = r.min.y - view.min.y;
        if (by != 0.0f) grid->setScroll(grid->scroll_ + by / scale);
    }
}

void ScrollGrid::endDrag() {
    // A button destroyed during the drag yields null and is skipped.
    for (auto& [ref, was] : heldBack_)
        if (auto* b = static_cast<Button*>(ref.get())) b->interactable = was;
    heldBack_.clear();
    dragging_ = false;
    pressInside_ = false;
}

void ScrollGrid::Update() {
    SceneHost* e = SceneHost::current();
    if (!e) return;
    const InputSnapshot& in = e->input();
    const glm::vec2 screen = e->screenSize();
    const float scale = canvasScale(gameObject(), screen);
    const ScreenRect view = Ui::screenRect(gameObject(), screen);
    // Over the view and not under something drawn above it (an open panel).
    bool over = view.contains(in.pointerPosition);
    // Climbs from the topmost object under the pointer. Meeting the grid means the pointer is on
    // its content; reaching a root first means something else covers it. With nothing picked,
    // `over` stays true.
    if (over)
        for (GameObject* top = Ui::pick(in.pointerPosition, screen); top; top = top->parent()) {
            if (top == &gameObject()) break;
            if (!top->parent()) over = false;
        }

    if (in.pointerDown && over) {
        pressInside_ = true;
        pressY_ = in.pointerPosition.y;
        pressScroll_ = scroll_;
    }
    // `over` is not asked again, so a drag goes on when the pointer leaves the view.
    if (pressInside_ && in.pointerHeld) {
        const float moved = (in.pointerPosition.y - pressY_) / scale;
        if (!dragging_ && std::abs(moved) >= dragThreshold) {
            // From here the press scrolls: the card it began on must not take the release
            // as a click (the engine dispatches the release before this step runs).
            dragging_ = true;
            forEachButton(gameObject(), [this](Button& b) {
                heldBack_.emplace_back(b.ref<Component>(), b.interactable);
                b.interactable = false;
            });
        }
        // Measured from where the press began, so rounding does not add up. From offset 100,
        // moving up by 60 gives 160.
        if (dragging_) scroll_ = pressScroll_ - moved;
    } else if (pressInside_ || dragging_) {
        endDrag();
    }
    // The wheel is ignored during a drag, whose next step would overwrite the change.
    if (in.wheel != 0.0f && over && !dragging_) scroll_ -= in.wheel * wheelStep;
    layout();  // also follows a window that changed size
}

QB_REGISTER(ScrollGrid) {
    t.engine()
        .field("cellSize", &ScrollGrid::cellSize, optional().above(0, "must be greater than 0 both ways"))
        .field("spacing", &ScrollGrid::spacing)
        .field("padding", &ScrollGrid::padding)
        .field("minCellDp", &ScrollGrid::minCellDp, optional().notBelow(48, "cells of less than 48 dp are too small for a finger"))
        .field("minCellWidth", &ScrollGrid::minCellWidth, optional().notBelow(0, "must not be negative"))
        .field("minColumns", &ScrollGrid::minColumns, optional().notBelow(1, "must be at least 1"))
        .field("fitRows", &ScrollGrid::fitRows)
        .field("dragThreshold", &ScrollGrid::dragThreshold)
        .field("wheelStep", &ScrollGrid::wheelStep, optional().above(0, "must be greater than 0"));
    // These rules need more than one value or the object itself, so they can't be limits on a
    // single field.
    t.contract([](ScrollGrid& g, Contract& k) {
        k.require(g.gameObject().getComponent<UiRect>() != nullptr, "(viewport)", "the grid's object needs a UiRect: its rectangle is the viewport");
        k.require(g.minCellWidth <= g.cellSize.x, "minCellWidth", "must not be more than cellSize's width");
    });
}

}  // namespace qb
