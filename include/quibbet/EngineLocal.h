// State the game keeps once per engine: a singleton's instance, a shared stopwatch. Each
// engine gets its own, made on first use and gone with the engine, so two engines in one
// process (tests) never see each other's. Without a running engine there is one shared value.
//
//     static qb::EngineLocal<float> timeStore;   // reads and writes like a float
#pragma once
#include <functional>
#include <memory>
#include <utility>

#include "quibbet/Game.h"

namespace qb {

template <class T>
class EngineLocal {
public:
    EngineLocal() : make_([] { return std::make_shared<T>(); }) {}
    explicit EngineLocal(std::function<std::shared_ptr<T>()> make) : make_(std::move(make)) {}
    EngineLocal(const EngineLocal&) = delete;
    EngineLocal& operator=(const EngineLocal&) = delete;

    T& get() const {
        GameContext* e = GameContext::current();
        if (!e) {
            if (!loose_) loose_ = make_();
            return *loose_;
        }
        return *static_cast<T*>(e->localSlot(this, [this] { return std::shared_ptr<void>(make_()); }));
    }
    /// Whether the running engine has made its value yet.
    bool made() const {
        GameContext* e = GameContext::current();
        return e ? e->hasLocal(this) : loose_ != nullptr;
    }

    operator T&() const { return get(); }
    T* operator->() const { return &get(); }
    T& operator*() const { return get(); }
    EngineLocal& operator=(T v) {
        get() = std::move(v);
        return *this;
    }
    template <class U>
    EngineLocal& operator+=(const U& u) {
        get() += u;
        return *this;
    }

private:
    std::function<std::shared_ptr<T>()> make_;
    mutable std::shared_ptr<T> loose_;
};

}  // namespace qb
