/*
 * Counts presses on tagged dimples and flips a two-faced board when a cycle is full. Update casts
 * the held pointer, then tests the count; a counted press pays a coin and starts WaitForBlend. A
 * full count starts waitandrotate, whose tween ends in Load_Scene, which resets both faces and
 * calls fullrotate for the second tween. The steps share hitinfo, the last pressed dimple: its
 * parent's tag tells which face was completed. The rest of the code registers the controllers and
 * checks their scene content.
 */
#include "toys/FlipBoard.h"

#include <functional>
#include <string>

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Game.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/Registry.h"
#include "quibbet/Scene.h"
#include "shell/PressDetection.h"

namespace {

// Seconds from the end of a cycle to the wind-up; a board hidden within this gap is restarted by
// OnEnable.
constexpr float kWindUpDelay = 0.6f;
constexpr float kTurnTime = 0.2f;
// Degrees about y for the first tween: +50 after face 1, -50 after face 2.
constexpr float kWindUpAngle = 50.0f;
// Face 2 turns back to 1 degree, not 0, so the board keeps turning the same way.
const glm::vec3 kFace1Shown{0, 1, 0};
const glm::vec3 kFace2Shown{0, 180, 0};

// Throws when there is no child i, so a face with too few dimples is reported by label, index and
// name instead of being dereferenced as null.
qb::GameObject& childOf(const qb::ObjectRef& parent, int i) {
    qb::Transform* t = parent->transform().child(i);
    if (!t) {
        throw qb::EmptyReference(std::string(parent.label() ? parent.label() : "") + " (child " + std::to_string(i) +
                                 " of '" + parent->name() + "')");
    }
    return t->gameObject();
}

// Shape 0 is the pressed form, so weight 0 is a dimple at rest and 100 a sunk one.
void setWeight(qb::GameObject& o, float w) {
    auto* s = o.getComponent<qb::SkinnedMeshRenderer>();
    if (!s) throw qb::EmptyReference("skinned mesh of '" + o.name() + "'");
    s->setBlendShapeWeight(0, w);
}

// The collider decides whether a dimple can be pressed: off once counted, on again when its face
// comes up.
void setCollider(qb::GameObject& o, bool on) {
    auto* b = o.getComponent<qb::BoxCollider>();
    if (!b) throw qb::EmptyReference("box collider of '" + o.name() + "'");
    b->setEnabled(on);
}

}  // namespace

bool FlipBoard::shortCycle() const {
    return rules_.quibbet4Rule && qb::engine().activeSceneName() == flip::kShortCycleScene;
}

// Taken from Layer alone and applied to both faces, so Layer2 needs at least as many children.
int FlipBoard::resetCount() const { return shortCycle() ? flip::kShortCycle : Layer->transform().childCount(); }

// The two flooring rules differ in the label: ShowThenFloor writes it first, before the balance
// may change.
void FlipBoard::Awake() {
    switch (rules_.creation) {
        case FlipRules::Creation::Floor: coins::FloorBalance(); break;
        case FlipRules::Creation::None: break;
        case FlipRules::Creation::ShowThenFloor:
            coins::ShowBalance(counterText);
            if (coins::FloorBalance()) totalclicks = 0;
            break;
    }
}

// The cycle length is read here and then kept, so children added to totalcounter later do not
// change it. A length of 0 would satisfy cycleCheck in every frame, which the contract rules out.
void FlipBoard::Start() {
    counter = 0;
    assign_val = 0;
    total = shortCycle() ? flip::kShortCycle : totalcounter->transform().childCount();
    if (rules_.logTotal) qb::log(std::to_string(total));
}

// Presses come before the check, so the press that fills a cycle also ends it in the same frame.
void FlipBoard::Update() {
    pressHandling();
    cycleCheck();
}

// Reacts to a held pointer, not just a fresh press, so dragging over the board sinks one dimple
// after another, at most one per frame.
void FlipBoard::pressHandling() {
    const qb::InputSnapshot& in = press::input();
    if (!in.pointerHeld) return;
    qb::RaycastHit hit;
    if (!press::cast(in.pointerPosition, hit, press::Form::Unlimited)) return;
    qb::GameObject& obj = press::hitObject(hit);
    // Every hit sounds, in every frame of the hold, whatever it is.
    playHitSound(obj);
    if (!obj.compareTag(flip::kHitTag)) return;
    // Without this the same hold would count the dimple again in the next frame. It stays off
    // until Load_Scene turns it back on.
    hit.collider->setEnabled(false);
    hitinfo = obj.ref();
    hitinfo.setLabel("hitinfo");
    // On the third press assign_val is still 2, so counter becomes 3 and assign_val catches up
    // just below.
    counter = assign_val + 1;
    if (rules_.logCounter) qb::log(std::to_string(counter));
    ++assign_val;
    coins::AwardCoin(counterText);
    if (rules_.tickBeforeBlend) hapticTick();
    // The routine takes its own copy of the reference, so a later press can overwrite hitinfo
    // while this dimple is still sinking.
    StartCoroutine(WaitForBlend(hitinfo));
    if (!rules_.tickBeforeBlend) hapticTick();
}

