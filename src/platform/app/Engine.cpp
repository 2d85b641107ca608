// The frame loop. The order of one frame is fixed, because game timings depend on it:
//
//   1. input: the frame's snapshot (went down / held / went up, touches with phases), whether
//      the pointer is over the UI, then UI button clicks;
//   2. a background load that finished becomes the scene (never in the frame it was asked
//      for); creation steps ran when the scene was built; scene-start steps of components that have not started (active ones only);
//   3. per-frame steps of every active component, in scene order;
//   4. timed routines whose wait is over (a one-frame wait resumes in the next frame's step 4);
//   5. repeating invocations that are due;
//   6. tweens; a finished tween lands on its target, then runs its completion action;
//   7. a scene load by name asked for in this frame replaces the scene; destroyed objects go;
//   8. drawing is the caller's (window or offscreen), after step().
#include "platform/app/Engine.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Bounded.h"

#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "platform/scene/TreeWalk.h"
#include "quibbet/SettingsNotice.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {
Engine* gCurrent = nullptr;

class SilentAudio : public AudioOutput {
public:
    int play(const AudioClipPtr&, float, float, bool) override { return 0; }
    void stop(int) override {}
};

std::vector<void (*)(GameContext&)>& createdHooks() {
    static std::vector<void (*)(GameContext&)> hooks;
    return hooks;
}

std::vector<void (*)(GameContext&)>& audioHooks() {
    static std::vector<void (*)(GameContext&)> hooks;
    return hooks;
}
}  // namespace

SceneHost* SceneHost::current() { return gCurrent; }
GameContext* GameContext::current() { return gCurrent; }
void GameContext::onCreated(void (*hook)(GameContext&)) { createdHooks().push_back(hook); }
void GameContext::onAudioChanged(void (*hook)(GameContext&)) { audioHooks().push_back(hook); }

void GameContext::guarded(Component& c, const char* what, const std::function<void()>& fn) {
    runGuarded(c.typeName(), what, fn);
}

GameContext& engine() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}

Engine::Engine(EngineOptions opts) : opts_(std::move(opts)) {
    // Settings first: a StorageError leaves no half-made engine registered as the current one.
    if (opts_.openSettings) {
        settings_ = opts_.openSettings();
    } else if (opts_.memorySettings || opts_.dataDir.empty()) {
        settings_ = makeMemorySettings();
    } else {
        SqliteOpenResult r = openSqliteSettings(opts_.dataDir);
        settings_ = std::move(r.store);
        settingsNotice_ = r.message;
        if (!r.message.empty()) diag(r.message);
    }
    previous_ = gCurrent;
    gCurrent = this;
    Log::setCurrent(&log_);
    random_.seed(opts_.seed);
    soundRandom_.seed(opts_.seed ^ 0x50D5EEDull);
    screen_ = opts_.screen;
    setScreenDpi(opts_.dpi);
    content_ = std::make_unique<Content>(opts_.contentDir);
    haptics_ = std::make_unique<RecordingHaptics>();
    ads_ = makeAdsMediation(*this, opts_.ads, opts_.interactive);
    if (opts_.interactive) links_ = std::make_unique<SystemLinks>(this);
    else links_ = std::make_unique<RecordingLinks>(this);
    audio_ = std::make_unique<SilentAudio>();
    persistent_ = std::make_unique<Scene>("DontDestroyOnLoad", -1);
    persistent_->setLive(true);
    if (!settingsNotice_.empty())
        showSettingsNotice(*this, "The settings file was damaged and is kept aside;\nthe game starts with fresh settings", 8.0f);
    for (auto hook : createdHooks()) hook(*this);
}

Engine::~Engine() {
    if (active_) teardown(*active_);
    if (persistent_) teardown(*persistent_);
    scheduler_.clear();
    tweens_.clear();
    for (auto& a : async_) a.job->wait();
    active_.reset();
    persistent_.reset();
    if (gCurrent == this) {
        gCurrent = previous_;
        Log::setCurrent(previous_ ? &previous_->log_ : nullptr);
    }
}

void* Engine::localSlot(const void* key, const std::function<std::shared_ptr<void>()>& make) {
    auto it = locals_.find(key);
    if (it == locals_.end()) it = locals_.emplace(key, make()).first;
    return it->second.get();
}

