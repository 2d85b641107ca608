/*
 * Counts fresh presses on the live side of a two-sided board and, at five, turns the board and
 * hands the press over to the other side. Which side is live is not stored: it is read from
 * whether the box collider of the first dimple in a or b is enabled. Update feeds count from
 * pointer and touches, copies it to count2 and starts SetDelay, which checks count2 again after
 * its wait. Every way out of a cycle ends in endCycle, which raises the dimples and clears both
 * counters. A dimple is fresh while its blend weight is exactly 0, which works because this code
 * writes only 0 and 100.
 */
#include "toys/Quibbet.h"

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "shell/PressDetection.h"

namespace {

// The reference itself must be set, as it is dereferenced before any check. The label may be null,
// and a std::string must not be built from a null pointer.
qb::BoxCollider& colliderOf(const qb::ObjectRef& o) {
    auto* c = o->getComponent<qb::BoxCollider>();
    if (!c) throw qb::EmptyReference(std::string(o.label() ? o.label() : "") + " (box collider of '" + o->name() + "')");
    return *c;
}

void setWeight(const qb::ObjectRef& o, float w) {
    auto* s = o->getComponent<qb::SkinnedMeshRenderer>();
    if (!s) throw qb::EmptyReference(std::string(o.label() ? o.label() : "") + " (skinned mesh of '" + o->name() + "')");
    s->setBlendShapeWeight(0, w);
}

constexpr int kDimplesPerSide = 5;

}  // namespace

// With the colliders of b off, casts cannot reach its dimples and a is the side to press; the
// colliders of a stay as the scene has them.
void Quibbet::Start() {
    for (int i = 0; i < kDimplesPerSide; ++i) colliderOf(b[i]).setEnabled(false);
}

void Quibbet::Update() {
    // The pointer goes first: a press reported both as pointer and as touch is handled here with
    // coin and sound, and touchPass then finds the weight at 100 and does not count it twice.
    pointerPass();
    touchPass();
    count2 = count;
    // count stays at five while SetDelay waits, so each of those frames starts another routine.
    // The first to wake clears count2 through Reset, and the rest then end without turning the
    // board.
    if (count == kDimplesPerSide) StartCoroutine(SetDelay());
}

void Quibbet::pointerPass() {
    const qb::InputSnapshot& in = press::input();
    if (!in.pointerDown || in.pointerOverUI) return;
    qb::RaycastHit hit;
    if (!press::cast(in.pointerPosition, hit, press::Form::SceneLimited, rayLength, layermask.value)) return;
    qb::SkinnedMeshRenderer* skin = press::skinOf(hit);
    if (press::topmostAncestor(hit).name() == "GameObject" && skin && skin->getBlendShapeWeight(0) == 0.0f) {
        coins::AwardCoin(counterText);
        VibrationManager::Instance().SoftVibration();
        skin->setBlendShapeWeight(0, 100.0f);
        // The collider object's name picks the sound. A fresh dimple with another name is still
        // paid and counted, but makes no sound.
        const std::string& n = press::colliderObject(hit).name();
        if (n == "circle") CirclePop->play();
        else if (n == "cube") SquarePop->play();
        else if (n == "oval") BigPop->play();
        else if (n == "triangle") TrianglePop->play();
        else if (n == "star") StarPop->play();
        ++count;
    }
    // Reached by every hit, so a dimple that is already down gives this vibration too, and a fresh
    // one gives it after the soft one.
    VibrationManager::Instance().MediumVibration();
}

// Touches sink and count a dimple without coin, sound or vibration. Several fingers that begin in
// one frame each get their own cast.
void Quibbet::touchPass() {
    // A copy: the list is read once for the whole pass.
    const std::vector<qb::Touch> touches = press::input().touches;
    for (const qb::Touch& t : touches) {
        if (t.phase != qb::TouchPhase::Began) continue;
        qb::RaycastHit hit;
        if (!press::cast(t.position, hit, press::Form::SceneLimited, rayLength, layermask.value)) continue;
        qb::SkinnedMeshRenderer* skin = press::skinOf(hit);
        if (skin && skin->getBlendShapeWeight(0) == 0.0f) {
            skin->setBlendShapeWeight(0, 100.0f);
            ++count;
        }
    }
}

qb::Routine Quibbet::SetDelay() {
    co_await qb::WaitForSeconds(0.1f);
    glm::vec3 target;
    // Side and count are read after the wait, so a camera change in the meantime, which zeroes
    // count2, cancels the turn. With a live the board goes to 180 degrees about y, with b live
    // back to 0.
    if (colliderOf(a[0]).enabled() && count2 == kDimplesPerSide) target = {0, 180, 0};
    else if (colliderOf(b[0]).enabled() && count2 == kDimplesPerSide) target = {0, 0, 0};
    else co_return;
    PlayWhoosh();
    qb::engine().tweens().localRotate(*gb, target, 1.0f);
    // Must follow the choice of target, because it swaps the very colliders that choice reads. It
    // does not wait for the one-second tween, so the new side takes presses while the board is
    // still turning.
    Reset();
}

