// The engine: services, scenes and the frame loop that drives every component.
#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/AudioSource.h"
#include "platform/content/Content.h"
#include "platform/core/Failure.h"
#include "quibbet/Log.h"
#include "quibbet/Random.h"
#include "platform/input/InputSystem.h"
#include "quibbet/Scene.h"
#include "platform/scene/SceneHost.h"
#include "platform/schedule/Background.h"
#include "platform/schedule/Scheduler.h"
#include "platform/services/RecordingAds.h"
#include "quibbet/Haptics.h"
#include "quibbet/Links.h"
#include "quibbet/SettingsStore.h"
#include "quibbet/Tween.h"

namespace qb {

/// A scene load that was asked for, for dumps and tests.
struct LoadRecord {
    std::string how;  // "name" or "index"
    std::string scene;
    int buildIndex = -1;
    std::uint64_t requestedFrame = 0;
    std::int64_t activeFrame = -1;  // -1 while pending or when it failed
    std::string error;
};

struct EngineOptions {
    std::string contentDir = QUIBBET_CONTENT_DIR;
    /// Where settings live; empty keeps them in memory (tests).
    std::string dataDir = {};
    bool memorySettings = false;
    /// Where set, makes the store instead (the browser's IndexedDB), before anything reads it.
    std::function<std::unique_ptr<SettingsStore>()> openSettings = {};
    std::uint64_t seed = 1;
    glm::vec2 screen{720, 1280};
    /// Dots per inch of the screen; 0 when unknown (then kDefaultDpi).
    float dpi = 0.0f;
    /// Background loads are waited for in the next frame, so runs are repeatable.
    bool deterministicLoads = true;
    /// Background loads read their file on a worker thread where the platform has threads;
    /// false reads it in the frame that first looks for it (as a build without threads does).
    bool loadThreads = true;
    /// "" (recorded in headless runs, placeholders in a window), "test" (placeholders) or "none".
    std::string ads = {};
    /// A player is at the screen: ads pause the game, links go to the system's opener.
    bool interactive = false;
    /// Keep only the latest log lines, service requests and load records (the window: a long
    /// session must not grow); headless runs keep everything for their dumps.
    bool boundedRecords = false;
};

class Engine final : public SceneHost {
public:
    explicit Engine(EngineOptions opts = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // --- services ---
    Log& log() override { return log_; }
    Random& random() override { return random_; }
    SettingsStore& settings() override { return *settings_; }
    Scheduler& scheduler() override { return scheduler_; }
    TweenManager& tweens() override { return tweens_; }
    InputSystem& inputSystem() override { return input_; }
    const InputSnapshot& input() const override { return input_.snapshot(); }
    Content& content() override { return *content_; }
    /// While muted every haptics request goes nowhere (see MuteScope).
    HapticsPackage& haptics() override { return muted_ ? noHaptics_ : *haptics_; }
    RecordingHaptics* recordingHaptics() { return dynamic_cast<RecordingHaptics*>(haptics_.get()); }
    AudioOutput& audio() override { return *audio_; }
    Random& soundRandom() override { return soundRandom_; }
    SoundSet soundSet() const override { return soundSet_; }
    void setSoundSet(SoundSet s) override { soundSet_ = s; }
    void setHaptics(std::unique_ptr<HapticsPackage> h) { haptics_ = std::move(h); }
    bool hapticsAvailable() const override { return haptics_->available(); }
    AdsMediation& ads() override { return *ads_; }
    RecordingAds* recordingAds() override { return dynamic_cast<RecordingAds*>(ads_.get()); }
    LinkOpener& links() override { return *links_; }
    RecordingLinks* recordingLinks() override { return dynamic_cast<RecordingLinks*>(links_.get()); }
    void setAudio(std::unique_ptr<AudioOutput> a);
    void setSettings(std::unique_ptr<SettingsStore> s) { settings_ = std::move(s); }
    /// True while a MuteScope is held: haptics requests and sound plays are dropped.
    bool muted() const override { return muted_ > 0; }
    /// Set when the settings file was damaged and moved aside at start-up.
    const std::string& settingsNotice() const { return settingsNotice_; }

    // --- time ---
    double time() const override { return time_; }
    float deltaTime() const override { return dt_; }
    std::uint64_t frameCount() const override { return frame_; }

    glm::vec2 screenSize() const override { return screen_; }
    void setScreenSize(glm::vec2 s) { screen_ = s; }
    /// Screen pixels at the left, top, right and bottom edges that the UI keeps clear (a phone's
    /// notch and rounded corners); the 3D view still fills the whole screen. 0 unless a
    /// platform sets them.
    glm::vec4 safeInsets() const override { return safeInsets_; }
    void setSafeInsets(glm::vec4 px) { safeInsets_ = glm::max(px, glm::vec4(0.0f)); }
    /// A dp is a pixel of a 160 dpi screen, the density assumed where the real one is unknown.
    static constexpr float kDefaultDpi = 160.0f;
    /// The screen's density; 0 or less (unknown) means kDefaultDpi.
    void setScreenDpi(float dpi);
    float dpToPixels(float dp) const override { return dp * dpi_ / kDefaultDpi; }

    // --- frame ---
    /// Runs one frame of dt seconds (see Engine.cpp for the order of its steps).
    void step(float dt);
    /// While set (a full-screen ad covers the game) a frame only reads input and dispatches UI
    /// clicks: no game step runs, no routine or tween advances and time stands still.
    bool paused = false;
    void setPaused(bool p) override { paused = p; }

    // --- scenes ---
    /// Builds and starts a scene at once (start-up, tests). Returns the problems, empty on success.
    std::vector<std::string> openScene(const std::string& name);
    /// The same with the scene's file already read (the window reads it on a worker thread).
    std::vector<std::string> openScene(const std::string& name, SceneDoc doc);
    void loadScene(const std::string& name) override;
    void loadScene(int buildIndex) override;
    std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex) override;
    /// A scene load is under way (read in the background or asked for by name).
    bool loading() const { return !async_.empty() || hasPendingByName_; }
    Scene* activeScene() const { return active_.get(); }
    std::string activeSceneName() const override { return active_ ? active_->name() : std::string(); }
    Scene& persistentScene() override { return *persistent_; }
    void dontDestroyOnLoad(GameObject& o) override;
    GameObject* instantiateResource(const std::string& name, GameObject* parent = nullptr) override;
    void destroy(GameObject& o) override;
    GameObject* findActive(const std::string& name) const override;
    GameObject* findPath(const std::string& path) const override;
    const std::vector<LoadRecord>& loadRecords() const { return loads_; }
    /// What an engine with bounded records keeps of each list: the newest entries, at least
    /// this many and fewer than twice as many.
    static constexpr std::size_t kKeptLogLines = 2000;
    static constexpr std::size_t kKeptRequests = 500;  // haptics, ads and links, each
    static constexpr std::size_t kKeptLoads = 100;
    int buildIndexOf(const std::string& sceneName) const override;

