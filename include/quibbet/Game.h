// What game code asks of the running engine: time, input, settings, objects, scene loads,
// services and the log. The engine implements it; game code never sees the engine itself.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <glm/glm.hpp>

// What the context hands out, so a game source that asks for it can use it.
#include "quibbet/Ads.h"
#include "quibbet/AudioSource.h"
#include "quibbet/Haptics.h"
#include "quibbet/Input.h"
#include "quibbet/Links.h"
#include "quibbet/Log.h"
#include "quibbet/Random.h"
#include "quibbet/SettingsStore.h"
#include "quibbet/Tween.h"

namespace qb {

class Component;
class GameObject;

/// Progress of a background scene load.
struct AsyncLoad {
    int buildIndex = -1;
    std::string sceneName;
    bool isDone = false;
    float progress = 0.0f;
};

class GameContext {
public:
    /// The running engine (the most recently created one still alive), null when none runs.
    static GameContext* current();
    /// Game code run at the end of every engine's construction, once its settings are open
    /// (the player's stored preferences take effect before any scene starts).
    static void onCreated(void (*hook)(GameContext&));
    /// Game code run each time the sound output is replaced (a window opens its device after
    /// the first frame, a page at the first touch), so the player's sound level reaches the
    /// new mixer.
    static void onAudioChanged(void (*hook)(GameContext&));

    // --- time ---
    virtual double time() const = 0;
    virtual float deltaTime() const = 0;
    virtual std::uint64_t frameCount() const = 0;

    // --- input and the screen ---
    virtual const InputSnapshot& input() const = 0;
    virtual glm::vec2 screenSize() const = 0;
    /// Screen pixels of a length in dp on this screen: the one conversion touch sizes use.
    virtual float dpToPixels(float dp) const = 0;

    // --- services ---
    virtual Log& log() = 0;
    virtual Random& random() = 0;
    virtual SettingsStore& settings() = 0;
    virtual TweenManager& tweens() = 0;
    /// While muted (see MuteScope) every haptics request goes nowhere.
    virtual HapticsPackage& haptics() = 0;
    /// Whether this device can play haptics at all (a phone browser without vibration cannot).
    virtual bool hapticsAvailable() const = 0;
    virtual AudioOutput& audio() = 0;
    /// How every pop sounds (the player's sound set); Silicone unless the game sets it.
    virtual SoundSet soundSet() const = 0;
    virtual void setSoundSet(SoundSet s) = 0;
    virtual AdsMediation& ads() = 0;
    virtual LinkOpener& links() = 0;
    /// The link opener when it keeps what it opened (headless runs, tests), else null.
    virtual RecordingLinks* recordingLinks() = 0;

    // --- objects ---
    /// First active object with this name in the running scenes.
    virtual GameObject* findActive(const std::string& name) const = 0;
    /// Object by path; a path may start with the persistent scene's roots too.
    virtual GameObject* findPath(const std::string& path) const = 0;
    /// Builds a named resource (a template of objects) into the current scene.
    virtual GameObject* instantiateResource(const std::string& name, GameObject* parent = nullptr) = 0;
    /// Destroys an object at the end of the frame.
    virtual void destroy(GameObject& o) = 0;
    /// Keeps a root object (and its subtree) alive across scene loads.
    virtual void dontDestroyOnLoad(GameObject& o) = 0;

    // --- scenes ---
    /// Replaces the current scene by name at the end of this frame.
    virtual void loadScene(const std::string& name) = 0;
    virtual void loadScene(int buildIndex) = 0;
    /// Loads a scene of the build list in the background; the current scene keeps running.
    virtual std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex) = 0;
    virtual std::string activeSceneName() const = 0;
    /// Build index of a scene by name, -1 when it is not in the build list.
    virtual int buildIndexOf(const std::string& sceneName) const = 0;

    /// Runs `fn` for `c`: a failure inside it is logged as "<Type>: ...; <what> abandoned".
    void guarded(Component& c, const char* what, const std::function<void()>& fn);

protected:
    GameContext() = default;
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;
    ~GameContext() = default;

private:
    template <class>
    friend class EngineLocal;
    friend class MuteScope;
    // EngineLocal values by the address of their EngineLocal.
    virtual void* localSlot(const void* key, const std::function<std::shared_ptr<void>()>& make) = 0;
    virtual bool hasLocal(const void* key) const = 0;
    virtual void mute(int by) = 0;
};

/// The running engine; throws std::logic_error when none runs.
GameContext& engine();

/// Holds back haptics and sounds for as long as it lives, so game code can replay its own
/// operations (a restore of stored choices) without the player feeling or hearing them.
class MuteScope {
public:
    explicit MuteScope(GameContext& e) : e_(e) { e_.mute(+1); }
    ~MuteScope() { e_.mute(-1); }
    MuteScope(const MuteScope&) = delete;
    MuteScope& operator=(const MuteScope&) = delete;

private:
    GameContext& e_;
};

}  // namespace qb
