// Registration of the engine's own components, so scene files can describe them by name.
#include <algorithm>
#include <cstdint>

#include "quibbet/AudioSource.h"
#include "quibbet/Registry.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"
#include "quibbet/Scene.h"
#include "quibbet/Ui.h"

namespace qb {

namespace {

// "arg": a number, a string (parsed as a script's argument is), or {"scene": NAME} for the
// build index of a scene, so a menu card can name its scene and never disagree with build.json.
bool bindArgument(Button::Call& o, const nlohmann::json& a, BindContext& c, const std::string& p) {
    // Integers are tested first because is_number() is true for them as well: 3 becomes an Int
    // argument, while 3.0 falls through to the Float branch.
    if (a.is_number_integer()) {
        // Read wide and compared before the cast, so 3000000000 is reported instead of being
        // narrowed to some other int.
        const long long v = a.get<long long>();
        if (v < INT32_MIN || v > INT32_MAX) return c.error(p, "number out of range"), false;
        o.arg = OpArg::ofInt(static_cast<int>(v));
    } else if (a.is_number()) {
        o.arg = OpArg::ofFloat(a.get<float>());
    } else if (a.is_string()) {
        const std::string text = a.get<std::string>();
        // Empty text skips the parser and stays a String, which fitArgument later turns into no
        // argument unless the operation takes text.
        o.arg = text.empty() ? OpArg::ofString("") : OpArg::parse(text);
    } else if (a.is_object() && a.size() == 1 && a.contains("scene") && a["scene"].is_string()) {
        const std::string scene = a["scene"].get<std::string>();
        // The conditional yields a temporary vector whose life the reference extends to the end of
        // this branch. Without a build list it is empty, so any scene name ends in the error
        // below.
        const auto& list = c.buildList ? *c.buildList : std::vector<std::string>{};
        const auto it = std::find(list.begin(), list.end(), scene);
        if (it == list.end())
            return c.error(p + "/scene", "no scene \"" + scene + "\" in the build list (build.json has " +
                                            listNames(list) + ")"),
                   false;
        // The argument is the position in the list: with Menu and Pop listed in that order, "Pop"
        // gives 1.
        o.arg = OpArg::ofInt(static_cast<int>(it - list.begin()));
    } else {
        return c.error(p, "expected a number, a string or {\"scene\": NAME}"), false;
    }
    // Keeps the argument as text beside the typed value. fitArgument needs it for text operations
    // and for its messages, so a string stays exactly as written even when parse() read it as a
    // number.
    o.argument = a.is_string() ? a.get<std::string>() : a.is_number_float() ? a.dump() : o.arg.describe();
    return true;
}

// Shapes the written argument to what the operation takes, once: a text operation gets the
// text as written (even "3"), a number operation never gets text.
bool fitArgument(Button::Call& o, const OpInfo& op, BindContext& c, const std::string& p) {
    // The kind may be unset, and an unset one compares unequal to String, so this test can come
    // before the emptiness check further down. The parsed value is replaced here, whatever kind it
    // had.
    if (op.takes == OpArg::Kind::String) {
        o.arg = OpArg::ofString(o.argument);
        return true;
    }
    // "" is no argument, as templates write it for the operations that take none.
    if (o.arg.kind == OpArg::Kind::String && o.argument.empty()) o.arg = OpArg{};
    // An operation that declares no kind accepts the argument as bound, after the empty-text step
    // above.
    if (!op.takes) return true;
    const std::string what = op.name + ", given \"" + o.argument + "\",";
    if (*op.takes == OpArg::Kind::None) {
        if (o.arg.kind != OpArg::Kind::None) return c.error(p + "/arg", what + " takes no argument"), false;
    } else if (*op.takes == OpArg::Kind::Int) {
        // Refuses only the wrong kinds, such as 2.5 or a word; an argument of kind None passes
        // through unchanged.
        if (o.arg.kind == OpArg::Kind::Float || o.arg.kind == OpArg::Kind::String)
            return c.error(p + "/arg", what + " takes a whole number"), false;
    } else if (*op.takes == OpArg::Kind::Float) {
        // Whole numbers widen, so a written 3 reaches a Float operation as 3.0. The reverse is
        // refused above, since it could lose a fraction.
        if (o.arg.kind == OpArg::Kind::Int) o.arg = OpArg::ofFloat(static_cast<float>(o.arg.i));
        if (o.arg.kind == OpArg::Kind::String) return c.error(p + "/arg", what + " takes a number"), false;
    }
    return true;
}

// Once the tree exists: the target object, its component and the operation, each reported
// with what would have been valid.
void resolveCall(Button::Call& o, BindContext& c, const std::string& p) {
    // An unset lookup function counts as a missing target. Each step here returns at its first
    // failure, so one call reports one problem at most, and the later steps can rely on the
    // earlier pointers.
    GameObject* target = c.findObject ? c.findObject(o.target) : nullptr;
    if (!target) return c.error(p + "/target", missingObjectReason(c.scene, o.target));
    Component* comp = target->getComponentByType(o.component);
    if (!comp) {
        std::vector<std::string> names;
        for (auto& k : target->components()) names.push_back(k->typeName());
        return c.error(p + "/component", "\"" + o.target + "\" has no " + o.component +
                                             (names.empty() ? " (it has no components)" : " (it has " + listNames(names) + ")"));
    }
    // A component without type info is treated as having no operations, and the message then says
    // it has none.
    const TypeInfo* t = comp->typeInfo();
    o.op = t ? t->op(o.operation) : nullptr;
    if (!o.op) {
        std::vector<std::string> names;
        if (t)
            for (auto& op : t->ops) names.push_back(op.name);
        return c.error(p + "/op", o.component + " has no public operation " + o.operation +
                                      (names.empty() ? " (it has none)" : " (operations: " + listNames(names) + ")"));
    }
    // The handle is filled in last, so it is set only when target, component, operation and
    // argument have all been accepted.
    if (!fitArgument(o, *o.op, c, p)) return;
    o.handle = comp->ref<Component>();
}

}  // namespace

/// {"target": "Path/To/Object", "component": "Quibbet", "op": "HideShowUI", "arg": 3}
template <>
struct FieldCodec<Button::Call> {
    // Binding runs in two stages. The JSON is checked and copied into the call at once, while the
    // target is looked up by a deferred step, because the object it names may not exist until the
    // whole tree is built.
    static void bind(Button::Call& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        if (!j.is_object()) return c.error(p, "expected {\"target\", \"component\", \"op\"[, \"arg\"]}");
        // Unknown keys are refused before required ones are checked, so a misspelt "ops" is
        // reported by its own name rather than as a missing "op". A "comment" key is accepted and
        // its value ignored.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg" &&
                it.key() != "comment")
                return c.error(p + "/" + it.key(), "unknown key of a button call (target, component, op, arg)");
        for (const char* key : {"target", "component", "op"})
            if (!j.contains(key) || !j[key].is_string()) return c.error(p + "/" + key, "expected a string");
        o.target = j["target"].get<std::string>();
        o.component = j["component"].get<std::string>();
        o.operation = j["op"].get<std::string>();
        // The argument is optional. A bad one returns before the deferred step is queued, so the
        // same call is not reported a second time later.
        if (j.contains("arg") && !bindArgument(o, j["arg"], c, p + "/arg")) return;
        // The list holding `o` is not resized once bound, so the slot stays put.
        Button::Call* slot = &o;
        // The path is captured by value because the caller's string may be gone when this runs.
        // The context is captured by reference and must outlive the deferred list's run.
        c.deferred.push_back([slot, &c, p] { resolveCall(*slot, c, p); });
    }
    static void label(Button::Call&, const char*) {}
};

}  // namespace qb