void Engine::setAudio(std::unique_ptr<AudioOutput> a) {
    audio_ = a ? std::move(a) : std::make_unique<SilentAudio>();
    for (auto hook : audioHooks()) hook(*this);
}

// --- lifecycle ---------------------------------------------------------------------------

void Engine::awakeComponent(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        bumpComponentReadiness();
        guarded(c, "creation step", [&] { c.Awake(); });
    }
    if (c.enabled() && !c.enabledCalled_ && c.gameObject().activeInHierarchy() && !c.isDestroyed()) {
        c.enabledCalled_ = true;
        guarded(c, "enable step", [&] { c.OnEnable(); });
    }
}

void Engine::enableComponent(Component& c) {
    if (c.enabledCalled_) return;
    c.enabledCalled_ = true;
    guarded(c, "enable step", [&] { c.OnEnable(); });
    bumpDrawnRevision();
}

void Engine::disableComponent(Component& c) {
    if (!c.enabledCalled_) return;
    c.enabledCalled_ = false;
    guarded(c, "disable step", [&] { c.OnDisable(); });
    bumpDrawnRevision();
}

void Engine::activateTree(GameObject& o) {
    if (!o.activeSelf()) return;
    // Copies: a creation step may add components or children.
    auto comps = o.components();
    for (auto& c : comps)
        if (!c->isDestroyed() && o.activeInHierarchy()) awakeComponent(*c);
    auto kids = o.children();
    for (auto& k : kids) activateTree(*k);
    bumpDrawnRevision();
}

void Engine::deactivateTree(GameObject& o) {
    auto comps = o.components();
    for (auto& c : comps) {
        disableComponent(*c);
        // Routines belong to an active object; they end when it goes inactive.
        scheduler_.stopAll(c.get());
    }
    auto kids = o.children();
    for (auto& k : kids)
        if (k->activeSelf()) deactivateTree(*k);
    bumpDrawnRevision();
}

void Engine::teardown(Scene& s) {
    s.setLive(false);
    const auto roots = s.roots();
    for (auto& r : roots) endComponents(*r);
    for (auto& r : roots) r->markDestroyedRecursive();
    bumpSceneStructure();
}

void Engine::endComponents(GameObject& root) {
    // The objects first: a destroy step may add children, which are not visited.
    std::vector<GameObject*> all;
    walkTree(root, [&](GameObject& o) {
        all.push_back(&o);
        return Walk::Into;
    });
    for (GameObject* o : all)
        for (auto& c : o->components()) {
            disableComponent(*c);
            if (c->awoken_) guarded(*c, "destroy step", [&] { c->OnDestroy(); });
            scheduler_.stopAll(c.get());
            scheduler_.cancelInvokes(c.get());
        }
}

template <class F>
void Engine::walkRunning(F&& visit) const {
    if (active_)
        for (auto& r : active_->roots())
            if (!walkTree(*r, visit)) return;
    for (auto& r : persistent_->roots())
        if (!walkTree(*r, visit)) return;
}

// --- live lists ---------------------------------------------------------------------------

void Engine::refreshLive() {
    if (liveVersion_ == sceneStructureVersion()) return;
    liveVersion_ = sceneStructureVersion();
    liveComponents_.clear();
    liveColliders_.clear();
    liveCameras_.clear();
    walkRunning([&](GameObject& o) {
        if (o.isDestroyed()) return Walk::Over;
        for (auto& c : o.components()) {
            if (c->isDestroyed()) continue;
            liveComponents_.push_back(c);
            if (auto* b = dynamic_cast<BoxCollider*>(c.get())) liveColliders_.push_back(b);
            if (auto* cam = dynamic_cast<Camera*>(c.get())) liveCameras_.push_back(cam);
        }
        return Walk::Into;
    });
}

const std::vector<std::shared_ptr<Component>>& Engine::liveComponents() { refreshLive(); return liveComponents_; }
const std::vector<BoxCollider*>& Engine::liveColliders() { refreshLive(); return liveColliders_; }
const std::vector<Camera*>& Engine::liveCameras() { refreshLive(); return liveCameras_; }

std::vector<GameObject*> Engine::liveObjects() {
    std::vector<GameObject*> out;
    walkRunning([&](GameObject& o) {
        if (o.isDestroyed()) return Walk::Over;
        out.push_back(&o);
        return Walk::Into;
    });
    return out;
}

