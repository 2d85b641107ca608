#include "quibbet/Ui.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/SceneHost.h"
#include "platform/services/RecordingAds.h"
#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"
#include "platform/ui/ScrollGrid.h"

namespace qb {

float Canvas::scaleFor(glm::vec2 screen) const {
    // Geometric mean of the two ratios ("match width and height halfway").
    const float sx = screen.x / referenceResolution.get().x;
    const float sy = screen.y / referenceResolution.get().y;
    return std::sqrt(sx * sy);
}

void Button::click() {
    SceneHost* e = SceneHost::current();
    if (!e || !interactable) return;
    const auto calls = onClick;  // a call may load a scene or rewire the button
    for (const Call& c : calls) {
        if (c.op) {
            if (Component* comp = c.handle.get()) Registry::instance().call(*comp, *c.op, c.arg);
            else log("Button '" + gameObject().name() + "': no object at '" + c.target + "'");
            continue;
        }
        GameObject* target = e->findPath(c.target);
        if (!target) {
            log("Button '" + gameObject().name() + "': no object at '" + c.target + "'");
            continue;
        }
        Component* comp = target->getComponentByType(c.component);
        if (!comp) {
            log("Button '" + gameObject().name() + "': '" + c.target + "' has no " + c.component);
            continue;
        }
        const OpArg arg = c.argument.empty() ? OpArg{} : OpArg::parse(c.argument);
        if (!Registry::instance().call(*comp, c.operation, arg))
            log("Button '" + gameObject().name() + "': " + c.component + " has no operation " + c.operation);
    }
}

namespace Ui {

Canvas* canvasOf(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent())
        if (auto* c = g->getComponent<Canvas>()) return c;
    return nullptr;
}

namespace {
// Rectangle in canvas units, inside the canvas's own rectangle `root`.
ScreenRect canvasRect(const GameObject& o, const ScreenRect& root) {
    if (o.getComponent<Canvas>() || !o.parent()) return root;
    const ScreenRect parent = canvasRect(*o.parent(), root);
    const UiRect* r = o.getComponent<UiRect>();
    if (!r) return parent;
    const glm::vec2 psize = parent.max - parent.min;
    const glm::vec2 amin = parent.min + r->anchorMin * psize;
    const glm::vec2 amax = parent.min + r->anchorMax * psize;
    const glm::vec2 size = (amax - amin) + r->size;
    const glm::vec2 pivotPoint = amin + (amax - amin) * r->pivot + r->position;
    ScreenRect out;
    out.min = pivotPoint - size * r->pivot;
    out.max = out.min + size;
    return out;
}

bool isTarget(const GameObject& o) {
    if (auto* i = o.getComponent<Image>(); i && i->enabled() && i->raycastTarget) return true;
    if (auto* t = o.getComponent<Text>(); t && t->enabled() && t->raycastTarget) return true;
    return false;
}

void collect(GameObject& o, std::vector<GameObject*>& out) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    out.push_back(&o);
    for (auto& k : o.children()) collect(*k, out);
}
}  // namespace

namespace {
// The canvas's own rectangle in canvas units: the screen inside its safe area, less the banner's
// strip for a canvas clear of it, narrowed to the column on a landscape screen with room for one.
ScreenRect rootRect(const Canvas& c, glm::vec2 screen, float s) {
    ScreenRect root{{0, 0}, screen / s};
    if (const SceneHost* e = SceneHost::current()) {
        const glm::vec4 inset = e->safeInsets();
        root.min += glm::vec2(inset.x, inset.y) / s;
        root.max -= glm::vec2(inset.z, inset.w) / s;
    }
    ScreenRect banner;
    if (c.clearOfBanner && bannerStrip(screen, banner)) {
        if (banner.min.y <= 0.0f) root.min.y = std::max(root.min.y, banner.max.y / s);
        else root.max.y = std::min(root.max.y, banner.min.y / s);
    }
    // Only where the board keeps at least half a column of its own; a screen barely wider than
    // tall lays out as portrait.
    const float column = c.landscapeColumn;
    if (column > 0 && screen.x > screen.y && root.max.x - root.min.x >= 1.5f * column)
        root.min.x = root.max.x - column;
    return root;
}
}  // namespace