    // --- what runs this frame ---
    /// Every component of the running scenes, in scene order (objects active or not).
    const std::vector<std::shared_ptr<Component>>& liveComponents() override;
    const std::vector<BoxCollider*>& liveColliders() override;
    const std::vector<Camera*>& liveCameras() override;
    /// Every object of the running scenes, depth first.
    std::vector<GameObject*> liveObjects();

    /// Runs a step of `c`: a failure inside it is logged as "<Type>: ...; <what> abandoned".
    template <class F>
    void guarded(Component& c, const char* what, F&& fn);

private:
    void* localSlot(const void* key, const std::function<std::shared_ptr<void>()>& make) override;
    bool hasLocal(const void* key) const override { return locals_.count(key) != 0; }
    void mute(int by) override { muted_ += by; }
    // Lifecycle: reached by the scene graph and, through EngineAccess, the engine's own parts.
    void activateTree(GameObject& o) override;
    void deactivateTree(GameObject& o) override;
    void awakeComponent(Component& c) override;
    void enableComponent(Component& c) override;
    void disableComponent(Component& c) override;

    void refreshLive();
    void trimRecords();
    void swapScene(std::unique_ptr<Scene> next);
    void teardown(Scene& s);
    /// Every component of the subtree leaves: disable step, destroy step, routines and invocations.
    void endComponents(GameObject& root);
    /// Walks the running scenes (the active one, then the persistent one).
    template <class F>
    void walkRunning(F&& visit) const;
    void startPending();
    void processAsync(bool wait);
    void processLoadByName();
    void processDestroys();
    void dispatchUi();
    void refreshPointerOverUI();

