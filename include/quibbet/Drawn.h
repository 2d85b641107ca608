// Drawn state. Everything the renderer shows changes through a Drawn<T> field, a transform or
// the object tree, and each of those bumps one revision, so the window redraws exactly when
// that revision moved. A new drawn field is declared Drawn<T>; the window needs no edit.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace qb {

/// Changes whenever anything drawn changes.
std::uint64_t drawnRevision();
void bumpDrawnRevision();

/// Changes when a shape is swapped or a renderer switched on or off, or an object holding one
/// shown or hidden (never when something moves or recolours), for what depends only on which
/// shapes are drawn. Changes of the object tree are told by sceneStructureVersion().
std::uint64_t drawnShapeRevision();
void bumpDrawnShapeRevision();

/// A field type whose value is a shape drawn (a mesh); its Drawn bumps drawnShapeRevision() too.
template <class T>
inline constexpr bool kDrawnShape = false;

/// A field read like a plain T; assigning a different value bumps drawnRevision().
template <class T>
class Drawn {
public:
    using value_type = T;
    Drawn() = default;
    Drawn(T v) : v_(std::move(v)) {}
    Drawn(const Drawn& o) : v_(o.v_) {}
    Drawn& operator=(const Drawn& o) { return *this = o.v_; }
    Drawn& operator=(T v) {
        if (!(v_ == v)) {
            v_ = std::move(v);
            bumpDrawnRevision();
            if constexpr (kDrawnShape<T>) bumpDrawnShapeRevision();
        }
        return *this;
    }

    operator const T&() const { return v_; }
    const T& get() const { return v_; }
    /// A pointer field reads through to what it points at.
    const T* operator->() const
        requires(!requires(const T& t) { t.operator->(); })
    {
        return &v_;
    }
    auto operator->() const
        requires requires(const T& t) { t.operator->(); }
    {
        return v_.operator->();
    }
    decltype(auto) operator*() const
        requires requires(const T& t) { *t; }
    {
        return *v_;
    }
    explicit operator bool() const
        requires(!std::is_arithmetic_v<T> && std::is_constructible_v<bool, const T&>)
    {
        return static_cast<bool>(v_);
    }
    /// For a change in place (one channel of a colour, one element of a list).
    T& edit() {
        bumpDrawnRevision();
        if constexpr (kDrawnShape<T>) bumpDrawnShapeRevision();
        return v_;
    }

    template <class U>
    Drawn& operator+=(const U& u) { return *this = static_cast<T>(v_ + u); }
    template <class U>
    Drawn& operator-=(const U& u) { return *this = static_cast<T>(v_ - u); }
    template <class U>
    Drawn& operator*=(const U& u) { return *this = static_cast<T>(v_ * u); }

    // Containers and strings read through.
    auto size() const
        requires requires(const T& t) { t.size(); }
    {
        return v_.size();
    }
    bool empty() const
        requires requires(const T& t) { t.empty(); }
    {
        return v_.empty();
    }
    auto begin() const
        requires requires(const T& t) { t.begin(); }
    {
        return v_.begin();
    }
    auto end() const
        requires requires(const T& t) { t.end(); }
    {
        return v_.end();
    }
    decltype(auto) operator[](std::size_t i) const
        requires requires(const T& t) { t[i]; }
    {
        return v_[i];
    }

    friend bool operator==(const Drawn& a, const Drawn& b) { return a.v_ == b.v_; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Drawn>)
    friend bool operator==(const Drawn& a, const U& b) { return a.v_ == b; }
    template <class OS>
    friend auto operator<<(OS& os, const Drawn& d) -> decltype(os << std::declval<const T&>()) { return os << d.get(); }

private:
    T v_{};
};

template <class T>
inline constexpr bool kIsDrawn = false;
template <class T>
inline constexpr bool kIsDrawn<Drawn<T>> = true;

template <class T>
const auto& drawnValue(const T& v) {
    if constexpr (kIsDrawn<T>) return v.get();
    else return v;
}

// Arithmetic reads through (vectors and strings included), with a Drawn on either side. The
// expression is checked in the constraint, after the Drawn test, so compilers that substitute
// a trailing return type first (clang 14) do not recurse into these operators for other types.
#define QB_DRAWN_BINARY(op)                                                                       \
    template <class A, class B>                                                                   \
        requires(kIsDrawn<A> || kIsDrawn<B>) &&                                                   \
                requires(const A& a, const B& b) { drawnValue(a) op drawnValue(b); }              \
    auto operator op(const A& a, const B& b) {                                                    \
        return drawnValue(a) op drawnValue(b);                                                    \
    }
QB_DRAWN_BINARY(+)
QB_DRAWN_BINARY(-)
QB_DRAWN_BINARY(*)
QB_DRAWN_BINARY(/)
#undef QB_DRAWN_BINARY

/// Serialises like the value (the dump).
template <class J, class T>
void to_json(J& j, const Drawn<T>& d) { j = d.get(); }

}  // namespace qb
