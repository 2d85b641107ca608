// The registry of component types: how to create each, its public fields (filled from scene
// files), its public operations (called by UI buttons by name) and its content contract.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "quibbet/FieldCodec.h"
#include "quibbet/OpArg.h"
#include "quibbet/Component.h"
#include "quibbet/GameObject.h"

namespace qb {

using json = nlohmann::json;

/// Problems found by a content contract, each naming the field it is about.
class Contract {
public:
    explicit Contract(std::string owner) : owner_(std::move(owner)) {}
    void fail(const std::string& field, const std::string& reason) {
        problems_.push_back(owner_ + "." + field + ": " + reason);
    }
    bool require(bool ok, const std::string& field, const std::string& reason) {
        if (!ok) fail(field, reason);
        return ok;
    }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::string owner_;
    std::vector<std::string> problems_;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, BindContext&, const std::string& path)> bind;
    std::function<void(Component&)> label;  // names the handles of the field for error messages
};

struct OpInfo {
    std::string name;
    std::function<void(Component&, const OpArg&)> call;
    /// The argument it takes (None for none); unset for a callable that reads any argument.
    std::optional<OpArg::Kind> takes;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::shared_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::vector<std::function<void(Component&, Contract&)>> contracts;
    /// Engine parts (renderers, colliders) as opposed to game controllers.
    bool engine = false;
    /// The type (or a base below Component) declares Update: the engine calls it every frame.
    bool hasUpdate = true;

    const FieldInfo* field(const std::string& n) const;
    const OpInfo* op(const std::string& n) const;
};

class Registry {
public:
    static Registry& instance();
    void add(std::unique_ptr<TypeInfo> t);
    const TypeInfo* find(const std::string& name) const;
    const TypeInfo* find(std::type_index t) const;
    std::shared_ptr<Component> create(const std::string& name) const;
    /// Stamps a component made in code with its registered type.
    void stamp(Component& c) const;
    /// Calls a public operation as a UI button would. Returns false when there is no such
    /// operation; an empty reference inside it is logged and the call abandoned.
    bool call(Component& c, const std::string& op, const OpArg& arg) const;
    /// The same with the operation already looked up.
    void call(Component& c, const OpInfo& op, const OpArg& arg) const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : t_(t) {}

    template <class F, class C>
    TypeBuilder& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        t_.fields.push_back(FieldInfo{
            name,
            [member](Component& c, const json& j, BindContext& ctx, const std::string& path) {
                FieldCodec<F>::bind(static_cast<T&>(c).*member, j, ctx, path);
            },
            [member, name](Component& c) { FieldCodec<F>::label(static_cast<T&>(c).*member, name); }});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)()) {
        t_.ops.push_back(OpInfo{name, [fn](Component& c, const OpArg&) { (static_cast<T&>(c).*fn)(); }, OpArg::Kind::None});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(int)) {
        t_.ops.push_back(OpInfo{name, [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(a.i); }, OpArg::Kind::Int});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(float)) {
        t_.ops.push_back(OpInfo{name, [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(a.f); }, OpArg::Kind::Float});
        return *this;
    }
    TypeBuilder& op(const char* name, void (T::*fn)(const std::string&)) {
        t_.ops.push_back(OpInfo{name, [fn](Component& c, const OpArg& a) { (static_cast<T&>(c).*fn)(a.s); }, OpArg::Kind::String});
        return *this;
    }
    /// Any callable taking (T&, const OpArg&), for families of numbered operations.
    TypeBuilder& op(const char* name, std::function<void(T&, const OpArg&)> fn) {
        t_.ops.push_back(OpInfo{name, [fn](Component& c, const OpArg& a) { fn(static_cast<T&>(c), a); }, std::nullopt});
        return *this;
    }
    TypeBuilder& contract(std::function<void(T&, Contract&)> fn) {
        t_.contracts.push_back([fn](Component& c, Contract& k) { fn(static_cast<T&>(c), k); });
        return *this;
    }
    TypeBuilder& engine() { t_.engine = true; return *this; }

private:
    TypeInfo& t_;
};

template <class T>
struct Registrar {
    Registrar(const char* name, void (*describe)(TypeBuilder<T>&)) {
        auto t = std::make_unique<TypeInfo>();
        t->name = name;
        t->type = typeid(T);
        t->make = [] { return std::static_pointer_cast<Component>(std::make_shared<T>()); };
        // &T::Update names the class that declares it: Component itself when nothing overrides.
        t->hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        TypeBuilder<T> b(*t);
        describe(b);
        Registry::instance().add(std::move(t));
    }
};

}  // namespace qb

/// Registers a component type under its class name, with a body that lists its fields,
/// operations and contract:  QB_REGISTER(Quibbet) { t.field("cam1", &Quibbet::cam1); }
#define QB_REGISTER(Type)                                                            \
    static void qbDescribe_##Type(::qb::TypeBuilder<Type>& t);                        \
    static const ::qb::Registrar<Type> qbRegistrar_##Type(#Type, &qbDescribe_##Type); \
    static void qbDescribe_##Type([[maybe_unused]] ::qb::TypeBuilder<Type>& t)
