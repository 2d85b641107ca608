/*
 * Keeps a scene's root objects and translates between objects and slash-separated paths. A lookup
 * matches the first segment among the roots and hands the rest to that root's Transform, which
 * uses the same findAmong for the later segments. pathOf goes the other way, climbing from an
 * object to its root. Adding or removing a root also bumps the scene structure.
 */
#include "quibbet/Scene.h"

#include <algorithm>
#include <cstdlib>

namespace qb {

Scene::~Scene() {
    // An object still held elsewhere would otherwise keep a pointer to a scene that is gone.
    for (auto& r : roots_) r->setSceneRecursive(nullptr);
}

void Scene::addRoot(const ObjectPtr& o) {
    ObjectPtr keep = o->detach();
    roots_.push_back(keep);
    keep->setSceneRecursive(this);
    // Without a parent the local values place the object directly in the world, so a matrix cached
    // under the old parent must be rebuilt.
    keep->transform().markDirty();
    bumpSceneStructure();
}

void Scene::removeRoot(GameObject* o) {
    roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [o](const ObjectPtr& p) { return p.get() == o; }),
                 roots_.end());
    bumpSceneStructure();
}

PathSegment parsePathSegment(const std::string& seg) {
    PathSegment out;
    out.name = seg;
    if (seg.size() >= 3 && seg.back() == ']') {
        const std::size_t open = seg.rfind('[');
        if (open != std::string::npos && open + 1 < seg.size() - 1) {
            // "Coin[2]" has size 7 and its bracket at 4, so one character is cut from position 5,
            // giving name "Coin" and index 2. "Coin[]" fails the test above and stays a literal
            // name.
            const std::string digits = seg.substr(open + 1, seg.size() - open - 2);
            if (digits.find_first_not_of("0123456789") == std::string::npos) {
                out.name = seg.substr(0, open);
                out.index = std::atoi(digits.c_str());
                out.indexed = true;
            }
        }
    }
    return out;
}

GameObject* findAmong(const std::vector<ObjectPtr>& siblings, const std::string& segment) {
    // A name that itself ends in "[n]" still matches literally first.
    for (auto& s : siblings)
        if (s->name() == segment && !s->isDestroyed()) return s.get();
    const PathSegment p = parsePathSegment(segment);
    if (!p.indexed) return nullptr;
    int n = 0;
    // The index counts from 0 over living siblings of that name; a destroyed one does not use up a
    // number.
    for (auto& s : siblings) {
        if (s->isDestroyed() || s->name() != p.name) continue;
        if (n++ == p.index) return s.get();
    }
    return nullptr;
}

GameObject* Scene::find(const std::string& path) const {
    const std::size_t slash = path.find('/');
    GameObject* root = findAmong(roots_, path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    Transform* t = root->transform().find(path.substr(slash + 1));
    return t ? &t->gameObject() : nullptr;
}

namespace {
std::string segmentOf(const GameObject& o, const std::vector<ObjectPtr>& siblings) {
    int same = 0, index = 0;
    for (auto& s : siblings) {
        if (s->name() != o.name()) continue;
        if (s.get() == &o) index = same;
        ++same;
    }
    // Of three siblings named "Coin" the second becomes "Coin[1]", while a lone one keeps its
    // plain name.
    return same > 1 ? o.name() + "[" + std::to_string(index) + "]" : o.name();
}
}  // namespace

std::string pathOf(const GameObject& o) {
    std::string path;
    for (const GameObject* cur = &o; cur; cur = cur->parent()) {
        const GameObject* par = cur->parent();
        static const std::vector<ObjectPtr> none;
        const auto& sib = par ? par->children() : (cur->scene() ? cur->scene()->roots() : none);
        const std::string seg = segmentOf(*cur, sib);
        path = path.empty() ? seg : seg + "/" + path;
    }
    return path;
}

}  // namespace qb