// --- the frame ----------------------------------------------------------------------------

void Engine::trimRecords() {
    log_.setLimit(kKeptLogLines);
    if (auto* h = recordingHaptics()) h->setLimit(kKeptRequests);
    if (auto* a = recordingAds()) a->setLimit(kKeptRequests);
    if (auto* l = recordingLinks()) l->setLimit(kKeptRequests);
    // Background loads point into the records by index: trim only between them.
    if (async_.empty() && loads_.size() >= 2 * kKeptLoads) keepLatest(loads_, kKeptLoads);
}

void Engine::step(float dt) {
    if (opts_.boundedRecords) trimRecords();
    // Real time: an ad on screen counts down even while the game is paused.
    ads_->tick(dt);
    if (paused) {
        input_.beginFrame();
        refreshPointerOverUI();
        dispatchUi();
        processDestroys();
        return;
    }
    ++frame_;
    dt_ = dt;
    time_ += dt_;
    settings_->maintain();  // retries unsaved changes now and then, a few ms at most
    if (std::string told = settings_->takeNotice(); !told.empty()) showSettingsNotice(*this, told, 8.0f);

    // 1. input
    input_.beginFrame();
    refreshPointerOverUI();
    dispatchUi();

    // 2. background loads, then scene-start steps
    processAsync(opts_.deterministicLoads);
    startPending();

    // 3. per-frame steps, over the list as it stood when they began (steps may change the tree)
    refreshStepLists();
    for (std::size_t i = 0, n = updaters_.size(); i < n; ++i) {
        Component& c = *updaters_[i];
        if (c.started_ && c.isActiveAndEnabled()) guarded(c, "per-frame step", [&] { c.Update(); });
    }

    // 4. and 5.
    scheduler_.resumeDue(frame_, time_);
    scheduler_.runDueInvokes(time_);

    // 6.
    tweens_.advance(dt_);

    // 7.
    processLoadByName();
    processDestroys();
}

void Engine::setScreenDpi(float dpi) { dpi_ = std::isfinite(dpi) && dpi > 0.0f ? dpi : kDefaultDpi; }

void Engine::refreshPointerOverUI() {
    InputSnapshot& in = input_.snapshot();
    // Picking walks the whole UI, and its answer depends only on where the pointer is and on
    // what is drawn: a pointer (held or not) that did not move over a UI that did not change
    // keeps it, which keeps idle frames and held presses cheap.
    const bool quiet = overUiKnown_ && in.pointerPosition == overUiAt_ && drawnRevision() == overUiVersion_ &&
                       screen_ == overUiScreen_;
    if (quiet) {
        in.pointerOverUI = overUi_;
        return;
    }
    overUi_ = in.pointerOverUI = Ui::pick(in.pointerPosition, screen_) != nullptr;
    overUiAt_ = in.pointerPosition;
    overUiScreen_ = screen_;
    overUiVersion_ = drawnRevision();
    overUiKnown_ = true;
}

void Engine::refreshStepLists() {
    if (stepListsVersion_ == sceneStructureVersion()) return;
    const auto& live = liveComponents();
    stepListsVersion_ = liveVersion_;
    updaters_.clear();
    waiting_.clear();
    for (const auto& c : live) {
        if (!c->typeInfo() || c->typeInfo()->hasUpdate) updaters_.push_back(c);
        if (!c->started_) waiting_.push_back(c);
    }
    waitingChecked_ = false;
}

void Engine::startPending() {
    refreshStepLists();
    // A component becomes ready to start only by being added (the lists are made again),
    // awoken, activated or enabled, and each of those bumps the readiness version.
    if (waitingChecked_ && waitingCheckedAt_ == componentReadinessVersion()) return;
    waitingCheckedAt_ = componentReadinessVersion();  // before the starts: what they change is seen next frame
    waitingChecked_ = true;
    bool started = false;
    for (std::size_t i = 0, n = waiting_.size(); i < n; ++i) {
        Component& c = *waiting_[i];
        if (c.started_ || !c.awoken_ || !c.isActiveAndEnabled()) continue;
        c.started_ = true;
        started = true;
        guarded(c, "scene-start step", [&] { c.Start(); });
    }
    if (started)
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(), [](const auto& c) { return c->started_; }),
                       waiting_.end());
}

