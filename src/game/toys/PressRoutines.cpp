/*
 * Runs a press and a board turn as coroutines, and checks that the content has what they rely on.
 * A press writes blend shape 0 through setWeight, while a turn goes through tweenTo, which decides
 * from the caller's RunningTurn and the board's present rotation whether a new tween is needed.
 * Callers hook in their own state changes as callbacks, and those of a turn run whether or not a
 * tween starts.
 */
#include "toys/PressRoutines.h"

#include <cmath>
#include <string>

#include "quibbet/Game.h"
#include "quibbet/MathUtil.h"
#include "quibbet/Components.h"
#include "quibbet/Physics.h"
#include "quibbet/Scene.h"

namespace toyroutine {

namespace {

// q and -q are the same rotation, hence the absolute value. For unit quaternions the dot product
// is the cosine of half the angle between them, so the limit accepts about 0.16 degrees.
bool samePose(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f; }

void tweenTo(qb::GameObject& board, glm::vec3 target, float duration, RunningTurn& running) {
    qb::TweenManager& tw = qb::engine().tweens();
    // An active tween is judged by its target, since the board's rotation is still on its way;
    // only without one does the rotation tell whether the pose is reached.
    if (tw.active(running.handle)) {
        if (running.target == target) return;
    } else if (samePose(board.transform().rotation(), qb::quatFromEuler(target))) {
        return;
    }
    running = RunningTurn{tw.rotate(board, target, duration), target};
}

}  // namespace

void setWeight(qb::GameObject& o, float w) {
    auto* s = o.getComponent<qb::SkinnedMeshRenderer>();
    if (!s) throw qb::EmptyReference("skinned mesh of '" + o.name() + "'");
    s->setBlendShapeWeight(0, w);
}

qb::Routine press(qb::ObjectRef pushed, qb::ObjectRef other, PressSteps steps, std::function<void()> atStart,
                  std::function<void()> beforeLast) {
    if (other) setWeight(*other, 0);
    if (atStart) atStart();
    int weight = steps.first;
    setWeight(*pushed, static_cast<float>(weight));
    co_await qb::WaitForSeconds(kStepWait);
    // kButtonSteps gives 4, 9, 14, 19, 24. The final weight passes last when last - first is no
    // multiple of step, and beforeLast never runs if first is already at or past last.
    while (weight < steps.last) {
        weight += steps.step;
        if (weight >= steps.last && beforeLast) beforeLast();
        setWeight(*pushed, static_cast<float>(weight));
        co_await qb::WaitForSeconds(kStepWait);
    }
}

qb::Routine turn(float delay, qb::ObjectRef board, glm::vec3 target, float duration, RunningTurn* running,
                 std::function<void()> before, std::function<void()> after) {
    if (delay > 0) co_await qb::WaitForSeconds(delay);
    if (before) before();
    tweenTo(*board, target, duration, *running);
    if (after) after();
    co_await qb::WaitForSeconds(kStepWait);
}

// --- content --------------------------------------------------------------------------------

void checkPressable(const qb::GameObject& o, const std::string& field, const std::string& tag, qb::Contract& k) {
    const std::string at = "'" + qb::pathOf(o) + "'";
    k.require(o.compareTag(tag), field, at + " must be tagged \"" + tag + "\", not \"" + o.tag() + "\"");
    k.require(o.getComponent<qb::BoxCollider>() != nullptr, field, at + " needs a box collider");
    // setWeight writes blend shape 0, so a mesh without any shape is reported here.
    auto* skin = o.getComponent<qb::SkinnedMeshRenderer>();
    k.require(skin && skin->mesh && !skin->mesh.get()->blendShapes.empty(), field,
              at + " needs a skinned mesh with its pushed-in form as first blend shape");
}

qb::FieldRule soundsRule(std::size_t n) {
    return qb::optional().atLeast(n, "holds {count} sources but needs " + std::to_string(n)).everyEntry();
}

void checkSounds(const std::vector<qb::Ref<qb::AudioSource>>& list, std::initializer_list<std::size_t> onEnable,
                 std::initializer_list<std::size_t> startOff, qb::Contract& k) {
    for (std::size_t i : onEnable) k.require(list[i]->playOnAwake, k.name(list, i), "must play when it is enabled (playOnAwake)");
    for (std::size_t i : startOff) k.require(!list[i]->enabled(), k.name(list, i), "must start disabled");
}

}  // namespace toyroutine
