// How a public field of a component is filled from its scene-file value.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <typeinfo>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "quibbet/AudioClip.h"
#include "quibbet/Material.h"
#include "quibbet/Mesh.h"
#include "quibbet/Ref.h"
#include "quibbet/Tween.h"
#include "quibbet/Ui.h"

namespace qb {

class GameObject;
class Scene;
class Component;

/// Shared content a scene file can refer to by name.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    /// Each returns empty and sets `error` when the name or description is bad.
    virtual MaterialPtr material(const nlohmann::json& j, std::string& error) = 0;
    virtual MeshPtr mesh(const nlohmann::json& j, std::string& error) = 0;
    virtual AudioClipPtr clip(const nlohmann::json& j, std::string& error) = 0;
};

/// State of one scene build: where problems are reported and references resolved.
struct BindContext {
    std::string file;
    std::vector<std::string>* errors = nullptr;
    AssetSource* assets = nullptr;
    /// Resolves "A/B/C" from the scene root being built; nullptr when there is none.
    std::function<GameObject*(const std::string&)> findObject;
    /// The scene being built, once its tree exists (for messages that list what is there).
    const Scene* scene = nullptr;
    /// The build list, for values that name a scene and stand for its build index.
    const std::vector<std::string>* buildList = nullptr;
    /// Run after the whole object tree exists, so references may point forwards.
    std::vector<std::function<void()>> deferred;

    void error(const std::string& jsonPath, const std::string& reason) {
        if (errors) errors->push_back((file.empty() ? "" : file + ": ") + (jsonPath.empty() ? "/" : jsonPath) + ": " + reason);
    }
};

/// A bit mask of layers 0..31.
struct LayerMask {
    std::uint32_t value = 0xFFFFFFFFu & ~(1u << 2);  // every layer but "Ignore Raycast"
};

int layerFromName(const std::string& name);  // -1 when unknown
std::string layerNames();  // "Default, TransparentFX, ..."

std::string describeJsonType(const nlohmann::json& j);

template <class T, class Enable = void>
struct FieldCodec;

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void bind(T& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_number()) return ctx.error(path, "expected a number, found " + describeJsonType(j));
        if constexpr (std::is_integral_v<T>) {
            if (!j.is_number_integer()) return ctx.error(path, "expected a whole number");
            const auto v = j.get<long long>();
            if (v < static_cast<long long>(std::numeric_limits<T>::min()) ||
                v > static_cast<long long>(std::numeric_limits<T>::max()))
                return ctx.error(path, "number out of range");
            out = static_cast<T>(v);
        } else {
            out = j.get<T>();
        }
    }
    static void label(T&, const char*) {}
};

template <>
struct FieldCodec<bool> {
    static void bind(bool& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_boolean()) return ctx.error(path, "expected true or false, found " + describeJsonType(j));
        out = j.get<bool>();
    }
    static void label(bool&, const char*) {}
};

template <>
struct FieldCodec<std::string> {
    static void bind(std::string& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_string()) return ctx.error(path, "expected a string, found " + describeJsonType(j));
        out = j.get<std::string>();
    }
    static void label(std::string&, const char*) {}
};

/// The names of an enum's values in scene files, for a `namesOf(E)` found beside the enum.
template <class E>
struct EnumNames {
    const char* kind;  // "pattern", "fill method", ...
    std::vector<std::pair<std::string, E>> list;

    const E* find(const std::string& name) const {
        for (auto& [n, v] : list)
            if (n == name) return &v;
        return nullptr;
    }
    std::string unknown(const std::string& name) const {
        std::string valid;
        for (auto& [n, v] : list)
            if (!n.empty()) valid += (valid.empty() ? "" : ", ") + n;
        return std::string("unknown ") + kind + " \"" + name + "\" (" + kind + "s: " + valid + ")";
    }
};

// The engine's enum-like values (names in content/Names.cpp).
const EnumNames<Material::Pattern>& namesOf(Material::Pattern);
const EnumNames<FillMethod>& namesOf(FillMethod);
const EnumNames<TextAlign>& namesOf(TextAlign);
const EnumNames<Ease>& namesOf(Ease);

/// An enum field: one of its names, parsed once when the scene is built.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void bind(E& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        const EnumNames<E>& names = namesOf(E{});
        if (!j.is_string()) return ctx.error(path, std::string("expected a ") + names.kind + " name, found " + describeJsonType(j));
        if (const E* v = names.find(j.get<std::string>())) out = *v;
        else ctx.error(path, names.unknown(j.get<std::string>()));
    }
    static void label(E&, const char*) {}
};

/// A picture name ("roundrect", "icon:home", ...; see ui/Pictures.h).
template <>
struct FieldCodec<Picture> {
    static void bind(Picture& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_string()) return ctx.error(path, "expected a picture name, found " + describeJsonType(j));
        std::string why;
        if (auto p = Picture::parse(j.get<std::string>(), &why)) out = *p;
        else ctx.error(path, why);
    }
    static void label(Picture&, const char*) {}
};