void FlipBoard::cycleCheck() {
    if (counter < total) return;
    // Zeroed in the same frame, so one completed cycle starts the routine once.
    counter = 0;
    // Must be cleared along with counter: after a cycle of 12, a leftover 12 would make the next
    // press count as 13 and end a new cycle at once.
    assign_val = 0;
    // Set before the routine starts and cleared after its wait, so it is true exactly while hiding
    // the board would lose the flip.
    windUpPending_ = true;
    StartCoroutine(waitandrotate());
}

// The wait starts over in full, however much of it had passed when the board was hidden.
void FlipBoard::OnEnable() {
    if (windUpPending_) StartCoroutine(waitandrotate());
}

// The ray can hit objects that are not dimples, so with HitObject a hit object without a sound
// source is simply silent.
void FlipBoard::playHitSound(qb::GameObject& hitObject) {
    if (rules_.hitSound == FlipRules::HitSound::PopSound) {
        popsound->play();
    } else if (auto* own = hitObject.getComponent<qb::AudioSource>()) {
        own->play();
    }
}

void FlipBoard::hapticTick() {
    if (rules_.tick == FlipRules::Tick::Medium) VibrationManager::Instance().MediumVibration();
    else VibrationManager::Instance().SoftVibration();
}

// Runs once per press, so several dimples can sink side by side. At 60 frames per second the
// twelve steps take 0.2 seconds, ending well before Load_Scene sets the weights back to 0.
qb::Routine FlipBoard::WaitForBlend(qb::ObjectRef obj) {
    if (rules_.logBlendRun) qb::log("blend run");
    // 1, 10, ..., 100: twelve weights, one per frame; the step that reaches 109 ends it.
    for (int weight = 1; weight <= 101; weight += 9) {
        setWeight(*obj, static_cast<float>(weight));
        co_await qb::nextFrame();
    }
}

// Looks one level up only: a dimple must be a direct child of its face, or its face is not
// recognised and the board does not flip.
std::string FlipBoard::completedFaceTag() const {
    qb::GameObject* parent = hitinfo->parent();
    return parent ? parent->tag() : std::string();
}

qb::Routine FlipBoard::waitandrotate() {
    co_await qb::WaitForSeconds(kWindUpDelay);
    // From here the tween carries the cycle end, and tweens run on hidden boards too.
    windUpPending_ = false;
    // Read after the wait, so a dimple pressed in the meantime is the one that names the face.
    const std::string face = completedFaceTag();
    float windUp;
    // Modulo 360, -50 is 310, so the successive targets 1, 50, 180, 310 and 361 keep rising
    // through a full turn.
    if (face == flip::kFace1Tag) windUp = kWindUpAngle;
    else if (face == flip::kFace2Tag) windUp = -kWindUpAngle;
    else co_return;  // a dimple outside both faces: the board stays put
    // The tween may outlive the board, so its callback holds a reference it can test rather than a
    // bare this.
    qb::Ref<FlipBoard> self = ref<FlipBoard>();
    qb::engine().tweens().rotate(*rotate, {0, windUp, 0}, kTurnTime, qb::Ease::Linear, [self] {
        if (FlipBoard* me = self.get()) qb::engine().guarded(*me, "Load_Scene", [me] { me->Load_Scene(); });
    });
}

// Loads no scene: it readies both faces for the next cycle while the board is wound up. If childOf
// or a setter throws midway, the dimples before it are already reset and fullrotate is not
// reached.
void FlipBoard::Load_Scene() {
    const int n = resetCount();
    for (int i = 0; i < n; ++i) {
        qb::log(std::to_string(i));
        const std::string face = completedFaceTag();
        if (face == flip::kFace1Tag) {
            qb::log(hitinfo->name());
            qb::GameObject& front = childOf(Layer, i);
            qb::GameObject& back = childOf(Layer2, i);
            setWeight(front, 0);
            setWeight(back, 0);
            // Face 1 is done, so the back dimples take the presses of the next cycle and the front
            // ones stop taking them.
            setCollider(back, true);
            setCollider(front, false);
        } else if (face == flip::kFace2Tag) {
            qb::GameObject& front = childOf(Layer, i);
            qb::GameObject& back = childOf(Layer2, i);
            setWeight(back, 0);
            setWeight(front, 0);
            setCollider(back, false);
            setCollider(front, true);
        }
    }
    // Comes last so the face turning to the camera already has its dimples raised and its
    // colliders on.
    fullrotate();
}

// Finishes the turn that waitandrotate began, and leaves the flip sound unplayed when the last
// dimple belongs to neither face.
void FlipBoard::fullrotate() {
    qb::log("fullrotate");
    const std::string face = completedFaceTag();
    glm::vec3 target;
    if (face == flip::kFace1Tag) target = kFace2Shown;
    else if (face == flip::kFace2Tag) target = kFace1Shown;
    else return;
    sound->play();
    qb::engine().tweens().rotate(*rotate, target, kTurnTime, qb::Ease::Linear);
}

