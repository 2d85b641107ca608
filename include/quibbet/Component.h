// The base of everything attached to a scene object: engine parts and game controllers.
#pragma once
#include <memory>
#include <string>

#include "quibbet/Ref.h"
#include "quibbet/Routine.h"

namespace qb {

class GameObject;
class Transform;
struct TypeInfo;

class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    /// Registered type name ("Quibbet", "BoxCollider").
    const std::string& typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    /// Components of inactive objects and disabled components get no steps.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return destroyed_; }

    // --- lifecycle, called by the engine (see app/Engine.cpp for the frame order) ---
    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // --- timed routines and repeating invocations, owned by this component ---
    /// Runs the routine's first step now; later steps run from the frame loop.
    RoutineHandle StartCoroutine(Routine routine);
    void StopCoroutine(RoutineHandle handle);
    void StopAllCoroutines();
    /// Calls the public operation `name` after `delay` seconds, then every `period` seconds.
    void InvokeRepeating(const std::string& name, float delay, float period);
    void CancelInvoke();

    /// A weak handle to this component.
    template <class T = Component>
    Ref<T> ref() const { return Ref<T>(std::static_pointer_cast<T>(self_.lock())); }

protected:
    /// Whether switching this component on or off changes which shapes are drawn (a renderer).
    virtual bool drawsShape() const { return false; }
    /// Whether this component is a collider, whose place in the world the ray casts keep.
    virtual bool placesCollider() const { return false; }

private:
    friend class Engine;
    friend class GameObject;
    friend class Registry;
    // Which lifecycle steps have run, kept by the engine.
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false;
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::weak_ptr<Component> self_;
    bool enabled_ = true;
    bool destroyed_ = false;
};

}  // namespace qb
