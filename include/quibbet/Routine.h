// Timed routines: C++20 coroutines owned by a component and resumed by the frame loop.
//
//   qb::Routine Quibbet::SetDelay() {
//       co_await qb::WaitForSeconds(0.1f);
//       ...
//   }
//   StartCoroutine(SetDelay());
#pragma once
#include <cstdint>
#include <exception>

#include "quibbet/Coro.h"

namespace qb {

/// What a suspended routine waits for.
struct WaitRequest {
    enum class Kind { Frame, Seconds, Routine } kind = Kind::Frame;
    double seconds = 0.0;
    std::uint64_t routine = 0;
};

class Routine {
public:
    struct promise_type {
        WaitRequest wait;
        std::exception_ptr error;
        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = {}; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = o.h_; o.h_ = {}; }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    /// Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() { Handle h = h_; h_ = {}; return h; }
    explicit operator bool() const { return static_cast<bool>(h_); }

private:
    void reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

/// Identifies a started routine; stays safe to use after the routine ended.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle& o) const { return id == o.id; }
};

namespace detail {
struct WaitAwaiter {
    WaitRequest request;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { h.promise().wait = request; }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the first frame at which `seconds` of scaled time have passed. The same
/// object may be awaited many times (a shared wait).
struct WaitForSeconds {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    detail::WaitAwaiter operator co_await() const {
        return {WaitRequest{WaitRequest::Kind::Seconds, static_cast<double>(seconds), 0}};
    }
};

/// Resumes in the next frame, after that frame's per-frame steps.
struct NextFrame {
    detail::WaitAwaiter operator co_await() const { return {WaitRequest{WaitRequest::Kind::Frame, 0.0, 0}}; }
};
inline NextFrame nextFrame() { return {}; }

/// Resumes once the given routine has ended (checked each frame).
inline detail::WaitAwaiter operator co_await(RoutineHandle h) {
    return {WaitRequest{WaitRequest::Kind::Routine, 0.0, h.id}};
}

}  // namespace qb
