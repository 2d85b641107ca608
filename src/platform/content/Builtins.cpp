// Registration of the engine's own components, so scene files can describe them by name.
#include "platform/audio/AudioSource.h"
#include "platform/content/Registry.h"
#include "platform/physics/Physics.h"
#include "platform/render/Components.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Ui.h"

namespace qb {

/// {"target": "Path/To/Object", "component": "Quibbet", "op": "HideShowUI", "arg": 3}
template <>
struct FieldCodec<Button::Call> {
    static void bind(Button::Call& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        if (!j.is_object()) return c.error(p, "expected {\"target\", \"component\", \"op\"[, \"arg\"]}");
        for (const char* key : {"target", "component", "op"})
            if (!j.contains(key) || !j[key].is_string()) return c.error(p + "/" + key, "expected a string");
        o.target = j["target"].get<std::string>();
        o.component = j["component"].get<std::string>();
        o.operation = j["op"].get<std::string>();
        if (j.contains("arg")) {
            const auto& a = j["arg"];
            if (a.is_number_integer()) o.argument = std::to_string(a.get<long long>());
            else if (a.is_number()) o.argument = std::to_string(a.get<double>());
            else if (a.is_string()) o.argument = a.get<std::string>();
            else return c.error(p + "/arg", "expected a number or a string");
        }
    }
    static void label(Button::Call&, const char*) {}
};

}  // namespace qb

using namespace qb;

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
        .field("mesh", &SkinnedMeshRenderer::mesh)
        .field("materials", &SkinnedMeshRenderer::materials)
        .field("weights", &SkinnedMeshRenderer::weights);
    t.contract([](SkinnedMeshRenderer& s, Contract& k) {
        if (k.require(s.mesh != nullptr, "mesh", "a skinned mesh needs a mesh"))
            k.require(!s.mesh->blendShapes.empty(), "mesh", "mesh \"" + s.mesh->name + "\" has no blend shape");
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
    t.op("Play", &AudioSource::play).op("Stop", &AudioSource::stop);
}
QB_REGISTER(Canvas) {
    t.engine().field("referenceResolution", &Canvas::referenceResolution).field("sortingOrder", &Canvas::sortingOrder);
}
QB_REGISTER(UiRect) {
    t.engine()
        .field("anchorMin", &UiRect::anchorMin)
        .field("anchorMax", &UiRect::anchorMax)
        .field("pivot", &UiRect::pivot)
        .field("position", &UiRect::position)
        .field("size", &UiRect::size);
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
        .field("raycastTarget", &Image::raycastTarget);
}
QB_REGISTER(Outline) { t.engine().field("effectColor", &Outline::effectColor).field("distance", &Outline::distance); }
QB_REGISTER(Button) {
    t.engine().field("onClick", &Button::onClick).field("interactable", &Button::interactable);
    t.op("click", &Button::click);
    // Every wired call must reach an existing operation, or a press would silently do nothing.
    t.contract([](Button& b, Contract& k) {
        Scene* s = b.gameObject().scene();
        for (std::size_t i = 0; i < b.onClick.size(); ++i) {
            const auto& c = b.onClick[i];
            const std::string f = "onClick/" + std::to_string(i);
            GameObject* target = s ? s->find(c.target) : nullptr;
            if (!target) {
                // Persistent objects of other scenes can be targets; only flag what cannot exist.
                k.fail(f, "no object at \"" + c.target + "\"");
                continue;
            }
            Component* comp = target->getComponentByType(c.component);
            if (!k.require(comp != nullptr, f, "\"" + c.target + "\" has no " + c.component)) continue;
            k.require(comp->typeInfo() && comp->typeInfo()->op(c.operation), f,
                      c.component + " has no public operation " + c.operation);
        }
    });
}
