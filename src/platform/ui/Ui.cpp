#include "quibbet/Ui.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "platform/scene/SceneHost.h"
#include "platform/services/RecordingAds.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"
#include "quibbet/Registry.h"
#include "platform/ui/ScrollGrid.h"

namespace qb {

float Canvas::scaleFor(glm::vec2 screen) const {
    // Geometric mean of the two ratios ("match width and height halfway").
    const float sx = screen.x / referenceResolution.get().x;
    // A 2160x1920 screen on the default reference has ratios 2 and 1 and scales by about 1.41.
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
template <class R>
ScreenRect placeIn(const ScreenRect& parent, const R& r) {
    const glm::vec2 psize = parent.max - parent.min;
    const glm::vec2 amin = parent.min + r.anchorMin.get() * psize;
    const glm::vec2 amax = parent.min + r.anchorMax.get() * psize;
    const glm::vec2 size = (amax - amin) + r.size.get();
    const glm::vec2 pivotPoint = amin + (amax - amin) * r.pivot.get() + r.position.get();
    ScreenRect out;
    out.min = pivotPoint - size * r.pivot.get();
    out.max = out.min + size;
    return out;
}

// Rectangle in canvas units, inside the canvas's own rectangle `root`.
ScreenRect canvasRect(const GameObject& o, const ScreenRect& root, bool landscape) {
    if (o.getComponent<Canvas>() || !o.parent()) return root;
    const ScreenRect parent = canvasRect(*o.parent(), root, landscape);
    const UiRect* r = o.getComponent<UiRect>();
    if (!r) return parent;
    if (landscape)
        if (const auto* l = o.getComponent<LandscapeRect>(); l && l->enabled()) return placeIn(parent, *l);
    return placeIn(parent, *r);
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

namespace {
const Canvas* screenRectFromTree(const GameObject& o, glm::vec2 screen, ScreenRect& out);
}  // namespace

ScreenRect screenRect(const GameObject& o, glm::vec2 screen, const Canvas*& canvas) {
    ScreenRect kept;
    if ((canvas = screenRectFromTree(o, screen, kept))) return kept;
    Canvas* c = canvasOf(o);
    canvas = c;
    if (!c) return {};
    const float s = c->scaleFor(screen);
    const ScreenRect r = canvasRect(o, rootRect(*c, screen, s), screen.x > screen.y);
    return {r.min * s, r.max * s};
}

ScreenRect screenRect(const GameObject& o, glm::vec2 screen) {
    const Canvas* c = nullptr;
    return screenRect(o, screen, c);
}

bool columnRect(const Canvas& c, glm::vec2 screen, ScreenRect& out) {
    const float s = c.scaleFor(screen);
    const ScreenRect root = rootRect(c, screen, s);
    // Only the column branch of rootRect moves the left edge off 0.
    if (root.min.x <= 0.0f) return false;
    // The whole height: the banner's strip is kept clear on its own.
    out = {{root.min.x * s, 0.0f}, {screen.x, screen.y}};
    return true;
}

ScreenRect hitRect(const GameObject& o, glm::vec2 screen) {
    ScreenRect r = screenRect(o, screen);
    const auto* b = o.getComponent<Button>();
    // Padding counts only for a button on this very object; a label inside a button keeps its
    // plain rectangle.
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

namespace {
// An outermost canvas's subtree, flattened in drawing order with each object's parts. Kept while
// the tree and the components stand; which objects are shown is read again on each layout.
struct TreeNode {
    GameObject* object;
    Placed parts;
    std::size_t end;  // one past the last node of its subtree
    int parent;       // index in the tree, -1 for the canvas
};
struct Tree {
    const Canvas* canvas;
    std::vector<TreeNode> nodes;
};

void flatten(GameObject& o, int parent, std::vector<TreeNode>& out) {
    if (o.isDestroyed()) return;
    const std::size_t at = out.size();
    Placed p;
    p.object = &o;
    p.canvas = o.getComponent<Canvas>();
    p.image = o.getComponent<Image>();
    p.text = o.getComponent<Text>();
    p.outline = o.getComponent<Outline>();
    p.button = o.getComponent<Button>();
    out.push_back({&o, p, 0, parent});
    for (auto& k : o.children()) flatten(*k, static_cast<int>(at), out);
    out[at].end = out.size();
}

struct Cache {
    const SceneHost* engine = nullptr;
    std::uint64_t structure = 0;
    std::vector<Tree> trees;            // in the order of the live components
    std::vector<const UiRect*> rects;   // per node of every tree, in turn
    std::vector<const LandscapeRect*> landscape;  // beside each rect, where there is one
    std::vector<const ScrollGrid*> grids;
    std::vector<std::size_t> firstNode;  // per tree, its first index in rects and grids
    // The layout for the drawn revision and screen below.
    std::uint64_t drawn = 0;
    glm::vec2 screen{-1};
    bool banner = false;
    ScreenRect bannerRect;
    std::vector<Placed> placed;
    std::uint64_t stamp = 0;  // counts layouts, for what is worked out from one
    // Each object of the trees: its tree and node, made when first asked for.
    std::unordered_map<const GameObject*, std::pair<std::size_t, std::size_t>> where;
    bool whereMade = false;
};

Cache& cache() {
    static Cache c;
    return c;
}

void rebuildTrees(Cache& c, SceneHost& e) {
    c.where.clear();
    c.whereMade = false;
    c.trees.clear();
    c.rects.clear();
    c.landscape.clear();
    c.grids.clear();
    c.firstNode.clear();
    for (auto& comp : e.liveComponents()) {
        auto* cv = dynamic_cast<Canvas*>(comp.get());
        // Nested canvases are drawn as part of their outer canvas.
        if (!cv || (cv->gameObject().parent() && canvasOf(*cv->gameObject().parent()))) continue;
        Tree t{cv, {}};
        flatten(cv->gameObject(), -1, t.nodes);
        c.firstNode.push_back(c.rects.size());
        for (const TreeNode& n : t.nodes) {
            c.rects.push_back(n.object->getComponent<UiRect>());
            c.landscape.push_back(n.object->getComponent<LandscapeRect>());
            c.grids.push_back(n.object->getComponent<ScrollGrid>());
        }
        c.trees.push_back(std::move(t));
    }
}

// Lays the shown objects of every active canvas out top-down, each from its parent's rectangle,
// as screenRect and clipRect do from the bottom up, to the same figures.
void relayout(Cache& c, glm::vec2 screen) {
    c.placed.clear();
    ++c.stamp;
    std::vector<std::size_t> canvases;
    for (std::size_t i = 0; i < c.trees.size(); ++i)
        if (c.trees[i].canvas->isActiveAndEnabled()) canvases.push_back(i);
    std::stable_sort(canvases.begin(), canvases.end(), [&](std::size_t a, std::size_t b) {
        return c.trees[a].canvas->sortingOrder < c.trees[b].canvas->sortingOrder;
    });
    std::vector<ScreenRect> units;  // per node: its rectangle in its canvas's units
    std::vector<int> at;            // per node: its index in placed
    for (std::size_t ti : canvases) {
        const Tree& t = c.trees[ti];
        const std::size_t base = c.firstNode[ti];
        units.assign(t.nodes.size(), ScreenRect{});
        at.assign(t.nodes.size(), -1);
        for (std::size_t i = 0; i < t.nodes.size();) {
            const TreeNode& n = t.nodes[i];
            if (!n.object->activeSelf() || n.object->isDestroyed()) {
                i = n.end;
                continue;
            }
            Placed p = n.parts;
            p.parent = n.parent < 0 ? -1 : at[static_cast<std::size_t>(n.parent)];
            const Placed* up = n.parent < 0 ? nullptr : &c.placed[static_cast<std::size_t>(p.parent)];
            if (p.canvas) {
                p.scale = p.canvas->scaleFor(screen);
                units[i] = rootRect(*p.canvas, screen, p.scale);
            } else {
                p.scale = up->scale;
                const ScreenRect parent = units[static_cast<std::size_t>(n.parent)];
                units[i] = parent;
                if (const UiRect* r = c.rects[base + i]) {
                    const LandscapeRect* l = c.landscape[base + i];
                    units[i] = l && l->enabled() && screen.x > screen.y ? placeIn(parent, *l) : placeIn(parent, *r);
                }
            }
            p.rect = {units[i].min * p.scale, units[i].max * p.scale};
            if (!up) {
                p.clipped = clipRect(*n.object, screen, p.clip);
            } else {
                p.clipped = up->clipped;
                p.clip = up->clip;
                if (const ScrollGrid* g = c.grids[base + static_cast<std::size_t>(n.parent)]; g && g->enabled()) {
                    p.clip = p.clipped ? ScreenRect{glm::max(p.clip.min, up->rect.min), glm::min(p.clip.max, up->rect.max)}
                                       : up->rect;
                    p.clipped = true;
                }
            }
            at[i] = static_cast<int>(c.placed.size());
            c.placed.push_back(p);
            ++i;
        }
    }
}
}  // namespace

namespace {
// The trees as the scene stands now; false without a running engine.
bool freshTrees(Cache& c) {
    SceneHost* e = SceneHost::current();
    if (!e) return false;
    if (c.engine != e || c.structure != sceneStructureVersion()) {
        rebuildTrees(c, *e);
        c.engine = e;
        c.structure = sceneStructureVersion();
        c.drawn = 0;
    }
    return true;
}

// screenRect() of an object in the trees, from the components kept there: the same steps from
// its canvas down, without looking each one up again. Returns its canvas; nullptr (and `out`
// untouched) when the trees do not hold it.
const Canvas* screenRectFromTree(const GameObject& o, glm::vec2 screen, ScreenRect& out) {
    Cache& c = cache();
    if (!freshTrees(c)) return nullptr;
    if (!c.whereMade) {
        for (std::size_t t = 0; t < c.trees.size(); ++t)
            for (std::size_t i = 0; i < c.trees[t].nodes.size(); ++i) c.where.emplace(c.trees[t].nodes[i].object, std::pair{t, i});
        c.whereMade = true;
    }
    const auto it = c.where.find(&o);
    if (it == c.where.end()) return nullptr;
    const Tree& t = c.trees[it->second.first];
    const std::size_t base = c.firstNode[it->second.first];
    // Up to the nearest canvas (the tree's root carries one), then down again.
    std::size_t chain[64];
    std::size_t n = 0;
    for (std::size_t i = it->second.second;; i = static_cast<std::size_t>(t.nodes[i].parent)) {
        if (n == 64) return nullptr;  // deeper than any layout: the plain way
        chain[n++] = i;
        if (t.nodes[i].parts.canvas) break;
        if (t.nodes[i].parent < 0) return nullptr;
    }
    const Canvas& cv = *t.nodes[chain[n - 1]].parts.canvas;
    const float s = cv.scaleFor(screen);
    const bool landscape = screen.x > screen.y;
    ScreenRect r = rootRect(cv, screen, s);
    for (std::size_t k = n - 1; k-- > 0;) {
        const std::size_t i = chain[k];
        if (const UiRect* rect = c.rects[base + i]) {
            const LandscapeRect* l = c.landscape[base + i];
            r = landscape && l && l->enabled() ? placeIn(r, *l) : placeIn(r, *rect);
        }
    }
    out = {r.min * s, r.max * s};
    return &cv;
}
}  // namespace

const std::vector<Placed>& layout(glm::vec2 screen) {
    Cache& c = cache();
    if (!freshTrees(c)) {
        c.placed.clear();
        c.engine = nullptr;
        return c.placed;
    }
    // The banner comes and goes with the ads' state; what else lays the UI out is drawn state.
    ScreenRect banner;
    const bool hasBanner = bannerStrip(screen, banner);
    const bool bannerSame = hasBanner == c.banner && (!hasBanner || (banner.min == c.bannerRect.min && banner.max == c.bannerRect.max));
    if (c.drawn != drawnRevision() || c.screen != screen || !bannerSame) {
        relayout(c, screen);
        c.drawn = drawnRevision();
        c.screen = screen;
        c.banner = hasBanner;
        c.bannerRect = banner;
    }
    return c.placed;
}

std::vector<GameObject*> drawOrder() {
    std::vector<GameObject*> out;
    SceneHost* e = SceneHost::current();
    if (!e) return out;
    for (const Placed& p : layout(e->screenSize())) out.push_back(p.object);
    return out;
}

bool clipRect(const GameObject& o, glm::vec2 screen, ScreenRect& out) {
    bool clipped = false;
    // Starts at the parent, so a grid's own background is not cut by its own viewport. Nested
    // views intersect; where they don't overlap, min passes max and contains() is false for every
    // point.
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

namespace {
bool targetOf(const Placed& p) {
    return (p.image && p.image->enabled() && p.image->raycastTarget) || (p.text && p.text->enabled() && p.text->raycastTarget);
}

// The last pick, kept for the other picks of a frame at the same point.
struct LastPick {
    std::uint64_t stamp = 0;
    glm::vec2 point{0}, screen{0};
    int index = -1;
};

int pickIndex(glm::vec2 point, glm::vec2 screen) {
    static LastPick last;
    const std::vector<Placed>& order = layout(screen);
    const std::uint64_t stamp = cache().stamp;
    if (last.stamp == stamp && last.point == point && last.screen == screen) return last.index;
    int found = -1;
    for (int i = static_cast<int>(order.size()) - 1; i >= 0; --i) {
        const Placed& p = order[static_cast<std::size_t>(i)];
        if (!targetOf(p)) continue;
        ScreenRect r = p.rect;
        if (p.button && p.button->hitPadding != glm::vec2(0)) {
            const glm::vec2 pad = p.button->hitPadding * p.scale;
            r = {r.min - pad, r.max + pad};
        }
        if (!r.contains(point)) continue;
        if (p.clipped && !p.clip.contains(point)) continue;  // scrolled out of its view
        found = i;
        break;
    }
    last = {stamp, point, screen, found};
    return found;
}
}  // namespace

GameObject* pick(glm::vec2 point, glm::vec2 screen) {
    const int i = pickIndex(point, screen);
    return i < 0 ? nullptr : layout(screen)[static_cast<std::size_t>(i)].object;
}

const Button* heldButton(const GameObject& o) {
    for (const GameObject* g = &o; g; g = g->parent()) {
        // The nearest button decides, pressed or not, so an outer button's press does not show on
        // an inner button.
        if (const auto* b = g->getComponent<Button>()) return b->pressed ? b : nullptr;
        if (g->getComponent<Canvas>()) break;
    }
    return nullptr;
}

Button* pickButton(glm::vec2 point, glm::vec2 screen) {
    int i = pickIndex(point, screen);
    if (i < 0) return nullptr;
    const std::vector<Placed>& order = layout(screen);
    GameObject* above = nullptr;  // past the outermost canvas
    for (; i >= 0; i = order[static_cast<std::size_t>(i)].parent) {
        const Placed& p = order[static_cast<std::size_t>(i)];
        if (auto* b = const_cast<Button*>(p.button); b && b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
        above = p.object->parent();
    }
    for (GameObject* g = above; g; g = g->parent())
        if (auto* b = g->getComponent<Button>(); b && b->isActiveAndEnabled()) return b->interactable ? b : nullptr;
    return nullptr;
}

}  // namespace Ui
}  // namespace qb
