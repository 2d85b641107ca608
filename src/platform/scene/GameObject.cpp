/*
 * Keeps the tree of objects with their components, and tells the rest of the program when it
 * changes. Changes raise version counters, so a reader can keep a result and compare one number to
 * learn whether it is stale. Changes that switch live objects or components on or off are also
 * passed to the current SceneHost. Without a host the flags and counters still change, but nothing
 * is called.
 */
#include "quibbet/GameObject.h"

#include <algorithm>
#include <atomic>

#include "platform/schedule/Scheduler.h"
#include "platform/scene/SceneHost.h"
#include "quibbet/Registry.h"
#include "quibbet/Scene.h"

namespace qb {

namespace {
// Ids may be drawn from several threads. The other three counters are plain, so the tree must be
// changed and its versions read on one thread.
std::atomic<std::uint64_t> gNextId{1};
std::uint64_t gStructure = 1;
std::uint64_t gActivation = 1;
std::uint64_t gReadiness = 1;
}  // namespace

std::uint64_t sceneStructureVersion() { return gStructure; }
void bumpSceneStructure() {
    ++gStructure;
    bumpDrawnRevision();  // what is in the tree and active is what is drawn
}
std::uint64_t sceneActivationVersion() { return gActivation; }
std::uint64_t componentReadinessVersion() { return gReadiness; }
void bumpComponentReadiness() { ++gReadiness; }

GameObject::GameObject(const std::string& name) : name_(name), id_(gNextId++), transform_(*this) {}

GameObject::~GameObject() = default;

// Objects have to be owned by a shared pointer, because detach calls shared_from_this.
ObjectPtr GameObject::create(const std::string& name) { return ObjectPtr(new GameObject(name)); }

void GameObject::setName(const std::string& n) {
    if (name_ == n) return;
    name_ = n;
    bumpSceneStructure();  // lookups by name answer from the tree as it stands
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->parent_)
        if (!o->activeSelf_) return false;
    return true;
}

// Asks components whether or not they are enabled, and children whether or not they are active, so
// that switching either way is noticed.
bool GameObject::drawsShapeBelow() const {
    for (const auto& c : components_)
        if (!c->isDestroyed() && c->drawsShape()) return true;
    for (const auto& k : children_)
        if (k->drawsShapeBelow()) return true;
    return false;
}

bool GameObject::isLive() const { return scene_ && scene_->live() && !destroyed_; }

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    // Taken before the flag changes. Under an inactive parent it is false both before and after,
    // so only the flag and the versions change and the host is not told.
    const bool was = activeInHierarchy();
    activeSelf_ = on;
    // The tree and its components stay: what is kept of them (the live lists, the UI's trees)
    // stands, and what depends on what is shown looks at this version and the drawn one.
    ++gActivation;
    bumpComponentReadiness();
    bumpDrawnRevision();
    if (drawsShapeBelow()) bumpDrawnShapeRevision();  // its renderers are switched on or off
    if (isLive() && was != activeInHierarchy()) propagateActive(was);
}

void GameObject::propagateActive(bool wasActive) {
    SceneHost* e = SceneHost::current();
    if (!e) return;
    if (wasActive) e->deactivateTree(*this);
    else e->activateTree(*this);
}

void GameObject::addChild(const ObjectPtr& child) {
    if (!child || child.get() == this) return;
    // Leaves its old parent or the scene's roots first, so it is never in two lists at once.
    ObjectPtr keep = child->detach();
    child->parent_ = this;
    children_.push_back(keep);
    // The whole subtree moves to this object's scene, or to none if this object has none.
    child->setSceneRecursive(scene_);
    child->transform().markDirty();
    bumpSceneStructure();
}

ObjectPtr GameObject::detach() {
    // The parent's list may hold the last reference, and without this one the erase would destroy
    // the object in the middle of the method.
    ObjectPtr self = shared_from_this();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), self), sib.end());
        parent_ = nullptr;
    } else if (scene_) {
        scene_->removeRoot(this);
    }
    transform_.markDirty();
    bumpSceneStructure();
    return self;
}

void GameObject::setSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& c : children_) c->setSceneRecursive(s);
}

// Sets flags only and frees nothing. From here on isLive and isActiveAndEnabled are false, and
// getComponentByType passes these components over.
void GameObject::markDestroyedRecursive() {
    destroyed_ = true;
    for (auto& c : components_) c->destroyed_ = true;
    for (auto& c : children_) c->markDestroyedRecursive();
}

Component* GameObject::getComponentByType(const std::string& typeName) const {
    // Matches the exact type name. Of several, the one added first wins.
    for (auto& c : components_)
        if (!c->isDestroyed() && c->typeName() == typeName) return c.get();
    return nullptr;
}

Component& GameObject::addComponent(std::shared_ptr<Component> c) {
    c->owner_ = this;
    c->self_ = c;
    if (!c->type_) Registry::instance().stamp(*c);
    components_.push_back(c);
    holdsCollider_ = holdsCollider_ || c->placesCollider();
    bumpSceneStructure();
    // Comes last, when owner, type and list entry are all in place for whatever the component does
    // on waking. On an object that is not live or not active, waking is not done here.
    if (isLive() && activeInHierarchy())
        if (SceneHost* e = SceneHost::current()) e->awakeComponent(*c);
    return *c;
}

// --- Component -------------------------------------------------------------------------

Transform& Component::transform() const { return owner_->transform(); }

const std::string& Component::typeName() const {
    // Static because a reference is returned, which must outlive the call.
    static const std::string unknown = "Component";
    return type_ ? type_->name : unknown;
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    bumpComponentReadiness();
    bumpDrawnRevision();
    if (drawsShape()) bumpDrawnShapeRevision();
    // A component that has not woken yet gets no enable or disable call; only its flag and the
    // versions change.
    if (!owner_ || !owner_->isLive() || !owner_->activeInHierarchy() || !awoken_) return;
    SceneHost* e = SceneHost::current();
    if (!e) return;
    if (on) e->enableComponent(*this);
    else e->disableComponent(*this);
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    SceneHost* e = SceneHost::current();
    if (!e) return {};
    // Looks at the object only, so a disabled component on an active object can still start a
    // routine. Both refusals return an empty handle, but only this one leaves a message.
    if (!owner_ || !owner_->activeInHierarchy()) {
        diag("schedule: " + typeName() + " on inactive object '" + (owner_ ? owner_->name() : "") +
             "' cannot start a routine");
        return {};
    }
    return e->scheduler().start(*this, std::move(routine), e->frameCount(), e->time());
}

void Component::StopCoroutine(RoutineHandle h) {
    if (SceneHost* e = SceneHost::current()) e->scheduler().stop(h);
}

void Component::StopAllCoroutines() {
    if (SceneHost* e = SceneHost::current()) e->scheduler().stopAll(this);
}

void Component::InvokeRepeating(const std::string& name, float delay, float period) {
    // The scheduler takes an absolute first time: at time 10, a delay of 2 is handed over as 12.
    if (SceneHost* e = SceneHost::current()) e->scheduler().invokeRepeating(*this, name, e->time() + delay, period);
}

void Component::CancelInvoke() {
    if (SceneHost* e = SceneHost::current()) e->scheduler().cancelInvokes(this);
}

}  // namespace qb