ScreenRect screenRect(const GameObject& o, glm::vec2 screen) {
    Canvas* c = canvasOf(o);
    if (!c) return {};
    const float s = c->scaleFor(screen);
    const ScreenRect r = canvasRect(o, rootRect(*c, screen, s));
    return {r.min * s, r.max * s};
}

bool columnRect(const Canvas& c, glm::vec2 screen, ScreenRect& out) {
    const float s = c.scaleFor(screen);
    const ScreenRect root = rootRect(c, screen, s);
    if (root.min.x <= 0.0f) return false;
    // The whole height: the banner's strip is kept clear on its own.
    out = {{root.min.x * s, 0.0f}, {screen.x, screen.y}};
    return true;
}

ScreenRect hitRect(const GameObject& o, glm::vec2 screen) {
    ScreenRect r = screenRect(o, screen);
    const auto* b = o.getComponent<Button>();
    if (!b || b->hitPadding == glm::vec2(0)) return r;
    const Canvas* c = canvasOf(o);
    const glm::vec2 pad = b->hitPadding * (c ? c->scaleFor(screen) : 1.0f);
    return {r.min - pad, r.max + pad};
}

bool bannerStrip(glm::vec2 screen, ScreenRect& out) {
    SceneHost* e = SceneHost::current();
    const RecordingAds* ads = e ? e->recordingAds() : nullptr;
    if (!ads || !ads->bannerOnScreen()) return false;
    // The banner is laid out on a 1080x1920 reference canvas, scaled as every canvas is.
    const float h = kBannerCanvasHeight * std::sqrt(screen.x / 1080.0f * screen.y / 1920.0f);
    if (ads->bannerPosition() == BannerPosition::Top) out = {{0, 0}, {screen.x, h}};
    else out = {{0, screen.y - h}, {screen.x, screen.y}};
    return true;
}

std::vector<GameObject*> drawOrder() {
    std::vector<GameObject*> out;
    SceneHost* e = SceneHost::current();
    if (!e) return out;
    std::vector<Canvas*> canvases;
    for (auto& c : e->liveComponents())
        if (auto* cv = dynamic_cast<Canvas*>(c.get()); cv && cv->isActiveAndEnabled()) canvases.push_back(cv);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    for (Canvas* c : canvases) {
        // Nested canvases are drawn as part of their outer canvas.
        if (c->gameObject().parent() && canvasOf(*c->gameObject().parent())) continue;
        collect(c->gameObject(), out);
    }
    return out;
}

bool clipRect(const GameObject& o, glm::vec2 screen, ScreenRect& out) {
    bool clipped = false;
    for (const GameObject* g = o.parent(); g; g = g->parent()) {
        auto* grid = g->getComponent<ScrollGrid>();
        if (!grid || !grid->enabled()) continue;
        const ScreenRect r = screenRect(*g, screen);
        if (!clipped) out = r;
        else out = {glm::max(out.min, r.min), glm::min(out.max, r.max)};
        clipped = true;
    }
    return clipped;
}

GameObject* pick(glm::vec2 point, glm::vec2 screen) {
    const auto order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!isTarget(**it) || !hitRect(**it, screen).contains(point)) continue;
        ScreenRect clip;
        if (clipRect(**it, screen, clip) && !clip.contains(point)) continue;  // scrolled out of its view
        return *it;
    }
    return nullptr;
}

const Button* heldButton(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent()) {
        if (const auto* b = g->getComponent<Button>()) return b->pressed ? b : nullptr;
        if (g->getComponent<Canvas>()) break;
    }
    return nullptr;
}

Button* pickButton(glm::vec2 point, glm::vec2 screen) {
    for (GameObject* g = pick(point, screen); g; g = g->parent())
        if (auto* b = g->getComponent<Button>(); b && b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
    return nullptr;
}

}  // namespace Ui
}  // namespace qb
