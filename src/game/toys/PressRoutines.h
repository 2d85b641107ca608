// The timed routines the tilting and balloon boards share: a press that sinks a pressable in
// fixed weight steps (raising its opposite first), and a turn of the board to a pose; and what
// their content must give those routines.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "quibbet/AudioSource.h"
#include "quibbet/GameObject.h"
#include "quibbet/Registry.h"
#include "quibbet/Routine.h"
#include "quibbet/Tween.h"

namespace toyroutine {

/// The pause between the steps of every routine of these boards.
inline constexpr float kStepWait = 0.01f;

/// Weights of a press, one per step: first, first + step, ... up to last.
struct PressSteps {
    int first;
    int step;
    int last;
};
inline constexpr PressSteps kButtonSteps{4, 5, 24};  // four-button board
inline constexpr PressSteps kBallSteps{4, 5, 44};    // two-ball board and balloons

/// First step: `other` (if any) springs up to 0, `atStart` runs, `pushed` goes to the first
/// weight. Each later step applies the next weight; `beforeLast` runs just before the last
/// one is applied. The step after the last ends the routine.
qb::Routine press(qb::ObjectRef pushed, qb::ObjectRef other, PressSteps steps, std::function<void()> atStart,
                  std::function<void()> beforeLast);

/// The turn tween a board is running, kept by its controller. While a face's condition
/// holds the boards start a turn routine in every frame; restarting an out-quad tween each
/// frame would crawl towards the pose instead of turning in its duration, so a turn to the
/// pose the board is already heading for (or resting in) keeps the running tween.
struct RunningTurn {
    qb::TweenHandle handle;
    glm::vec3 target{0.0f};
};

/// Waits `delay` seconds (none when 0), runs `before`, tweens the world rotation of `board`
/// to `target` over `duration` (out-quad), runs `after`, then waits one step and ends.
/// `running` belongs to the controller that starts the routine (routines die with it).
qb::Routine turn(float delay, qb::ObjectRef board, glm::vec3 target, float duration, RunningTurn* running,
                 std::function<void()> before, std::function<void()> after);

/// The first blend-shape weight of a pressable (a missing skinned mesh is an empty reference).
void setWeight(qb::GameObject& o, float w);

/// A pressable as the routines use it: tagged `tag` (the press tests the hit for it), its own
/// box collider, a skinned mesh with the pushed-in form as first blend shape.
void checkPressable(const qb::GameObject& o, const std::string& field, const std::string& tag, qb::Contract& k);

/// The rule of a list of sound sources: at least `n`, none empty.
qb::FieldRule soundsRule(std::size_t n);
/// Of a list of sound sources that held its rule: those at `onEnable` play when enabled (the
/// held sounds are started by enabling them), those at `startOff` start disabled.
void checkSounds(const std::vector<qb::Ref<qb::AudioSource>>& list, std::initializer_list<std::size_t> onEnable,
                 std::initializer_list<std::size_t> startOff, qb::Contract& k);

}  // namespace toyroutine
