// The registry of component types: how to create each, its public fields (filled from scene
// files), its public operations (called by UI buttons by name) and its content contract.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "quibbet/FieldCodec.h"
#include "quibbet/OpArg.h"
#include "quibbet/Component.h"
#include "quibbet/Drawn.h"
#include "quibbet/GameObject.h"

namespace qb {

using json = nlohmann::json;

struct TypeInfo;

/// Problems found by a content contract, each naming the field it is about.
class Contract {
public:
    explicit Contract(std::string owner) : owner_(std::move(owner)) {}
    /// A contract over one component: its fields can be named by their members (`name`).
    explicit Contract(const Component& c);
    void fail(const std::string& field, const std::string& reason) {
        problems_.push_back(owner_ + "." + field + ": " + reason);
    }
    bool require(bool ok, const std::string& field, const std::string& reason) {
        if (!ok) fail(field, reason);
        return ok;
    }
    /// The registered name of the field stored in `member` of the component checked, so a
    /// contract never spells a field's name a second time.
    template <class M>
    std::string name(const M& member) const {
        return nameAt(static_cast<const void*>(&member));
    }
    /// "field/i", entry `i` of a list field.
    template <class M>
    std::string name(const M& member, std::size_t i) const {
        return name(member) + "/" + std::to_string(i);
    }
    /// Whether nothing found so far is about the field in `member` or one of its entries: a
    /// contract goes on past the field's declared rule (which runs first) only when it held.
    template <class M>
    bool holds(const M& member) const {
        return clean(name(member));
    }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::string nameAt(const void* member) const;
    bool clean(const std::string& field) const;

    std::string owner_;
    const Component* component_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::vector<std::string> problems_;
};

/// What a scene must give one field, declared with the field and checked by `--check`:
///   t.field("cam1", &Quibbet::cam1, qb::required().carrying<qb::Camera>("must be an object with a Camera"));
/// A reason may say "{object}" for the quoted path of the object named ("{name}" for its
/// quoted name, "{children}" for how many children it has), and "{count}" for the number of
/// entries a list holds.
struct FieldRule {
    bool required = false;
    std::string whyRequired;
    /// Set: the rule holds only for components this accepts (rules that depend on the toy).
    std::function<bool(const Component&)> when;
    /// For a reference (or each entry of a list of them): what its object must carry, each
    /// with the reason given when it does not.
    std::vector<std::pair<std::function<bool(const GameObject&)>, std::string>> carries;
    /// For a list: how many entries it must hold, exactly or at least.
    std::optional<std::size_t> count;
    bool exactCount = false;
    std::string whyCount;
    /// For a list: every entry must be set; the reason for one that is not.
    std::optional<std::string> whyEntryEmpty;
    /// For a number: the bound it must pass, and whether the bound itself is allowed.
    /// For a number (each axis of a vector): the bounds it must pass, and whether a bound
    /// itself is allowed.
    std::optional<double> bound;
    bool boundAllowed = false;
    std::string whyBound;
    std::optional<double> upper;
    std::string whyUpper;