template <int N>
struct VecCodec {
    template <class V>
    static void bind(V& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_array() || j.size() != N)
            return ctx.error(path, "expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return ctx.error(path + "/" + std::to_string(i), "expected a number");
            out[i] = j[i].get<float>();
        }
    }
};
template <>
struct FieldCodec<glm::vec2> {
    static void bind(glm::vec2& o, const nlohmann::json& j, BindContext& c, const std::string& p) { VecCodec<2>::bind(o, j, c, p); }
    static void label(glm::vec2&, const char*) {}
};
template <>
struct FieldCodec<glm::vec3> {
    static void bind(glm::vec3& o, const nlohmann::json& j, BindContext& c, const std::string& p) { VecCodec<3>::bind(o, j, c, p); }
    static void label(glm::vec3&, const char*) {}
};
/// Colours: [r,g,b] or [r,g,b,a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<glm::vec4> {
    static void bind(glm::vec4& o, const nlohmann::json& j, BindContext& c, const std::string& p);
    static void label(glm::vec4&, const char*) {}
};

template <>
struct FieldCodec<LayerMask> {
    /// A number, or a list of layer names / numbers.
    static void bind(LayerMask& o, const nlohmann::json& j, BindContext& c, const std::string& p);
    static void label(LayerMask&, const char*) {}
};

template <>
struct FieldCodec<MaterialPtr> {
    static void bind(MaterialPtr& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        if (j.is_null()) { o.reset(); return; }
        std::string err;
        o = c.assets ? c.assets->material(j, err) : nullptr;
        if (!o) c.error(p, err.empty() ? "no material" : err);
    }
    static void label(MaterialPtr&, const char*) {}
};
template <>
struct FieldCodec<MeshPtr> {
    static void bind(MeshPtr& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        std::string err;
        o = c.assets ? c.assets->mesh(j, err) : nullptr;
        if (!o) c.error(p, err.empty() ? "no mesh" : err);
    }
    static void label(MeshPtr&, const char*) {}
};
template <>
struct FieldCodec<AudioClipPtr> {
    static void bind(AudioClipPtr& o, const nlohmann::json& j, BindContext& c, const std::string& p) {
        std::string err;
        o = c.assets ? c.assets->clip(j, err) : nullptr;
        if (!o) c.error(p, err.empty() ? "no sound" : err);
    }
    static void label(AudioClipPtr&, const char*) {}
};

/// Why `target` names no object of the scene: the first missing step and what is there instead.
std::string missingObjectReason(const Scene* scene, const std::string& target);
/// "a, b, c" (at most a dozen, then "...").
std::string listNames(const std::vector<std::string>& names);

/// Resolves an object path for a reference field, reporting where it fails.
GameObject* resolveObjectPath(const nlohmann::json& j, BindContext& ctx, const std::string& path);
/// Finds a component of type T on an object, or reports that it is missing.
Component* resolveComponent(GameObject& o, const std::function<Component*(GameObject&)>& pick,
                            const std::type_info& type, BindContext& ctx, const std::string& path);

// Names GameObject through a template parameter, so these templates are checked where they
// are used (with the full type at hand) rather than here.
template <class>
struct DependentObject {
    using type = GameObject;
};

/// References: a path string from the scene root ("Canvas/Coins/Label"), or null for empty.
template <class T>
struct FieldCodec<Ref<T>> {
    static void bind(Ref<T>& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        using GO = typename DependentObject<T>::type;
        if (j.is_null()) { out = Ref<T>(); return; }
        if (!j.is_string()) return ctx.error(path, "expected an object path, found " + describeJsonType(j));
        Ref<T>* slot = &out;
        ctx.deferred.push_back([slot, j, &ctx, path] {
            GO* o = static_cast<GO*>(resolveObjectPath(j, ctx, path));
            if (!o) return;
            const char* label = slot->label();
            if constexpr (std::is_same_v<T, GameObject>) {
                *slot = o->ref();
            } else {
                auto* c = resolveComponent(*o, [](GO& g) -> Component* { return g.template getComponent<T>(); },
                                           typeid(T), ctx, path);
                if (c) *slot = c->template ref<T>();
            }
            slot->setLabel(label);
        });
    }
    static void label(Ref<T>& r, const char* name) { r.setLabel(name); }
};

template <class T>
struct FieldCodec<Drawn<T>> {
    static void bind(Drawn<T>& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        T v = out.get();
        FieldCodec<T>::bind(v, j, ctx, path);
        out = std::move(v);
    }
    static void label(Drawn<T>&, const char*) {}
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void bind(std::vector<T>& out, const nlohmann::json& j, BindContext& ctx, const std::string& path) {
        if (!j.is_array()) return ctx.error(path, "expected a list, found " + describeJsonType(j));
        out.clear();
        out.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i)
            FieldCodec<T>::bind(out[i], j[i], ctx, path + "/" + std::to_string(i));
    }
    static void label(std::vector<T>& v, const char* name) {
        for (auto& e : v) FieldCodec<T>::label(e, name);
    }
};

}  // namespace qb
