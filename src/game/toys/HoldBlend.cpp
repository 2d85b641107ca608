/*
 * Sinks its own object while pressed and ramps the first blend shape of a group of children up,
 * then back down after release. Update starts wait on a press that hits this object, and on
 * release stops it and starts waitback. The two routines meet in blendval: wait stores each value
 * it applies, and waitback begins from the stored one. The rules set the steps, the top, the
 * haptics, the sound stops and the coin.
 */
#include "toys/HoldBlend.h"

#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

namespace {

// One past the top, as the ramp stops before applying this value: 100 is the highest possible
// weight.
constexpr int kHundredEnd = 101;
constexpr int kChildrenLess = 15;  // the ramp ends at children - 15, so its top is children - 16

}  // namespace

// Acts on this object's own mesh, which jumps between 0 and 100; the gradual ramp belongs to the
// group.
void HoldBlend::setOwnWeight(float w) {
    auto* s = gameObject().getComponent<qb::SkinnedMeshRenderer>();
    if (!s) throw qb::EmptyReference("skinned mesh of '" + gameObject().name() + "'");
    s->setBlendShapeWeight(0, w);
}

void HoldBlend::Update() {
    const qb::InputSnapshot& in = press::input();
    if (in.pointerDown) {
        qb::RaycastHit hit;
        // The match is by name, so objects that share a name all respond to a hit on one of them.
        if (press::cast(in.pointerPosition, hit, press::Form::Unlimited) &&
            press::hitObject(hit).name() == gameObject().name()) {
            setOwnWeight(100.0f);
            // Kept so that the release can stop a ramp still climbing; otherwise it would work
            // against waitback.
            lastcoroutine = StartCoroutine(wait());
            sound->play();
            if (rules_.haptic == HoldBlendRules::Haptic::SoftTick) {
                VibrationManager::Instance().SoftVibration();
            } else {
                VibrationManager::Instance().ContinueVibaration(holdblend::kIntensity, holdblend::kSharpness,
                                                                holdblend::kDuration);
            }
            if (rules_.paysCoin) coins::AwardCoin(counterText);
        }
    }
    // Anywhere on the screen, whether or not this object was pressed.
    if (in.pointerUp) {
        setOwnWeight(0.0f);
        if (lastcoroutine) StopCoroutine(lastcoroutine);
        sound->play();
        if (rules_.haptic == HoldBlendRules::Haptic::Continuous) VibrationManager::Instance().StopVibration();
        // Not kept: a later press does not stop it.
        StartCoroutine(waitback());
    }
}

// An exclusive end, worked out again at each step of wait. With 40 children it is 25, so no value
// above 24 is applied.
int HoldBlend::pressEnd() const {
    if (rules_.top == HoldBlendRules::Top::Hundred) return kHundredEnd;
    return animparent->transform().childCount() - kChildrenLess;
}

void HoldBlend::applyToGroup(int v) {
    for (auto& child : animparent->children()) {
        auto* s = child->getComponent<qb::SkinnedMeshRenderer>();
        if (!s) throw qb::EmptyReference("animparent (skinned mesh of '" + child->name() + "')");
        s->setBlendShapeWeight(0, static_cast<float>(v));
    }
}

qb::Routine HoldBlend::wait() {
    // Starting from blendval lets a new press continue from the stored weight instead of dropping
    // the group to 0.
    int v = rules_.rampFromBlendval ? blendval : 0;
    for (;;) {
        // Tested before anything is applied, so a start at or past the end leaves the group as it
        // is.
        if (v >= pressEnd()) co_return;
        // Stored before the frame wait, so a release at this point starts from the weight now on
        // screen.
        blendval = v;
        applyToGroup(v);
        co_await qb::nextFrame();
        // v is still the value applied before the wait, so the sound stops a frame after that
        // value appears.
        const bool stop = rules_.top == HoldBlendRules::Top::Hundred ? v >= rules_.pressSoundStopFrom
                                                                     : v == pressEnd() - 1;
        if (stop) sound->stop();
        v += rules_.pressStep;
    }
}

// With blendval 10 and a step of 3 it applies 10, 7, 4 and 1, then ends at -2 with the group
// resting at 1.
qb::Routine HoldBlend::waitback() {
    int v = blendval;
    for (;;) {
        // No value of 0 or less is applied: the group rests at the smallest positive one.
        if (v <= 0) co_return;
        // When set, blendval follows the way down, and a ramp that starts from it picks up there;
        // when not, it keeps the last value of the press.
        if (rules_.releaseWritesBlendval) blendval = v;
        applyToGroup(v);
        co_await qb::nextFrame();
        // The exact form stops the sound at one value, the other at each step from the limit down.
        const bool stop = rules_.releaseSoundStopExact ? v == rules_.releaseSoundStopAtMost
                                                       : v <= rules_.releaseSoundStopAtMost;
        if (stop) sound->stop();
        v -= rules_.releaseStep;
    }
}

// --- field tables and content contracts --------------------------------------------------------

namespace {

// Checks what the routines would otherwise throw on at run time: the object's own mesh, and one on
// each child of the group.
void holdContract(HoldBlend& c, qb::Contract& k) {
    qb::GameObject& self = c.gameObject();
    auto* skin = self.getComponent<qb::SkinnedMeshRenderer>();
    k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), "(own object)",
              "'" + qb::pathOf(self) + "' needs a skinned mesh with its pressed form as first blend shape");
    k.require(self.getComponent<qb::BoxCollider>() != nullptr, "(own object)",
              "'" + qb::pathOf(self) + "' needs a collider: a press is a hit on this object's name");
    if (!c.animparent) return;
    const std::string field = k.name(c.animparent);
    const int n = c.animparent->transform().childCount();
    k.require(n > 0, field, "'" + qb::pathOf(*c.animparent) + "' has no children to ramp");
    // With 16 children the end is 1 and just 0 would be applied; 17 is the first count that moves
    // the group, to 1.
    if (c.rules().top == HoldBlendRules::Top::ChildrenLess16)
        k.require(n > 16, field,
                  "'" + qb::pathOf(*c.animparent) + "' has " + std::to_string(n) +
                      " children; the press ramp runs to the child count minus 16, so it needs more than 16");
    for (auto& ch : c.animparent->children()) {
        auto* s = ch->getComponent<qb::SkinnedMeshRenderer>();
        k.require(s && s->mesh && !s->mesh->blendShapes.empty(), field,
                  "'" + qb::pathOf(*ch) + "' needs a skinned mesh with its animated form as first blend shape");
    }
}

template <class T>
void describeHold(qb::TypeBuilder<T>& t) {
    // The coin label is left out because it matters only to rules that pay a coin.
    t.field("sound", &T::sound, qb::required("must name the sound source"))
        .field("animparent", &T::animparent, qb::required("must name the object whose children are ramped"));
    t.contract([](T& c, qb::Contract& k) { holdContract(c, k); });
}

}  // namespace

QB_REGISTER(flowerblendmanager) {
    describeHold(t);
    // Required only if paysCoin is set, since Update passes the label to the ledger in that case
    // alone.
    t.field("counterText", &flowerblendmanager::counterText,
            qb::required("must name the coin label").onlyWhen<HoldBlend>([](const HoldBlend& c) { return c.rules().paysCoin; }));
}
QB_REGISTER(midbuttonanimmanager) { describeHold(t); }