void Engine::dispatchUi() {
    const InputSnapshot& in = input_.snapshot();
    if (in.pointerDown) {
        Button* b = Ui::pickButton(in.pointerPosition, screen_);
        pressedButton_ = b ? b->ref<Component>().lock() : nullptr;
    }
    auto held = pressedButton_.lock();
    if (!held) return;
    auto* pressed = static_cast<Button*>(held.get());
    // Shown as held only while the pointer stays on it: sliding off lets it go (and a release
    // there clicks nothing); sliding back on holds it again.
    Button* over = Ui::pickButton(in.pointerPosition, screen_);
    pressed->pressed = in.pointerHeld && over == pressed;
    if (in.pointerUp) {
        pressedButton_.reset();
        pressed->pressed = false;
        if (over == pressed) pressed->click();
    }
}

void Engine::releasePressedButton() {
    if (auto held = pressedButton_.lock()) static_cast<Button*>(held.get())->pressed = false;
    pressedButton_.reset();
}

// --- scenes -------------------------------------------------------------------------------

std::vector<std::string> Engine::openScene(const std::string& name) {
    return openScene(name, content_->read(name, content_->scenePath(name)));
}

std::vector<std::string> Engine::openScene(const std::string& name, SceneDoc doc) {
    const int index = content_->buildIndexOf(name);
    BuildResult r = content_->build(doc, index);
    LoadRecord rec{"open", name, index, frame_, -1, ""};
    if (!r.ok()) {
        rec.error = r.errors.empty() ? "not built" : r.errors.front();
        loads_.push_back(rec);
        return r.errors;
    }
    rec.activeFrame = static_cast<std::int64_t>(frame_);
    loads_.push_back(rec);
    swapScene(std::move(r.scene));
    return {};
}

void Engine::swapScene(std::unique_ptr<Scene> next) {
    if (active_) teardown(*active_);
    // Tweens and routines of the old scene end with it; persistent objects keep theirs.
    tweens_.prune();
    active_ = std::move(next);
    active_->setLive(true);
    bumpSceneStructure();
    releasePressedButton();
    auto roots = active_->roots();
    for (auto& r : roots) activateTree(*r);
}

void Engine::loadScene(const std::string& name) {
    // Only the last load asked for in a frame happens; say so on the ones it replaces.
    if (hasPendingByName_)
        for (auto& r : loads_)
            if ((r.how == "name" || r.how == "index") && r.activeFrame < 0 && r.error.empty())
                r.error = "replaced by a later load in the same frame";
    pendingByName_ = name;
    hasPendingByName_ = true;
    loads_.push_back(LoadRecord{"name", name, content_->buildIndexOf(name), frame_, -1, ""});
}

void Engine::loadScene(int buildIndex) {
    const auto& list = content_->buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        loads_.push_back(LoadRecord{"index", "", buildIndex, frame_, -1, "no scene at build index"});
        diag("scenes: no scene at build index " + std::to_string(buildIndex));
        return;
    }
    loadScene(list[static_cast<std::size_t>(buildIndex)]);
    loads_.back().how = "index";
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncLoad>();
    op->buildIndex = buildIndex;
    const auto& list = content_->buildList();
    if (buildIndex < 0 || buildIndex >= static_cast<int>(list.size())) {
        loads_.push_back(LoadRecord{"async", "", buildIndex, frame_, -1, "no scene at build index"});
        diag("scenes: no scene at build index " + std::to_string(buildIndex));
        // Done (with nothing loaded), so whoever waits on it is not left waiting forever.
        op->isDone = true;
        op->progress = 1.0f;
        return op;
    }
    op->sceneName = list[static_cast<std::size_t>(buildIndex)];
    loads_.push_back(LoadRecord{"async", op->sceneName, buildIndex, frame_, -1, ""});
    if (!worker_) worker_ = opts_.loadThreads ? makePlatformWorker() : makeInlineWorker();
    auto doc = std::make_shared<SceneDoc>();
    Content* content = content_.get();
    const std::string name = op->sceneName;
    const std::string path = content_->scenePath(name);
    auto job = worker_->start([doc, content, name, path] {
        try {
            *doc = content->read(name, path);
        } catch (const std::exception& e) {
            doc->errors.push_back(path + ": " + e.what());
        }
    });
    async_.push_back(Async{op, std::move(job), std::move(doc), loads_.size() - 1});
    return op;
}

