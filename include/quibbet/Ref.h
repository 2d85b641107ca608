// Handles to scene objects and components that go empty when their target is destroyed.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>

namespace qb {

/// Thrown when game code uses an empty or dead reference; the engine catches it at the
/// call boundary, logs the controller and field, and abandons that call.
struct EmptyReference : std::runtime_error {
    explicit EmptyReference(const std::string& field)
        : std::runtime_error(field.empty() ? "an unnamed reference" : field), field(field) {}
    std::string field;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : p_(p) {}
    template <class U>
    Ref(const std::shared_ptr<U>& p) : p_(std::static_pointer_cast<T>(p)) {}

    /// The target, or nullptr when empty or destroyed.
    T* get() const {
        T* raw = p_.lock().get();
        return (raw && isAlive(*raw)) ? raw : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }
    T& deref() const {
        T* raw = get();
        if (!raw) throw EmptyReference(label_ ? label_ : "");
        return *raw;
    }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

    std::shared_ptr<T> lock() const { return get() ? p_.lock() : nullptr; }
    /// Names the field this handle fills, for the message when it is used empty.
    void setLabel(const char* label) { label_ = label; }
    const char* label() const { return label_; }

private:
    static bool isAlive(const T& t) { return !t.isDestroyed(); }
    std::weak_ptr<T> p_;
    const char* label_ = nullptr;
};

}  // namespace qb