    /// Only when `pred` holds for the component (its type given: `.onlyWhen<FlipBoard>(...)`).
    template <class C>
    FieldRule&& onlyWhen(std::function<bool(const C&)> pred) && {
        when = [pred](const Component& c) { return pred(static_cast<const C&>(c)); };
        return std::move(*this);
    }
    /// The named object carries every one of the components (a swatch: its outline and image).
    template <class... C>
    FieldRule&& carrying(std::string why) && {
        carries.emplace_back([](const GameObject& o) { return ((o.template getComponent<C>() != nullptr) && ...); },
                             std::move(why));
        return std::move(*this);
    }
    /// The named object passes `test` (a tag, a mesh with a blend shape, enough material slots).
    FieldRule&& passing(std::function<bool(const GameObject&)> test, std::string why) && {
        carries.emplace_back(std::move(test), std::move(why));
        return std::move(*this);
    }
    /// One of the components at least (a light of either kind).
    template <class... C>
    FieldRule&& carryingOneOf(std::string why) && {
        carries.emplace_back([](const GameObject& o) { return ((o.template getComponent<C>() != nullptr) || ...); },
                             std::move(why));
        return std::move(*this);
    }
    FieldRule&& exactly(std::size_t n, std::string why) && {
        count = n, exactCount = true, whyCount = std::move(why);
        return std::move(*this);
    }
    FieldRule&& atLeast(std::size_t n, std::string why) && {
        count = n, exactCount = false, whyCount = std::move(why);
        return std::move(*this);
    }
    FieldRule&& everyEntry(std::string whyEmpty = "is empty") && {
        whyEntryEmpty = std::move(whyEmpty);
        return std::move(*this);
    }
    FieldRule&& above(double v, std::string why) && {
        bound = v, boundAllowed = false, whyBound = std::move(why);
        return std::move(*this);
    }
    FieldRule&& notBelow(double v, std::string why) && {
        bound = v, boundAllowed = true, whyBound = std::move(why);
        return std::move(*this);
    }
    FieldRule&& below(double v, std::string why) && {
        upper = v, whyUpper = std::move(why);
        return std::move(*this);
    }
};

/// A field the scene must set (a reference that names something, a text or list not empty).
inline FieldRule required(std::string why = "must be set") {
    FieldRule r;
    r.required = true;
    r.whyRequired = std::move(why);
    return r;
}
/// A field that may stay empty, with rules for when it is set.
inline FieldRule optional() { return FieldRule{}; }

namespace fieldrule {

template <class F>
struct Traits {
    static bool set(const F&) { return true; }
};
template <class T>
struct Traits<Ref<T>> {
    static bool set(const Ref<T>& r) { return static_cast<bool>(r); }
    static const GameObject* object(const Ref<T>& r) {
        if constexpr (std::is_same_v<T, GameObject>) return r.get();
        else return r ? &r->gameObject() : nullptr;
    }
};
template <class T>
struct Traits<std::shared_ptr<T>> {
    static bool set(const std::shared_ptr<T>& p) { return static_cast<bool>(p); }
};
template <>
struct Traits<std::string> {
    static bool set(const std::string& s) { return !s.empty(); }
};
template <class T>
struct Traits<std::vector<T>> {
    static bool set(const std::vector<T>& v) { return !v.empty(); }
};

template <class F>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class F>
struct IsVec : std::false_type {};
template <glm::length_t L, class T, glm::qualifier Q>
struct IsVec<glm::vec<L, T, Q>> : std::true_type {};

/// A field whose changes redraw (Drawn<T>) is checked as the T it holds.
template <class F>
struct Plain {
    using type = F;
};
template <class T>
struct Plain<Drawn<T>> {
    using type = T;
};

template <class F>
inline constexpr bool kBounded = (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) || IsVec<F>::value;
template <class F>
inline constexpr bool kPointing = requires(const F& v) { Traits<F>::object(v); };
template <class F>
constexpr bool pointing() {
    if constexpr (IsList<F>::value) return kPointing<typename F::value_type>;
    else return kPointing<F>;
}

/// What of a rule the field's type cannot answer (a bound on a text, a count on a single
/// value, a component carried by a material); empty when it fits.
template <class D>
std::string misfit(bool bounded, bool counted, bool carried) {
    using F = typename Plain<D>::type;
    if (bounded && !kBounded<F>) return "a bound on a value that is not a number";
    if (counted && !IsList<F>::value) return "a count or entry rule on a value that is not a list";
    if (carried && !pointing<F>()) return "a carried component on a value that names no object";
    return {};
}

template <class F>
std::vector<double> axes(const F& v) {
    if constexpr (IsVec<F>::value) {
        std::vector<double> out;
        for (glm::length_t i = 0; i < F::length(); ++i) out.push_back(static_cast<double>(v[i]));
        return out;
    } else {
        return {static_cast<double>(v)};
    }
}

/// "'A/B'" for reasons that say which object.
std::string quoted(const GameObject& o);
std::string expand(std::string why, const GameObject* object, std::size_t count);

template <class F>
void checkCarries(const F& v, const FieldRule& r, const std::string& name, Contract& k) {
    if constexpr (requires { Traits<F>::object(v); }) {
        if (const GameObject* o = Traits<F>::object(v))
            for (auto& [has, why] : r.carries)
                if (!has(*o)) k.fail(name, expand(why, o, 0));
    }
}

template <class F>
void check(const F& v, const FieldRule& r, const std::string& name, Contract& k) {
    if constexpr (!std::is_same_v<typename Plain<F>::type, F>) {
        check(v.get(), r, name, k);
        return;
    }
    if (!Traits<F>::set(v)) {
        if (r.required) k.fail(name, r.whyRequired);
        // An empty list still answers to its count ("holds 0 ...").
        if constexpr (IsList<F>::value) {
            if (!r.required && r.count && *r.count > 0) k.fail(name, expand(r.whyCount, nullptr, 0));
        }
        return;
    }
    if constexpr (kBounded<F>) {
        bool low = true, high = true;
        for (const double x : axes(v)) {
            if (r.bound) low = low && (r.boundAllowed ? x >= *r.bound : x > *r.bound);
            if (r.upper) high = high && x < *r.upper;
        }
        if (!low) k.fail(name, r.whyBound);
        if (!high && (low || r.whyUpper != r.whyBound)) k.fail(name, r.whyUpper);
    }
    checkCarries(v, r, name, k);
    if constexpr (IsList<F>::value) {
        using E = typename F::value_type;
        if (r.count && (r.exactCount ? v.size() != *r.count : v.size() < *r.count))
            k.fail(name, expand(r.whyCount, nullptr, v.size()));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::string entry = name + "/" + std::to_string(i);
            if (!Traits<E>::set(v[i])) {
                if (r.whyEntryEmpty) k.fail(entry, *r.whyEntryEmpty);
                continue;
            }
            checkCarries(v[i], r, entry, k);
        }
    }
}

}  // namespace fieldrule

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const json&, BindContext&, const std::string& path)> bind;
    std::function<void(Component&)> label;  // names the handles of the field for error messages
    /// Where the field lives in a component, so a contract can name it by its member.
    std::function<const void*(const Component&)> address;
    /// The field's declared rule, run by the contract check; empty when it has none.
    std::function<void(const Component&, Contract&)> check;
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
    /// The names content may use, one a line: "component NAME", "field NAME", "op NAME"; each
    /// group sorted, each name once (the fuzz dictionaries are checked against them).
    std::vector<std::string> keys() const;
    /// Every registered type, by name.
    std::vector<const TypeInfo*> types() const;
    /// Runs the declared rules of a component's fields, then its contracts.
    void checkContract(const Component& c, Contract& k) const;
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

    /// A field filled from the scene file under `name`, with what the scene must give it.
    template <class F, class C>
    TypeBuilder& field(const char* name, F C::*member, std::optional<FieldRule> rule = std::nullopt) {
        static_assert(std::is_base_of_v<C, T>, "field of another class");
        FieldInfo f{
            name,
            [member](Component& c, const json& j, BindContext& ctx, const std::string& path) {
                FieldCodec<F>::bind(static_cast<T&>(c).*member, j, ctx, path);
            },
            [member, name](Component& c) { FieldCodec<F>::label(static_cast<T&>(c).*member, name); },
            [member](const Component& c) -> const void* { return &(static_cast<const T&>(c).*member); },
            {}};
        if (rule) {
            // A rule the type cannot answer would pass everything: refuse it when registering.
            const std::string wrong = fieldrule::misfit<F>(rule->bound || rule->upper, rule->count || rule->whyEntryEmpty,
                                                           !rule->carries.empty());
            if (!wrong.empty()) throw std::logic_error(t_.name + "." + name + ": " + wrong);
            f.check = [member, name, r = std::move(*rule)](const Component& c, Contract& k) {
                if (r.when && !r.when(c)) return;
                fieldrule::check(static_cast<const T&>(c).*member, r, name, k);
            };
        }
        t_.fields.push_back(std::move(f));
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