void Quibbet::Reset() { endCycle(/*switchSides=*/true); }

void Quibbet::ResetCamChange() { endCycle(/*switchSides=*/false); }

// If both first dimples were enabled, a would count as live; if neither is, only the counters are
// cleared. With a live, switching enables b and disables a, while not switching leaves a enabled
// and b disabled. Only the live side's weights need raising, since casts do not reach the other
// side.
void Quibbet::endCycle(bool switchSides) {
    const bool sideA = colliderOf(a[0]).enabled();
    const bool sideB = !sideA && colliderOf(b[0]).enabled();
    if (sideA || sideB) {
        auto& live = sideA ? a : b;
        auto& other = sideA ? b : a;
        auto& on = switchSides ? other : live;
        auto& off = switchSides ? live : other;
        for (int i = 0; i < kDimplesPerSide; ++i) {
            setWeight(live[i], 0.0f);
            colliderOf(on[i]).setEnabled(true);
            colliderOf(off[i]).setEnabled(false);
        }
    }
    count = 0;
    count2 = 0;
}

// cam1 alone decides the direction. Presses made so far on the live side are dropped, but the same
// side stays live.
void Quibbet::ChangeCamPosition() {
    if (cam1->activeInHierarchy()) {
        cam2->setActive(true);
        cam1->setActive(false);
    } else {
        cam2->setActive(false);
        cam1->setActive(true);
    }
    ResetCamChange();
}

void Quibbet::HideShowUI() {
    isshow = !isshow;
    UIparent->setActive(isshow);
    hideuiButton->setActive(isshow);
    showuibutton->setActive(!isshow);
}

void Quibbet::PlayWhoosh() { whoosh->play(); }
void Quibbet::PlaySquare() { SquarePop->play(); }
void Quibbet::PlayCircle() { CirclePop->play(); }
void Quibbet::PlayTriangle() { TrianglePop->play(); }
void Quibbet::PlayStar() { StarPop->play(); }
void Quibbet::PlayBig() { BigPop->play(); }

QB_REGISTER(Quibbet) {
    using Q = Quibbet;
    const auto sound = [] { return qb::required("must name a sound source"); };
    const auto object = [] { return qb::required("must name a scene object"); };
    const auto camera = [&] { return object().carrying<qb::Camera>("must be an object with a Camera"); };
    // A dimple: a box collider, the pressed form as first blend shape, under "GameObject".
    const auto dimples = [] {
        return qb::required()
            .exactly(kDimplesPerSide, "must hold exactly five dimples")
            .everyEntry()
            .carrying<qb::BoxCollider>("dimple {name} needs a box collider");
    };
    t.field("cam1", &Q::cam1, camera())
        .field("cam2", &Q::cam2, camera())
        .field("SquarePop", &Q::SquarePop, sound())
        .field("CirclePop", &Q::CirclePop, sound())
        .field("TrianglePop", &Q::TrianglePop, sound())
        .field("StarPop", &Q::StarPop, sound())
        .field("BigPop", &Q::BigPop, sound())
        .field("whoosh", &Q::whoosh, sound())
        .field("rayLength", &Q::rayLength, qb::optional().above(0, "must be greater than 0, or no press can reach a dimple"))
        .field("gb", &Q::gb, object())
        .field("layermask", &Q::layermask)
        .field("count", &Q::count)
        .field("count2", &Q::count2)
        .field("a", &Q::a, dimples())
        .field("b", &Q::b, dimples())
        .field("isshow", &Q::isshow)
        .field("UIparent", &Q::UIparent, object())
        .field("hideuiButton", &Q::hideuiButton, object())
        .field("showuibutton", &Q::showuibutton, object())
        .field("counterText", &Q::counterText, qb::required("must name the coin label"));
    t.op("ChangeCamPosition", &Q::ChangeCamPosition)
        .op("HideShowUI", &Q::HideShowUI)
        .op("PlayWhoosh", &Q::PlayWhoosh)
        .op("PlaySquare", &Q::PlaySquare)
        .op("PlayCircle", &Q::PlayCircle)
        .op("PlayTriangle", &Q::PlayTriangle)
        .op("PlayStar", &Q::PlayStar)
        .op("PlayBig", &Q::PlayBig);
    t.contract([](Quibbet& q, qb::Contract& k) {
        for (const auto* side : {&q.a, &q.b})
            for (std::size_t i = 0; i < side->size(); ++i) {
                // Empty entries are left to the field rule above; here they are only kept from
                // being dereferenced.
                if (!(*side)[i]) continue;
                qb::GameObject& d = *(*side)[i];
                auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
                k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), k.name(*side, i),
                          "dimple '" + d.name() + "' needs a skinned mesh with its pressed form as first blend shape");
                // pointerPass ignores a dimple whose topmost ancestor has any other name.
                k.require(d.transform().root().gameObject().name() == "GameObject", k.name(*side, i),
                          "dimple '" + d.name() + "' must sit under the ancestor named \"GameObject\"");
            }
    });
}
