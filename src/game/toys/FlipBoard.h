// The flip boards: two faces of dimples; a held press sinks each fresh dimple, and when a
// cycle's presses are counted the board winds up, every dimple springs back, the colliders
// move to the other face and the board turns that face to the camera.
//
// Five controllers share this one implementation. What sets them apart is data (FlipRules);
// each class below only picks its rules.
#pragma once
#include <string>

#include "quibbet/AudioSource.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"
#include "quibbet/Ui.h"

/// Every point in which the five flip controllers differ.
struct FlipRules {
    /// Coin-ledger work of the creation step.
    enum class Creation {
        Floor,          // floor the balance
        None,           // nothing
        ShowThenFloor,  // show the balance, then floor it (and zero totalclicks when it floored)
    };
    enum class HitSound {
        PopSound,   // the controller's popsound
        HitObject,  // the sound source on the hit object, if it has one
    };
    enum class Tick { Medium, Soft };

    Creation creation;
    /// In the scene "Quibbet4": 3 presses per cycle, and only dimples 0 to 2 reset.
    bool quibbet4Rule;
    bool logTotal;     // writes the presses per cycle to the log at scene start
    HitSound hitSound;
    bool logCounter;   // writes the new count to the log on each press
    Tick tick;
    bool tickBeforeBlend;  // the haptic tick comes before the press animation starts
    bool logBlendRun;      // "blend run" when a press animation starts
};

namespace flip {
inline constexpr const char* kHitTag = "hit";
inline constexpr const char* kFace1Tag = "vantolldimple1";
inline constexpr const char* kFace2Tag = "vantolldimple2";
/// The scene whose name changes the cycle of the controllers with quibbet4Rule.
inline constexpr const char* kShortCycleScene = "Quibbet4";
inline constexpr int kShortCycle = 3;
}  // namespace flip

class FlipBoard : public qb::Component {
public:
    // Public fields, in declaration order (popsound is VantollQuibbet's alone; the field
    // table of the others leaves it out).
    qb::ObjectRef Layer;               // face 1, tagged "vantolldimple1"; its children are the dimples
    qb::Ref<qb::AudioSource> sound;    // the flip sound
    qb::ObjectRef Layer2;              // face 2, tagged "vantolldimple2"; child i faces child i of Layer
    qb::ObjectRef rotate;              // the board that turns
    qb::ObjectRef totalcounter;        // its child count is the presses per cycle
    qb::Ref<qb::Text> counterText;     // the coin label
    qb::Ref<qb::AudioSource> popsound; // the hit sound of VantollQuibbet

    void Awake() override;
    void Start() override;
    void Update() override;
    /// A board hidden during the wait before its wind-up (a customizer showing another
    /// shape) lost that routine; it starts it again when shown, so the board still flips.
    void OnEnable() override;

    const FlipRules& rules() const { return rules_; }

protected:
    explicit FlipBoard(const FlipRules& rules) : rules_(rules) { hitinfo.setLabel("hitinfo"); }

private:
    /// Whether the short-cycle rule applies here (the rule is on and the scene is "Quibbet4").
    bool shortCycle() const;
    /// Load_Scene resets the dimples [0, resetCount()) of both faces.
    int resetCount() const;
    void pressHandling();
    void cycleCheck();
    void playHitSound(qb::GameObject& hitObject);
    void hapticTick();
    qb::Routine WaitForBlend(qb::ObjectRef obj);
    qb::Routine waitandrotate();
    void Load_Scene();
    void fullrotate();
    /// The tag of the parent of the dimple pressed last ("" when it has none).
    std::string completedFaceTag() const;

    const FlipRules& rules_;
    qb::ObjectRef hitinfo;  // the dimple pressed last
    int counter = 0;        // presses counted in this cycle
    int assign_val = 0;     // the same count, one step behind inside a press
    int total = 0;          // presses per cycle
    int totalclicks = 0;    // set to 0 by the flooring creation step; nothing reads it
    bool windUpPending_ = false;  // a cycle ended and its wind-up has not started yet
};

// The table of differences.
namespace flip {
using C = FlipRules::Creation;
using S = FlipRules::HitSound;
using T = FlipRules::Tick;
//                                            creation          Quibbet4 logTotal hit sound     logCounter tick      tickFirst blendRun
inline constexpr FlipRules kVantollQuibbet       {C::Floor,         true,  false, S::PopSound,  true,  T::Medium, false, true};
inline constexpr FlipRules kVantollDimpleManager {C::None,          true,  true,  S::HitObject, false, T::Medium, false, false};
inline constexpr FlipRules kFlameController      {C::ShowThenFloor, false, false, S::HitObject, false, T::Soft,   false, false};
inline constexpr FlipRules kFootShapeController  {C::ShowThenFloor, false, false, S::HitObject, false, T::Soft,   true,  false};
inline constexpr FlipRules kTurtleShapeController{C::ShowThenFloor, false, false, S::HitObject, false, T::Soft,   false, false};
}  // namespace flip

class VantollQuibbet final : public FlipBoard {
public:
    VantollQuibbet() : FlipBoard(flip::kVantollQuibbet) {}
};
class VantollDimpleManager final : public FlipBoard {
public:
    VantollDimpleManager() : FlipBoard(flip::kVantollDimpleManager) {}
};
class FlameController final : public FlipBoard {
public:
    FlameController() : FlipBoard(flip::kFlameController) {}
};
class FootShapeController final : public FlipBoard {
public:
    FootShapeController() : FlipBoard(flip::kFootShapeController) {}
};
class TurtleShapeController final : public FlipBoard {
public:
    TurtleShapeController() : FlipBoard(flip::kTurtleShapeController) {}
};