using namespace qb;

// Each string is the name a scene file uses and each member pointer says where its value goes, so
// renaming a string means changing the scene files that use it.
QB_REGISTER(BoxCollider) {
    t.engine().field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}
QB_REGISTER(Rigidbody) { t.engine().field("isKinematic", &Rigidbody::isKinematic); }
QB_REGISTER(Camera) {
    t.engine()
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("backgroundTop", &Camera::backgroundTop)
        .field("backgroundBottom", &Camera::backgroundBottom);
}
QB_REGISTER(Light) { t.engine().field("color", &Light::color).field("intensity", &Light::intensity); }
QB_REGISTER(MeshRenderer) {
    t.engine().field("mesh", &MeshRenderer::mesh).field("materials", &MeshRenderer::materials);
}
QB_REGISTER(SkinnedMeshRenderer) {
    t.engine()
        .field("mesh", &SkinnedMeshRenderer::mesh, required("a skinned mesh needs a mesh"))
        .field("materials", &SkinnedMeshRenderer::materials)
        .field("weights", &SkinnedMeshRenderer::weights);
    // The mesh is tested for null first because the required() rule on the field already covers a
    // missing one; this contract only adds that a mesh which is present has at least one blend
    // shape.
    t.contract([](SkinnedMeshRenderer& s, Contract& k) {
        if (s.mesh) k.require(!s.mesh->blendShapes.empty(), k.name(s.mesh), "mesh \"" + s.mesh->name + "\" has no blend shape");
    });
}
QB_REGISTER(AudioSource) {
    t.engine()
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("variation", &AudioSource::variation);
    // Operations are what a button call can name: "op": "Play" on an AudioSource is found through
    // this table in resolveCall, and these names are also listed when the lookup fails.
    t.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
}
QB_REGISTER(Canvas) {
    // landscapeColumn may be left out, and 0 is accepted; only values below 0 are refused.
    t.engine()
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("clearOfBanner", &Canvas::clearOfBanner)
        .field("landscapeColumn", &Canvas::landscapeColumn, optional().notBelow(0, "must not be negative"));
}
QB_REGISTER(UiRect) {
    t.engine()
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("position", &UiRect::position)
        .field("size", &UiRect::size);
}
QB_REGISTER(LandscapeRect) {
    t.engine()
        .field("anchorMin", &LandscapeRect::anchorMin)
        .field("anchorMax", &LandscapeRect::anchorMax)
        .field("pivot", &LandscapeRect::pivot)
        .field("position", &LandscapeRect::position)
        .field("size", &LandscapeRect::size);
    // The fields mirror those of UiRect, but the component cannot stand alone, so the contract
    // requires a UiRect on the same object.
    t.contract([](LandscapeRect& l, Contract& k) {
        k.require(l.gameObject().getComponent<UiRect>() != nullptr, "(rect)", "a landscape rectangle stands in for a UiRect on the same object");
    });
}
QB_REGISTER(Text) {
    t.engine()
        .field("text", &Text::text)
        .field("fontSize", &Text::fontSize)
        .field("color", &Text::color)
        .field("alignment", &Text::alignment)
        .field("raycastTarget", &Text::raycastTarget);
}
QB_REGISTER(Image) {
    t.engine()
        .field("picture", &Image::picture)
        .field("color", &Image::color)
        .field("fillAmount", &Image::fillAmount)
        .field("fillMethod", &Image::fillMethod)
        .field("preserveAspect", &Image::preserveAspect)
        .field("raycastTarget", &Image::raycastTarget);
}
QB_REGISTER(Outline) { t.engine().field("effectColor", &Outline::effectColor).field("distance", &Outline::distance); }
QB_REGISTER(Button) {
    // The entries of onClick are bound by the FieldCodec specialisation above, which has to be
    // declared before this use instantiates it.
    t.engine()
        .field("onClick", &Button::onClick)
        .field("interactable", &Button::interactable)
        .field("hitPadding", &Button::hitPadding, optional().notBelow(0, "must not be negative"));
    // Makes click itself callable by name, so one button's call can target another Button.
    t.op("click", &Button::click);
}
