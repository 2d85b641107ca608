// A loaded scene: its root objects, name and build index.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "quibbet/GameObject.h"

namespace qb {

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    const std::vector<ObjectPtr>& roots() const { return roots_; }
    void addRoot(const ObjectPtr& o);
    void removeRoot(GameObject* o);

    /// Object by "A/B/C" from the roots; "[n]" picks the n-th sibling of a shared name.
    GameObject* find(const std::string& path) const;

    /// Calls `fn` on every object of the scene, root by root, each parent before its children.
    template <class F>
    void forEachObject(F&& fn) const {
        for (auto& r : roots_) r->forEachInTree(fn);
    }

    /// Whether the engine is driving this scene (as opposed to one still being built).
    bool live() const { return live_; }

private:
    friend class Engine;
    void setLive(bool on) { live_ = on; }
    std::string name_;
    int buildIndex_;
    std::vector<ObjectPtr> roots_;
    bool live_ = false;
};

/// Splits "name[3]" into ("name", 3); no suffix gives index 0 and exact=false.
struct PathSegment {
    std::string name;
    int index = 0;
    bool indexed = false;
};
PathSegment parsePathSegment(const std::string& seg);
/// Finds a child among `siblings` by one path segment.
GameObject* findAmong(const std::vector<ObjectPtr>& siblings, const std::string& segment);
/// The unique path of `o` from its scene root, with "[n]" where siblings share a name.
std::string pathOf(const GameObject& o);

}  // namespace qb
