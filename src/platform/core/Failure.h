// The one place a failure inside game code (a component step, a routine, a tween completion,
// an invocation, a service callback) becomes a log line; the frame goes on without that call.
#pragma once
#include <exception>
#include <string>

namespace qb {

/// Logs "<who>: <what went wrong>; <step> abandoned" for `err`, the failure being handled
/// unless given. Any exception type is reported, not only the standard ones.
void reportFailure(const std::string& who, const char* step, std::exception_ptr err = std::current_exception());

/// Runs `fn`; a failure inside it is reported and abandons only `fn`.
template <class F>
void runGuarded(const std::string& who, const char* step, F&& fn) {
    try {
        fn();
    } catch (...) {
        reportFailure(who, step);
    }
}

}  // namespace qb
