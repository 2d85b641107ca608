// A named node of the scene graph: tag, layer, active flag, transform, children, components.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quibbet/Component.h"
#include "quibbet/Ref.h"
#include "quibbet/Transform.h"

namespace qb {

class Scene;
using ObjectPtr = std::shared_ptr<class GameObject>;
using ObjectRef = Ref<class GameObject>;

class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    static ObjectPtr create(const std::string& name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(const std::string& n);
    const std::string& tag() const { return tag_; }
    void setTag(const std::string& t) { tag_ = t; }
    bool compareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer & 31; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    /// Runs the enable/disable steps (and a first creation step) of the affected subtree now.
    void setActive(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // --- hierarchy ---
    GameObject* parent() const { return parent_; }
    const std::vector<ObjectPtr>& children() const { return children_; }
    /// Moves `child` under this object (at the end), keeping its local transform.
    void addChild(const ObjectPtr& child);
    /// Detaches this object from its parent or scene and hands back the owning pointer.
    ObjectPtr detach();
    Scene* scene() const { return scene_; }
    /// Calls `fn` on this object and on every object below it, each parent before its
    /// children (`fn` must not add or remove objects).
    template <class F>
    void forEachInTree(F&& fn) {
        fn(*this);
        for (auto& c : children_) c->forEachInTree(fn);
    }
    /// The first object of the tree (this one, then below it, parents first) that `pred`
    /// accepts; nullptr when none does.
    template <class P>
    GameObject* findInTree(P&& pred) {
        if (pred(*this)) return this;
        for (auto& c : children_)
            if (GameObject* o = c->findInTree(pred)) return o;
        return nullptr;
    }
    template <class P>
    const GameObject* findInTree(P&& pred) const {
        return const_cast<GameObject*>(this)->findInTree([&](const GameObject& o) { return pred(o); });
    }

    // --- components ---
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->isDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    Ref<T> getComponentRef() const {
        for (auto& c : components_)
            if (dynamic_cast<T*>(c.get()) && !c->isDestroyed()) return Ref<T>(std::static_pointer_cast<T>(c));
        return {};
    }
    Component* getComponentByType(const std::string& typeName) const;
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    /// Attaches a component; in a live scene its creation step runs at once.
    Component& addComponent(std::shared_ptr<Component> c);
    template <class T, class... A>
    T& addComponent(A&&... args) {
        return static_cast<T&>(addComponent(std::make_shared<T>(std::forward<A>(args)...)));
    }

    bool isDestroyed() const { return destroyed_; }
    ObjectRef ref() { return ObjectRef(shared_from_this()); }
    /// Whether a collider was ever attached here (its moves are told to the ray casts).
    bool holdsCollider() const { return holdsCollider_; }

    /// Unique in the process; used to keep per-object state in side tables.
    std::uint64_t id() const { return id_; }

private:
    friend class Engine;
    friend class Scene;
    friend class Component;
    void setSceneRecursive(Scene* s);
    void markDestroyedRecursive();
    /// Whether this subtree is part of a scene that receives frames.
    bool isLive() const;
    explicit GameObject(const std::string& name);
    void propagateActive(bool wasActive);
    /// Whether this object or one below it carries a component that draws a shape.
    bool drawsShapeBelow() const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool holdsCollider_ = false;
    std::uint64_t id_;
    Transform transform_;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<ObjectPtr> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

/// Bumped by every change of the object tree or of attached components.
std::uint64_t sceneStructureVersion();
void bumpSceneStructure();
/// Bumped whenever an object is shown or hidden (setActive), which leaves the tree as it is.
std::uint64_t sceneActivationVersion();
/// Bumped whenever a component may have become ready to start: it was woken, switched on, or
/// its object shown (a component added bumps sceneStructureVersion()).
std::uint64_t componentReadinessVersion();
void bumpComponentReadiness();

}  // namespace qb
