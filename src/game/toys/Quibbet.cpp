#include "toys/Quibbet.h"

#include "shell/CoinLedger.h"
#include "shell/VibrationManager.h"
#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "shell/PressDetection.h"

namespace {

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

void Quibbet::Start() {
    for (int i = 0; i < kDimplesPerSide; ++i) colliderOf(b[i]).setEnabled(false);
}

void Quibbet::Update() {
    pointerPass();
    touchPass();
    count2 = count;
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
        const std::string& n = press::colliderObject(hit).name();
        if (n == "circle") CirclePop->play();
        else if (n == "cube") SquarePop->play();
        else if (n == "oval") BigPop->play();
        else if (n == "triangle") TrianglePop->play();
        else if (n == "star") StarPop->play();
        ++count;
    }
    VibrationManager::Instance().MediumVibration();
}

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
    if (colliderOf(a[0]).enabled() && count2 == kDimplesPerSide) target = {0, 180, 0};
    else if (colliderOf(b[0]).enabled() && count2 == kDimplesPerSide) target = {0, 0, 0};
    else co_return;
    PlayWhoosh();
    qb::engine().tweens().localRotate(*gb, target, 1.0f);
    Reset();
}

void Quibbet::Reset() { endCycle(/*switchSides=*/true); }

void Quibbet::ResetCamChange() { endCycle(/*switchSides=*/false); }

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
    t.field("cam1", &Quibbet::cam1)
        .field("cam2", &Quibbet::cam2)
        .field("SquarePop", &Quibbet::SquarePop)
        .field("CirclePop", &Quibbet::CirclePop)
        .field("TrianglePop", &Quibbet::TrianglePop)
        .field("StarPop", &Quibbet::StarPop)
        .field("BigPop", &Quibbet::BigPop)
        .field("whoosh", &Quibbet::whoosh)
        .field("rayLength", &Quibbet::rayLength)
        .field("gb", &Quibbet::gb)
        .field("layermask", &Quibbet::layermask)
        .field("count", &Quibbet::count)
        .field("count2", &Quibbet::count2)
        .field("a", &Quibbet::a)
        .field("b", &Quibbet::b)
        .field("isshow", &Quibbet::isshow)
        .field("UIparent", &Quibbet::UIparent)
        .field("hideuiButton", &Quibbet::hideuiButton)
        .field("showuibutton", &Quibbet::showuibutton)
        .field("counterText", &Quibbet::counterText);
    t.op("ChangeCamPosition", &Quibbet::ChangeCamPosition)
        .op("HideShowUI", &Quibbet::HideShowUI)
        .op("PlayWhoosh", &Quibbet::PlayWhoosh)
        .op("PlaySquare", &Quibbet::PlaySquare)
        .op("PlayCircle", &Quibbet::PlayCircle)
        .op("PlayTriangle", &Quibbet::PlayTriangle)
        .op("PlayStar", &Quibbet::PlayStar)
        .op("PlayBig", &Quibbet::PlayBig);
    t.contract([](Quibbet& q, qb::Contract& k) {
        const std::pair<const char*, const qb::ObjectRef*> objs[] = {
            {"cam1", &q.cam1}, {"cam2", &q.cam2}, {"gb", &q.gb},
            {"UIparent", &q.UIparent}, {"hideuiButton", &q.hideuiButton}, {"showuibutton", &q.showuibutton}};
        for (auto& [name, r] : objs) k.require(static_cast<bool>(*r), name, "must name a scene object");
        for (const char* cam : {"cam1", "cam2"}) {
            const qb::ObjectRef& r = std::string(cam) == "cam1" ? q.cam1 : q.cam2;
            if (r) k.require(r->getComponent<qb::Camera>() != nullptr, cam, "must be an object with a Camera");
        }
        const std::pair<const char*, const qb::Ref<qb::AudioSource>*> sounds[] = {
            {"SquarePop", &q.SquarePop}, {"CirclePop", &q.CirclePop}, {"TrianglePop", &q.TrianglePop},
            {"StarPop", &q.StarPop}, {"BigPop", &q.BigPop}, {"whoosh", &q.whoosh}};
        for (auto& [name, r] : sounds) k.require(static_cast<bool>(*r), name, "must name a sound source");
        k.require(static_cast<bool>(q.counterText), "counterText", "must name the coin label");
        k.require(q.rayLength > 0, "rayLength", "must be greater than 0, or no press can reach a dimple");
        for (const char* side : {"a", "b"}) {
            const auto& list = std::string(side) == "a" ? q.a : q.b;
            if (!k.require(list.size() == kDimplesPerSide, side, "must hold exactly five dimples")) continue;
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string f = std::string(side) + "/" + std::to_string(i);
                if (!k.require(static_cast<bool>(list[i]), f, "is empty")) continue;
                qb::GameObject& d = *list[i];
                k.require(d.getComponent<qb::BoxCollider>() != nullptr, f, "dimple '" + d.name() + "' needs a box collider");
                auto* skin = d.getComponent<qb::SkinnedMeshRenderer>();
                k.require(skin && skin->mesh && !skin->mesh->blendShapes.empty(), f,
                          "dimple '" + d.name() + "' needs a skinned mesh with its pressed form as first blend shape");
                k.require(d.transform().root().gameObject().name() == "GameObject", f,
                          "dimple '" + d.name() + "' must sit under the ancestor named \"GameObject\"");
            }
        }
    });
}
