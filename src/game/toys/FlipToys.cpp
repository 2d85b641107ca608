// Field tables and content contracts of the five flip controllers: one description, told
// per class only where the rules differ.
#include <functional>
#include <string>

#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"
#include "toys/FlipBoard.h"

namespace {

std::string where(const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; }

// A dimple: tagged "hit", a skinned mesh with its pressed form, a box collider.
void checkDimple(qb::GameObject& d, const std::string& field, qb::Contract& k) {
    k.require(d.compareTag(flip::kHitTag), field, "dimple " + where(d) + " must be tagged \"hit\", not \"" + d.tag() + "\"");
    auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
    k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), field,
              "dimple " + where(d) + " needs a skinned mesh with its pressed form as first blend shape");
    k.require(d.getComponent<qb::BoxCollider>() != nullptr, field, "dimple " + where(d) + " needs a box collider");
}

bool checkFace(const qb::ObjectRef& face, const char* field, const char* tag, qb::Contract& k) {
    if (!k.require(static_cast<bool>(face), field, "must name the face object")) return false;
    k.require(face->compareTag(tag), field,
              where(*face) + " must be tagged \"" + tag + "\", not \"" + face->tag() + "\"");
    for (auto& d : face->children()) checkDimple(*d, field, k);
    return true;
}

// Every collider the default ray can reach needs a sound source on its hit object.
void checkReachableSounds(FlipBoard& c, qb::Contract& k) {
    std::function<void(qb::GameObject&)> walk = [&](qb::GameObject& o) {
        auto* box = o.getComponent<qb::BoxCollider>();
        if (box && (qb::Physics::kDefaultRaycastLayers & (1u << o.layer()))) {
            qb::GameObject* hitObject = &o;
            for (qb::GameObject* p = &o; p; p = p->parent())
                if (p->getComponent<qb::Rigidbody>()) { hitObject = p; break; }
            k.require(hitObject->getComponent<qb::AudioSource>() != nullptr, "(hit sound)",
                      "the ray can hit " + where(o) + " but " + where(*hitObject) +
                          " has no sound source to play (this controller plays the hit object's sound)");
        }
        for (auto& ch : o.children()) walk(*ch);
    };
    if (qb::Scene* s = c.gameObject().scene())
        for (auto& r : s->roots()) walk(*r);
}

void flipContract(FlipBoard& c, qb::Contract& k) {
    const std::string scene = c.gameObject().scene() ? c.gameObject().scene()->name() : std::string();
    const bool shortCycle = c.rules().quibbet4Rule && scene == flip::kShortCycleScene;

    const bool face1 = checkFace(c.Layer, "Layer", flip::kFace1Tag, k);
    const bool face2 = checkFace(c.Layer2, "Layer2", flip::kFace2Tag, k);
    const int dimples = face1 ? c.Layer->transform().childCount() : 0;
    const int resetRange = shortCycle ? flip::kShortCycle : dimples;
    if (face1) {
        k.require(dimples >= 1, "Layer", where(*c.Layer) + " holds no dimples");
        if (shortCycle)
            k.require(dimples >= flip::kShortCycle, "Layer",
                      where(*c.Layer) + " needs at least 3 dimples: in \"Quibbet4\" the reset covers dimples 0 to 2");
    }
    if (face2)
        k.require(c.Layer2->transform().childCount() >= resetRange, "Layer2",
                  where(*c.Layer2) + " holds " + std::to_string(c.Layer2->transform().childCount()) +
                      " dimples but the reset covers " + std::to_string(resetRange));

    k.require(static_cast<bool>(c.rotate), "rotate", "must name the board that turns");
    k.require(static_cast<bool>(c.sound), "sound", "must name the flip sound source");
    k.require(static_cast<bool>(c.counterText), "counterText", "must name the coin label");
    if (c.rules().hitSound == FlipRules::HitSound::PopSound)
        k.require(static_cast<bool>(c.popsound), "popsound", "must name the pop sound source");
    else
        checkReachableSounds(c, k);

    if (k.require(static_cast<bool>(c.totalcounter), "totalcounter", "must name the object whose children count the presses")) {
        const int n = c.totalcounter->transform().childCount();
        if (k.require(n >= 1, "totalcounter",
                      where(*c.totalcounter) + " has no child: a cycle needs at least one press, or the board flips every frame") &&
            !shortCycle && face1)
            k.require(n == dimples, "totalcounter",
                      where(*c.totalcounter) + " has " + std::to_string(n) + " children but face 1 has " +
                          std::to_string(dimples) + " dimples; a cycle is one press of each");
    }
}

template <class T>
void describeFlip(qb::TypeBuilder<T>& t) {
    t.field("Layer", &T::Layer)
        .field("sound", &T::sound)
        .field("Layer2", &T::Layer2)
        .field("rotate", &T::rotate)
        .field("totalcounter", &T::totalcounter)
        .field("counterText", &T::counterText);
    t.contract([](T& c, qb::Contract& k) { flipContract(c, k); });
}

}  // namespace

QB_REGISTER(VantollQuibbet) {
    describeFlip(t);
    t.field("popsound", &VantollQuibbet::popsound);
}
QB_REGISTER(VantollDimpleManager) { describeFlip(t); }
QB_REGISTER(FlameController) { describeFlip(t); }
QB_REGISTER(FootShapeController) { describeFlip(t); }
QB_REGISTER(TurtleShapeController) { describeFlip(t); }