// --- registration and content contracts: one description of the five flip controllers, told
// per class only where the rules differ ------------------------------------------------------

namespace {

std::string where(const qb::GameObject& o) { return "'" + qb::pathOf(o) + "'"; }

// A dimple: tagged "hit", a skinned mesh with its pressed form, a box collider.
void checkDimple(qb::GameObject& d, const std::string& field, qb::Contract& k) {
    k.require(d.compareTag(flip::kHitTag), field, "dimple " + where(d) + " must be tagged \"hit\", not \"" + d.tag() + "\"");
    auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
    // setWeight writes to shape 0, so the mesh must have at least one.
    k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), field,
              "dimple " + where(d) + " needs a skinned mesh with its pressed form as first blend shape");
    k.require(d.getComponent<qb::BoxCollider>() != nullptr, field, "dimple " + where(d) + " needs a box collider");
}

// The result tells whether the reference is set, not whether the face passed; callers use it to
// decide if they may dereference it.
bool checkFace(const qb::ObjectRef& face, const char* tag, qb::Contract& k) {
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
    if (!s) return;
    // Searches the whole scene, not just this board, because playHitSound runs before the tag is
    // tested.
    s->forEachObject([&](qb::GameObject& o) {
        auto* box = o.getComponent<qb::BoxCollider>();
        if (box && (qb::Physics::kDefaultRaycastLayers & (1u << o.layer()))) {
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
    const bool shortCycle = c.rules().quibbet4Rule && scene == flip::kShortCycleScene;

    const bool face1 = checkFace(c.Layer, flip::kFace1Tag, k);
    const bool face2 = checkFace(c.Layer2, flip::kFace2Tag, k);
    // An unset face 1 gives 0, so face 2 is not blamed for a count that cannot be known.
    const int dimples = face1 ? c.Layer->transform().childCount() : 0;
    const int resetRange = shortCycle ? flip::kShortCycle : dimples;
    if (face1) {
        k.require(dimples >= 1, k.name(c.Layer), where(*c.Layer) + " holds no dimples");
        if (shortCycle)
            k.require(dimples >= flip::kShortCycle, k.name(c.Layer),
                      where(*c.Layer) + " needs at least 3 dimples: in \"Quibbet4\" the reset covers dimples 0 to 2");
    }
    if (face2)
        k.require(c.Layer2->transform().childCount() >= resetRange, k.name(c.Layer2),
                  where(*c.Layer2) + " holds " + std::to_string(c.Layer2->transform().childCount()) +
                      " dimples but the reset covers " + std::to_string(resetRange));

    if (c.rules().hitSound != FlipRules::HitSound::PopSound) checkReachableSounds(c, k);

    if (c.totalcounter) {
        const int n = c.totalcounter->transform().childCount();
        // The comparison with face 1 runs only if this check holds, so an empty counter is
        // reported once.
        if (k.require(n >= 1, k.name(c.totalcounter),
                      where(*c.totalcounter) + " has no child: a cycle needs at least one press, or the board flips every frame") &&
            !shortCycle && face1)
            k.require(n == dimples, k.name(c.totalcounter),
                      where(*c.totalcounter) + " has " + std::to_string(n) + " children but face 1 has " +
                          std::to_string(dimples) + " dimples; a cycle is one press of each");
    }
}

template <class T>
void describeFlip(qb::TypeBuilder<T>& t) {
    // A template because the member pointers and the builder are typed by the concrete class,
    // though the fields live in FlipBoard.
    t.field("Layer", &T::Layer, qb::required("must name the face object"))
        .field("sound", &T::sound, qb::required("must name the flip sound source"))
        .field("Layer2", &T::Layer2, qb::required("must name the face object"))
        .field("rotate", &T::rotate, qb::required("must name the board that turns"))
        .field("totalcounter", &T::totalcounter, qb::required("must name the object whose children count the presses"))
        .field("counterText", &T::counterText, qb::required("must name the coin label"));
    t.contract([](T& c, qb::Contract& k) { flipContract(c, k); });
}

}  // namespace

QB_REGISTER(VantollQuibbet) {
    describeFlip(t);
    // Registered for this class alone, as its rules are the ones that choose PopSound.
    t.field("popsound", &VantollQuibbet::popsound,
            qb::required("must name the pop sound source").onlyWhen<FlipBoard>([](const FlipBoard& c) {
                return c.rules().hitSound == FlipRules::HitSound::PopSound;
            }));
}
QB_REGISTER(VantollDimpleManager) { describeFlip(t); }
QB_REGISTER(FlameController) { describeFlip(t); }
QB_REGISTER(FootShapeController) { describeFlip(t); }
QB_REGISTER(TurtleShapeController) { describeFlip(t); }
