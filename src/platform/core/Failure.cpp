/*
 * Turns an exception into one log line: rethrowing the pointer inside a try block recovers its
 * type, which picks the wording, and a null pointer reads as unknown.
 */
#include "platform/core/Failure.h"

#include "quibbet/Log.h"
#include "quibbet/Ref.h"

namespace qb {

void reportFailure(const std::string& who, const char* step, std::exception_ptr err) {
    std::string why;
    try {
        if (err) std::rethrow_exception(err);
        why = "unknown failure";
    } catch (const EmptyReference& e) {
        why = "reference '" + e.field + "' is empty";
    } catch (const std::exception& e) {
        why = e.what();
    } catch (...) {
        why = "unknown failure";
    }
    log(who + ": " + why + "; " + step + " abandoned");
}

}  // namespace qb