void Engine::processAsync(bool wait) {
    for (std::size_t i = 0; i < async_.size();) {
        Async& a = async_[i];
        // A load asked for in this frame (a button's click comes just before) waits for the
        // next one at least, as it does on a device where reading takes time, so the scene
        // that asked still gets this frame's steps.
        if (loads_[a.record].requestedFrame >= frame_) {
            ++i;
            continue;
        }
        if (!wait && !a.job->done()) {
            a.op->progress = 0.5f;
            ++i;
            continue;
        }
        a.job->wait();
        SceneDoc doc = std::move(*a.doc);
        BuildResult r = content_->build(doc, a.op->buildIndex);
        LoadRecord& rec = loads_[a.record];
        a.op->progress = 1.0f;
        a.op->isDone = true;
        if (r.ok()) {
            rec.activeFrame = static_cast<std::int64_t>(frame_);
            swapScene(std::move(r.scene));
        } else {
            rec.error = r.errors.front();
            for (auto& e : r.errors) diag("content: " + e);
        }
        async_.erase(async_.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void Engine::processLoadByName() {
    if (!hasPendingByName_) return;
    hasPendingByName_ = false;
    const std::string name = pendingByName_;
    LoadRecord* rec = nullptr;
    for (auto it = loads_.rbegin(); it != loads_.rend(); ++it)
        if ((it->how == "name" || it->how == "index") && it->scene == name && it->activeFrame < 0 && it->error.empty()) { rec = &*it; break; }
    SceneDoc doc = content_->read(name, content_->scenePath(name));
    BuildResult r = content_->build(doc, content_->buildIndexOf(name));
    if (!r.ok()) {
        for (auto& e : r.errors) diag("content: " + e);
        if (rec) rec->error = r.errors.empty() ? "not built" : r.errors.front();
        return;
    }
    if (rec) rec->activeFrame = static_cast<std::int64_t>(frame_);
    swapScene(std::move(r.scene));
}

void Engine::dontDestroyOnLoad(GameObject& o) {
    if (o.scene() == persistent_.get()) return;
    if (o.parent()) {
        diag("scenes: only root objects can survive scene loads ('" + o.name() + "' has a parent)");
        return;
    }
    ObjectPtr keep = o.shared_from_this();
    persistent_->addRoot(keep);
}

GameObject* Engine::instantiateResource(const std::string& name, GameObject* parent) {
    SceneDoc doc = content_->read(name, content_->resourcePath(name));
    BuildResult r = content_->build(doc, -1);
    if (!r.ok()) {
        for (auto& e : r.errors) diag("content: " + e);
        return nullptr;
    }
    if (!active_ || r.scene->roots().empty()) return nullptr;
    ObjectPtr root = r.scene->roots().front();
    if (parent) parent->addChild(root);
    else active_->addRoot(root);
    activateTree(*root);
    return root.get();
}

void Engine::destroy(GameObject& o) { destroyQueue_.push_back(o.shared_from_this()); }

void Engine::processDestroys() {
    if (destroyQueue_.empty()) return;
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& w : queue) {
        ObjectPtr o = w.lock();
        if (!o || o->isDestroyed()) continue;
        if (o->activeInHierarchy()) deactivateTree(*o);
        endComponents(*o);
        o->markDestroyedRecursive();
        o->detach();
    }
}

GameObject* Engine::findActive(const std::string& name) const {
    // The answer changes only with the tree: what is in it, what is shown, what is named so.
    if (foundVersion_ != sceneStructureVersion() || foundActivation_ != sceneActivationVersion()) {
        found_.clear();
        foundVersion_ = sceneStructureVersion();
        foundActivation_ = sceneActivationVersion();
    }
    if (auto it = found_.find(name); it != found_.end()) return it->second;
    GameObject* found = nullptr;
    walkRunning([&](GameObject& o) {
        if (!o.activeSelf() || o.isDestroyed()) return Walk::Over;
        if (o.name() != name) return Walk::Into;
        found = &o;
        return Walk::Stop;
    });
    found_.emplace(name, found);
    return found;
}

int Engine::buildIndexOf(const std::string& sceneName) const { return content_->buildIndexOf(sceneName); }

GameObject* Engine::findPath(const std::string& path) const {
    if (active_)
        if (GameObject* o = active_->find(path)) return o;
    return persistent_->find(path);
}

}  // namespace qb
