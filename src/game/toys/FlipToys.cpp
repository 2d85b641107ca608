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
    // The tag is what pressHandling tests before it counts a hit; an untagged dimple would sound
    // but never sink.
    k.require(d.compareTag(flip::kHitTag), field, "dimple " + where(d) + " must be tagged \"hit\", not \"" + d.tag() + "\"");
    auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
    // The tests run left to right, so a missing renderer or mesh fails the check without being
    // dereferenced.
    k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), field,
              "dimple " + where(d) + " needs a skinned mesh with its pressed form as first blend shape");
    // Needed twice: the press ray hits it, and the reset switches it on or off.
    k.require(d.getComponent<qb::BoxCollider>() != nullptr, field, "dimple " + where(d) + " needs a box collider");
}

// Checks the face's own tag, then its direct children, which are the objects the reset reaches by
// index.
bool checkFace(const qb::ObjectRef& face, const char* tag, qb::Contract& k) {
    // An empty reference is left to the required rule of the field table, which has its own
    // message.
    if (!face) return false;
    const std::string field = k.name(face);
    k.require(face->compareTag(tag), field,
              where(*face) + " must be tagged \"" + tag + "\", not \"" + face->tag() + "\"");
    for (auto& d : face->children()) checkDimple(*d, field, k);
    return true;
}

// Every collider the default ray can reach needs a sound source on its hit object.
void checkReachableSounds(FlipBoard& c, qb::Contract& k) {
    qb::Scene* s = c.gameObject().scene();
    // An object outside a scene has no neighbours to search, so nothing is checked.
    if (!s) return;
    s->forEachObject([&](qb::GameObject& o) {
        auto* box = o.getComponent<qb::BoxCollider>();
        // The mask holds one bit per layer: an object on layer 3 is tested against bit value 8.
        // Layers outside the mask are skipped.
        if (box && (qb::Physics::kDefaultRaycastLayers & (1u << o.layer()))) {
            // A collider stands for itself unless it or an ancestor has a rigidbody; the nearest
            // one then becomes the hit object. A box two levels below a rigidbody thus needs the
            // sound on that rigidbody's object.
            qb::GameObject* hitObject = &o;
            for (qb::GameObject* p = &o; p; p = p->parent())
                if (p->getComponent<qb::Rigidbody>()) { hitObject = p; break; }
            k.require(hitObject->getComponent<qb::AudioSource>() != nullptr, "(hit sound)",
                      "the ray can hit " + where(o) + " but " + where(*hitObject) +
                          " has no sound source to play (this controller plays the hit object's sound)");
        }
    });
}

void flipContract(FlipBoard& c, qb::Contract& k) {
    const std::string scene = c.gameObject().scene() ? c.gameObject().scene()->name() : std::string();
    // Uses the name of the scene that holds the component, so the rule can be judged without
    // asking which scene is active.
    const bool shortCycle = c.rules().quibbet4Rule && scene == flip::kShortCycleScene;

    const bool face1 = checkFace(c.Layer, flip::kFace1Tag, k);
    const bool face2 = checkFace(c.Layer2, flip::kFace2Tag, k);
    const int dimples = face1 ? c.Layer->transform().childCount() : 0;
    // With 20 dimples on face 1 the reset covers 20, but 3 under the short cycle.
    const int resetRange = shortCycle ? flip::kShortCycle : dimples;
    if (face1) {
        k.require(dimples >= 1, k.name(c.Layer), where(*c.Layer) + " holds no dimples");
        if (shortCycle)
            k.require(dimples >= flip::kShortCycle, k.name(c.Layer),
                      where(*c.Layer) + " needs at least 3 dimples: in \"Quibbet4\" the reset covers dimples 0 to 2");
    }
    // Face 2 may hold more dimples than the range, not fewer: childOf throws at the first index it
    // cannot find.
    if (face2)
        k.require(c.Layer2->transform().childCount() >= resetRange, k.name(c.Layer2),
                  where(*c.Layer2) + " holds " + std::to_string(c.Layer2->transform().childCount()) +
                      " dimples but the reset covers " + std::to_string(resetRange));

    // Skipped for PopSound, where the hit object's own source is not used.
    if (c.rules().hitSound != FlipRules::HitSound::PopSound) checkReachableSounds(c, k);

    if (c.totalcounter) {
        const int n = c.totalcounter->transform().childCount();
        // The short cycle takes its length from kShortCycle, so there the child count need not
        // match the dimples. Elsewhere 10 children against 12 dimples would flip the board with
        // two still unpressed.
        if (k.require(n >= 1, k.name(c.totalcounter),
                      where(*c.totalcounter) + " has no child: a cycle needs at least one press, or the board flips every frame") &&
            !shortCycle && face1)
            k.require(n == dimples, k.name(c.totalcounter),
                      where(*c.totalcounter) + " has " + std::to_string(n) + " children but face 1 has " +
                          std::to_string(dimples) + " dimples; a cycle is one press of each");
    }
}

// Shared by the five registrations, so a field or rule added here reaches them all.
template <class T>
void describeFlip(qb::TypeBuilder<T>& t) {
    t.field("Layer", &T::Layer, qb::required("must name the face object"))
        .field("sound", &T::sound, qb::required("must name the flip sound source"))
        .field("Layer2", &T::Layer2, qb::required("must name the face object"))
        .field("rotate", &T::rotate, qb::required("must name the board that turns"))
        .field("totalcounter", &T::totalcounter, qb::required("must name the object whose children count the presses"))
        .field("counterText", &T::counterText, qb::required("must name the coin label"));
    // The lambda takes the concrete type and passes it on as a FlipBoard, which lets one
    // non-template function check all five.
    t.contract([](T& c, qb::Contract& k) { flipContract(c, k); });
}

}  // namespace

QB_REGISTER(VantollQuibbet) {
    describeFlip(t);
    // Demanded only while the rules choose PopSound, the one case in which playHitSound uses it.
    t.field("popsound", &VantollQuibbet::popsound,
            qb::required("must name the pop sound source").onlyWhen<FlipBoard>([](const FlipBoard& c) {
                return c.rules().hitSound == FlipRules::HitSound::PopSound;
            }));
}
QB_REGISTER(VantollDimpleManager) { describeFlip(t); }
QB_REGISTER(FlameController) { describeFlip(t); }
QB_REGISTER(FootShapeController) { describeFlip(t); }
QB_REGISTER(TurtleShapeController) { describeFlip(t); }
