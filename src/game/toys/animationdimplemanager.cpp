/*
 * Sinks a tapped dimple while the pointer is held and lets it rise after the release. Update
 * handles the pointer: going down recolours the board and, for a hit under "root", starts
 * waitopenblend; going up stops that coroutine and starts changeVal as a repeating invocation. The
 * depth in val links the two, since the rise begins from whatever the sinking last wrote. The next
 * pointer-down cancels the repetition, so sinking and rising do not run together. The camera
 * switch stands apart from all this and keeps its own flag.
 */
#include "toys/animationdimplemanager.h"

#include <functional>
#include <limits>
#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Game.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

namespace {

// Used both as the delay before the first step and as the interval between steps.
constexpr float kSpringStep = 0.1f;  // seconds between spring-back steps, and before the first
constexpr int kSpringRise = 20;

}  // namespace

void animationdimplemanager::Start() { val = 0; }

void animationdimplemanager::Update() {
    const qb::InputSnapshot& in = press::input();
    if (in.pointerDown) {
        qb::RaycastHit hit;
        if (press::cast(in.pointerPosition, hit, press::Form::Unlimited)) {
            // Comes before the test for "root", so a hit on any collider changes the colour, while
            // coin, sound and sinking need a dimple.
            recolour(qb::engine().random().range(0, kColours));
            // The test is on the top of the hierarchy, so a collider at any depth below "root"
            // counts. changeVal looks only at the direct children of "root", so a dimple has to
            // sit directly under it to rise again.
            qb::GameObject& top = press::topmostAncestor(hit);
            if (top.name() == kRoot) {
                coins::AwardCoin(amounttext);
                qb::log(top.name());
                qb::GameObject& dimple = press::colliderObject(hit);
                hitobj = dimple.ref();
                hitobj.setLabel("hitobj");
                // The coroutine takes its own copy of the reference, so a later tap that
                // overwrites hitobj does not redirect it.
                StartCoroutine(waitopenblend(hitobj));
                VibrationManager::Instance().SoftVibration();
                // A sound already playing is left to run on instead of starting again.
                if (!sound->isPlaying()) sound->play();
            }
        }
        // Hit or not: a spring-back still running stops where it is.
        CancelInvoke();
    }
    if (in.pointerUp) {
        sound->stop();
        // Freezes the sinking at the depth held in val, which must happen before the rise starts,
        // or both would write the weight.
        StopAllCoroutines();
        // With val at 0 or below there is nothing to raise. A tap that misses the dimples pauses a
        // rise, and its release resumes it from the same val if that is still above 0.
        if (val > 0) InvokeRepeating("changeVal", kSpringStep, kSpringStep);
    }
}

void animationdimplemanager::recolour(int h) {
    // An index beyond the list throws here, before any child has been changed.
    const qb::MaterialPtr& m = randmats.at(static_cast<std::size_t>(h));
    for (auto& child : parent->children()) {
        auto* skin = child->getComponent<qb::SkinnedMeshRenderer>();
        // Children are handled one by one, so a throw leaves those before this one already
        // recoloured.
        if (!skin) throw qb::EmptyReference("parent (skinned mesh of '" + child->name() + "')");
        skin->setMaterial(m);
        qb::Transform* first = child->transform().child(0);
        auto* plain = first ? first->gameObject().getComponent<qb::MeshRenderer>() : nullptr;
        if (!plain) throw qb::EmptyReference("parent (mesh on the first child of '" + child->name() + "')");
        plain->setMaterial(m);
    }
}

qb::Routine animationdimplemanager::waitopenblend(qb::ObjectRef obj) {
    // 0, 2, ..., 100: 51 frames to full depth; the step that reaches 102 ends it.
    for (int v = 0; v < 101; v += 2) {
        // Kept up to date on each frame because the release can come at any point: let go at 30,
        // and the first rising step sets 10.
        val = v;
        qb::log(std::to_string(v));
        auto* skin = obj->getComponent<qb::SkinnedMeshRenderer>();
        if (!skin) throw qb::EmptyReference("skinned mesh of '" + obj->name() + "'");
        skin->setBlendShapeWeight(0, static_cast<float>(v));
        co_await qb::nextFrame();
    }
}

