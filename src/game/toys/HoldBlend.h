// The hold-press toys: a controller on the pressable object itself. A press snaps the object
// to its pressed shape, plays its sound, starts a haptic effect and ramps the blend weight of
// the children of `animparent` up frame by frame; a release anywhere snaps it back, plays the
// sound again and ramps the group down.
//
// Two controllers share this one implementation; what sets them apart is data (HoldBlendRules).
#pragma once
#include "quibbet/AudioSource.h"
#include "quibbet/GameObject.h"
#include "quibbet/Routine.h"
#include "quibbet/Ui.h"

/// Every point in which the two hold-press controllers differ.
struct HoldBlendRules {
    enum class Haptic {
        SoftTick,    // SoftVibration at the press, nothing at the release
        Continuous,  // ContinueVibaration(0.2, 0.2, 3) at the press, StopVibration at the release
    };
    /// Where the press ramp ends: after 100, or at the child count of animparent minus 16.
    enum class Top { Hundred, ChildrenLess16 };

    bool paysCoin;           // one coin per press, shown in counterText
    Haptic haptic;
    bool rampFromBlendval;   // the press ramp starts at blendval, else at 0
    int pressStep;
    Top top;
    int releaseStep;
    /// The press ramp stops the sound after applying this value or more (Top::Hundred only;
    /// with ChildrenLess16 it stops after applying the top).
    int pressSoundStopFrom;
    /// The release ramp stops the sound after applying a value of at most this...
    int releaseSoundStopAtMost;
    /// ...and, when set, only after exactly that value.
    bool releaseSoundStopExact;
    bool releaseWritesBlendval;
};

class HoldBlend : public qb::Component {
public:
    // Public fields, in declaration order (counterText is flowerblendmanager's alone; the
    // field table of the other leaves it out).
    qb::Ref<qb::AudioSource> sound;  // at press and release; stopped by the ramps near their ends
    qb::ObjectRef animparent;        // its direct children are ramped together
    qb::Ref<qb::Text> counterText;   // the coin label

    void Update() override;

    const HoldBlendRules& rules() const { return rules_; }
    int blendValue() const { return blendval; }

protected:
    explicit HoldBlend(const HoldBlendRules& rules) : rules_(rules) {}

private:
    qb::Routine wait();
    qb::Routine waitback();
    /// The value after which the press ramp ends without applying (read afresh at each step).
    int pressEnd() const;
    void applyToGroup(int v);
    void setOwnWeight(float w);

    const HoldBlendRules& rules_;
    int blendval = 0;
    qb::RoutineHandle lastcoroutine;
};

namespace holdblend {
using H = HoldBlendRules::Haptic;
using T = HoldBlendRules::Top;
//                                       coin   haptic         fromBlendval step top                release  stop>=  stop<=  exact  release writes
inline constexpr HoldBlendRules kFlower   {true,  H::SoftTick,   true,        5,   T::Hundred,        4,       95,     5,      false, true};
inline constexpr HoldBlendRules kMidButton{false, H::Continuous, false,       1,   T::ChildrenLess16, 1,       0,      1,      true,  false};
/// The continuous vibration of a held mid button.
inline constexpr float kIntensity = 0.2f, kSharpness = 0.2f, kDuration = 3.0f;
}  // namespace holdblend

class flowerblendmanager final : public HoldBlend {
public:
    flowerblendmanager() : HoldBlend(holdblend::kFlower) {}
};
class midbuttonanimmanager final : public HoldBlend {
public:
    midbuttonanimmanager() : HoldBlend(holdblend::kMidButton) {}
};