    EngineOptions opts_;
    Engine* previous_ = nullptr;
    Log log_;
    Random random_;
    std::unique_ptr<SettingsStore> settings_;
    std::string settingsNotice_;
    Scheduler scheduler_;
    TweenManager tweens_;
    InputSystem input_;
    std::unique_ptr<Content> content_;
    std::unique_ptr<HapticsPackage> haptics_;
    NoHaptics noHaptics_;
    int muted_ = 0;
    std::unique_ptr<AdsMediation> ads_;
    std::unique_ptr<LinkOpener> links_;
    std::unique_ptr<AudioOutput> audio_;
    Random soundRandom_;
    SoundSet soundSet_ = SoundSet::Silicone;
    std::unordered_map<const void*, std::shared_ptr<void>> locals_;
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;

    double time_ = 0.0;
    float dt_ = 0.0f;
    std::uint64_t frame_ = 0;
    glm::vec2 screen_{720, 1280};
    glm::vec4 safeInsets_{0.0f};
    float dpi_ = kDefaultDpi;

    std::string pendingByName_;
    bool hasPendingByName_ = false;
    struct Async {
        std::shared_ptr<AsyncLoad> op;
        std::shared_ptr<BackgroundJob> job;
        std::shared_ptr<SceneDoc> doc;  // filled by the job
        std::size_t record;
    };
    std::unique_ptr<BackgroundWorker> worker_;
    std::vector<Async> async_;
    std::vector<LoadRecord> loads_;
    std::vector<std::weak_ptr<GameObject>> destroyQueue_;

    std::uint64_t liveVersion_ = 0;
    // findActive's answers while the tree stands: game code looks names up every frame.
    mutable std::unordered_map<std::string, GameObject*> found_;
    mutable std::uint64_t foundVersion_ = 0, foundActivation_ = 0;
    std::vector<std::shared_ptr<Component>> liveComponents_;
    // What a frame steps, kept between frames and rebuilt only when the tree changes: live
    // components with a per-frame step of their own, and those not started yet (rechecked only
    // after something was activated, enabled or added).
    void refreshStepLists();
    std::uint64_t stepListsVersion_ = 0;
    std::vector<std::shared_ptr<Component>> updaters_;
    std::vector<std::shared_ptr<Component>> waiting_;
    std::uint64_t waitingCheckedAt_ = 0;  // componentReadinessVersion() when waiting_ was last checked
    bool waitingChecked_ = false;
    std::vector<BoxCollider*> liveColliders_;
    std::vector<Camera*> liveCameras_;

    std::weak_ptr<Component> pressedButton_;
    void releasePressedButton();
    bool overUi_ = false;
    bool overUiKnown_ = false;
    glm::vec2 overUiAt_{0.0f};
    glm::vec2 overUiScreen_{0.0f};
    std::uint64_t overUiVersion_ = 0;
};

template <class F>
void Engine::guarded(Component& c, const char* what, F&& fn) {
    runGuarded(c.typeName(), what, std::forward<F>(fn));
}

}  // namespace qb
