// What the scene graph and the engine's parts (renderer, UI, physics, audio, services) need of
// the running engine beyond the game's face: the scheduler, the input system, the running
// scenes' live lists, and the lifecycle calls a change in the object tree makes. The engine
// implements it (app/Engine.h); the parts never see the engine itself.
#pragma once
#include <memory>
#include <vector>

#include "quibbet/Game.h"

namespace qb {

class BoxCollider;
class Camera;
class Content;
class InputSystem;
class RecordingAds;
class Scene;
class Scheduler;

class SceneHost : public GameContext {
public:
    /// The running engine, null when none runs.
    static SceneHost* current();

    virtual Scheduler& scheduler() = 0;
    virtual InputSystem& inputSystem() = 0;
    virtual Content& content() = 0;
    virtual Scene& persistentScene() = 0;
    /// The ads service when it keeps what was asked of it (headless runs, tests), else null.
    virtual RecordingAds* recordingAds() = 0;
    /// True while a MuteScope is held: haptics requests and sound plays are dropped.
    virtual bool muted() const = 0;
    /// The variation of each sound's pitch and level: seeded from the run's seed apart from
    /// random(), so sounds never shift gameplay and a run with the same seed sounds the same.
    virtual Random& soundRandom() = 0;
    /// While set (a full-screen ad covers the game) a frame only reads input and dispatches UI
    /// clicks: no game step runs, no routine or tween advances and time stands still.
    virtual void setPaused(bool paused) = 0;
    /// Screen pixels at the left, top, right and bottom edges that the UI keeps clear.
    virtual glm::vec4 safeInsets() const = 0;

    // --- what runs this frame ---
    /// Every component of the running scenes, in scene order (objects active or not).
    virtual const std::vector<std::shared_ptr<Component>>& liveComponents() = 0;
    virtual const std::vector<BoxCollider*>& liveColliders() = 0;
    virtual const std::vector<Camera*>& liveCameras() = 0;

protected:
    SceneHost() = default;
    ~SceneHost() = default;

private:
    // Lifecycle: reached by the scene graph and, through EngineAccess, the engine's own parts.
    friend class GameObject;
    friend class Component;
    friend struct EngineAccess;
    virtual void activateTree(GameObject& o) = 0;
    virtual void deactivateTree(GameObject& o) = 0;
    virtual void awakeComponent(Component& c) = 0;
    virtual void enableComponent(Component& c) = 0;
    virtual void disableComponent(Component& c) = 0;
};

/// The engine's lifecycle calls for its own parts (services that build objects of their own).
/// Game code never reaches this; the objects it builds go through its face.
struct EngineAccess {
    static void activateTree(SceneHost& e, GameObject& o) { e.activateTree(o); }
};

}  // namespace qb
