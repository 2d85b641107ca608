#include "toys/PressRoutines.h"

#include <cmath>
#include <string>

#include "quibbet/Game.h"
#include "quibbet/MathUtil.h"
#include "quibbet/Components.h"

namespace toyroutine {

namespace {

bool samePose(const glm::quat& a, const glm::quat& b) { return std::abs(glm::dot(a, b)) > 1.0f - 1e-6f; }

void tweenTo(qb::GameObject& board, glm::vec3 target, float duration, RunningTurn& running) {
    qb::TweenManager& tw = qb::engine().tweens();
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

}  // namespace toyroutine