void animationdimplemanager::changeVal() {
    // val falls for as long as no tap comes; held at the bottom of int rather than overflowing.
    if (val >= std::numeric_limits<int>::min() + kSpringRise) val -= kSpringRise;
    qb::GameObject* root = qb::engine().findActive(kRoot);
    if (!root) throw qb::EmptyReference("the object named \"root\"");
    for (auto& child : root->children()) {
        auto* skin = child->getComponent<qb::SkinnedMeshRenderer>();
        // Each dimple still above 0 gets the shared val, not its own weight less 20: one left at
        // 80 by an earlier tap drops to 10 along with one released at 30. Dimples at 0 or below
        // are skipped, so untouched ones stay flat.
        if (skin && skin->getBlendShapeWeight(0) > 0.0f) skin->setBlendShapeWeight(0, static_cast<float>(val));
    }
}

void animationdimplemanager::changecam() {
    // The flag, not the cameras' real state, decides the direction, so switching a camera
    // elsewhere would put the two out of step.
    if (isfrontcam) {
        frontcam->setActive(false);
        rarecam->setActive(true);
        isfrontcam = false;
    } else {
        frontcam->setActive(true);
        rarecam->setActive(false);
        isfrontcam = true;
    }
}

QB_REGISTER(animationdimplemanager) {
    using A = animationdimplemanager;
    t.field("parent", &A::parent, qb::required("must name the board whose children are recoloured"))
        .field("randmats", &A::randmats,
               qb::optional().atLeast(A::kColours, "holds {count} materials but a tap picks one of six").everyEntry())
        .field("frontcam", &A::frontcam, qb::required("must name the front camera").carrying<qb::Camera>("{name} has no Camera"))
        .field("rarecam", &A::rarecam, qb::required("must name the rear camera").carrying<qb::Camera>("{name} has no Camera"))
        .field("sound", &A::sound, qb::required("must name the press sound source"))
        .field("amounttext", &A::amounttext, qb::required("must name the coin label"));
    // Update also names changeVal by string for the repeating invocation, so a rename has to cover
    // both places.
    t.op("changecam", &A::changecam).op("changeVal", &A::changeVal);
    t.contract([](A& c, qb::Contract& k) {
        // Mirrors what recolour needs of each child, so a board that would make it throw on a tap
        // is reported beforehand.
        if (c.parent)
            for (auto& child : c.parent->children()) {
                const std::string at = "'" + qb::pathOf(*child) + "'";
                k.require(child->getComponent<qb::SkinnedMeshRenderer>() != nullptr, k.name(c.parent), at + " needs a skinned mesh");
                qb::Transform* first = child->transform().child(0);
                k.require(first && first->gameObject().getComponent<qb::MeshRenderer>(), k.name(c.parent),
                          at + " needs a first child with a mesh to recolour");
            }
        // Exactly one "root", whose children are the dimples.
        int roots = 0;
        // Holds the last match found, and is used only once the count is known to be exactly 1.
        qb::GameObject* root = nullptr;
        if (qb::Scene* s = c.gameObject().scene())
            s->forEachObject([&](qb::GameObject& o) {
                if (o.name() == A::kRoot) {
                    ++roots;
                    root = &o;
                }
            });
        // The && keeps root from being dereferenced when none was found. It must have no parent
        // because Update compares the name of the topmost ancestor.
        if (k.require(roots == 1, "(root)",
                      "the scene needs exactly one object named \"root\", found " + std::to_string(roots)) &&
            k.require(root->parent() == nullptr, "(root)", "\"root\" must be the top of its hierarchy")) {
            k.require(root->transform().childCount() > 0, "(root)", "\"root\" holds no dimples");
            for (auto& d : root->children()) {
                auto* skin = d->getComponent<qb::SkinnedMeshRenderer>();
                const std::string at = "dimple '" + qb::pathOf(*d) + "'";
                k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), "(root)",
                          at + " needs a skinned mesh with its pressed form as first blend shape");
                k.require(d->getComponent<qb::BoxCollider>() != nullptr, "(root)", at + " needs a box collider");
            }
        }
        // isfrontcam starts as true, so the scene has to start with the front camera active for
        // the first changecam to switch to the rear one.
        if (c.frontcam && c.rarecam)
            k.require(c.frontcam->activeSelf() && !c.rarecam->activeSelf(), k.name(c.frontcam),
                      "the front camera must be the active one at scene start, the rear one inactive");
    });
}
