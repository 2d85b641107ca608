/*
 * Turns a pointer press into a pop sound and a sinking blend shape, with a coin and a second sound
 * if the object is tagged "hit". Each press starts its own WaitForBlend coroutine, which advances
 * one step per frame. A release stops every running coroutine and writes weight 0 to the first six
 * children of parent, wherever the pointer is.
 */
#include "toys/RUBBERDIMPLEMANAGER.h"

#include <string>

#include "shell/CoinLedger.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

void RUBBERDIMPLEMANAGER::Awake() { coins::FloorBalance(); }

void RUBBERDIMPLEMANAGER::Start() { coins::ShowBalance(counterText); }

void RUBBERDIMPLEMANAGER::Update() {
    const qb::InputSnapshot& in = press::input();
    if (in.pointerDown) {
        qb::RaycastHit hit;
        if (press::cast(in.pointerPosition, hit, press::Form::Unlimited)) {
            popsound->play();
            qb::GameObject& obj = press::hitObject(hit);
            if (obj.compareTag("hit")) {
                hitinfo = press::colliderObject(hit).ref();
                hitinfo.setLabel("hitinfo");
                sound->play();
                coins::AwardCoin(counterText);
            }
            // Whatever the tag; an object without a skinned mesh logs its start but does not move.
            StartCoroutine(WaitForBlend(obj.ref()));
        }
    }
    // Comes after the press branch, so when press and release fall in the same frame the routine
    // just started is stopped and the dimples end up at 0.
    if (in.pointerUp) {
        // Press animations halt where they are; the reset below wins.
        StopAllCoroutines();
        for (int i = 0; i < kDimples; ++i) {
            // Children are taken by position, so their order under parent matters: the dimples
            // must come first. A missing child or mesh throws with its index.
            qb::Transform* child = parent->transform().child(i);
            auto* skin = child ? child->gameObject().getComponent<qb::SkinnedMeshRenderer>() : nullptr;
            if (!skin) throw qb::EmptyReference("parent (skinned mesh of child " + std::to_string(i) + ")");
            skin->setBlendShapeWeight(0, 0.0f);
        }
    }
}

qb::Routine RUBBERDIMPLEMANAGER::WaitForBlend(qb::ObjectRef obj) {
    qb::log("blend run");
    // 1, 10, ..., 100 over twelve frames; the step that reaches 109 ends it.
    for (int weight = 1; weight <= 101; weight += 9) {
        // Looked up again in each frame, so the routine ends quietly if the object has no skinned
        // mesh or loses it on the way.
        auto* skin = obj->getComponent<qb::SkinnedMeshRenderer>();
        if (!skin) co_return;
        skin->setBlendShapeWeight(0, static_cast<float>(weight));
        co_await qb::nextFrame();
    }
}

QB_REGISTER(RUBBERDIMPLEMANAGER) {
    t.field("sound", &RUBBERDIMPLEMANAGER::sound, qb::required("must name the coin-tap sound source"))
        .field("counterText", &RUBBERDIMPLEMANAGER::counterText, qb::required("must name the coin label"))
        .field("popsound", &RUBBERDIMPLEMANAGER::popsound, qb::required("must name the pop sound source"))
        .field("parent", &RUBBERDIMPLEMANAGER::parent, qb::required("must name the board"));
    t.contract([](RUBBERDIMPLEMANAGER& c, qb::Contract& k) {
        // An empty parent is already covered by the required rule of its field.
        if (!c.parent) return;
        const int n = c.parent->transform().childCount();
        // Returning here keeps the loop below from dereferencing a child that does not exist. More
        // than six children are accepted, but only the first six are checked, as only those are
        // reset.
        if (!k.require(n >= RUBBERDIMPLEMANAGER::kDimples, k.name(c.parent),
                       "'" + qb::pathOf(*c.parent) + "' has " + std::to_string(n) +
                           " children but a release resets six dimples"))
            return;
        for (int i = 0; i < RUBBERDIMPLEMANAGER::kDimples; ++i) {
            qb::GameObject& d = c.parent->transform().child(i)->gameObject();
            auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
            k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), k.name(c.parent),
                      "dimple '" + qb::pathOf(d) + "' needs a skinned mesh with its pressed form as first blend shape");
        }
    });
}
