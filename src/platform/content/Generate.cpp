/*
 * Checks the optional values of a JSON generator description and copies the good ones into the
 * caller's variables. Each typed read looks its key up through find(), which also records the key,
 * then tests type and range before it writes, so a refused value leaves the default untouched. All
 * reads share one error string, and rejectUnknown() compares the description with the recorded
 * keys, so it must run after the generator's reads.
 */
#include "platform/content/Generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qb {

std::string formatNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

GenParamReader::GenParamReader(const nlohmann::json& spec, std::string what)
    : spec_(spec), what_(std::move(what)) {}

void GenParamReader::fail(const char* key, const std::string& why) {
    if (error_.empty()) error_ = (what_.empty() ? "" : what_ + ": ") + "\"" + key + "\" " + why;
}

const nlohmann::json* GenParamReader::find(const char* key) {
    // Recorded before the lookup and even after an earlier error, so an absent optional key still
    // shows up in the list of known parameters.
    if (std::find(known_.begin(), known_.end(), key) == known_.end()) known_.emplace_back(key);
    if (!spec_.is_object()) return nullptr;
    const auto it = spec_.find(key);
    return it == spec_.end() ? nullptr : &*it;
}

void GenParamReader::number(const char* key, float& value, float min, float max, bool minExclusive) {
    const nlohmann::json* j = find(key);
    if (!j || !ok()) return;
    if (!j->is_number()) return fail(key, "must be a number (got " + std::string(j->type_name()) + ")");
    const double v = j->get<double>();
    // Written as negated comparisons so that NaN, which compares false with everything, counts as
    // too low.
    const bool low = minExclusive ? !(v > min) : !(v >= min);
    if (!std::isfinite(v) || low || !(v <= max)) {
        return fail(key, "must be " + std::string(minExclusive ? "> " : ">= ") + formatNumber(min) +
                             " and <= " + formatNumber(max) + " (got " + formatNumber(v) + ")");
    }
    value = static_cast<float>(v);
}

void GenParamReader::integer(const char* key, int& value, int min, int max) {
    const nlohmann::json* j = find(key);
    if (!j || !ok()) return;
    // A float without a fraction passes: 3.0 is read as 3, while 2.5 is refused.
    const bool integral = j->is_number_integer() ||
                          (j->is_number_float() && std::floor(j->get<double>()) == j->get<double>());
    if (!integral) return fail(key, "must be a whole number (got " + j->dump() + ")");
    const double v = j->get<double>();
    // Compared as a double before the cast, since converting an out-of-range double such as 1e20
    // to int is undefined.
    if (v < min || v > max) {
        return fail(key, "must be from " + std::to_string(min) + " to " + std::to_string(max) + " (got " +
                             formatNumber(v) + ")");
    }
    value = static_cast<int>(v);
}

void GenParamReader::seed(const char* key, std::uint32_t& value) {
    const nlohmann::json* j = find(key);
    if (!j || !ok()) return;
    // Unlike integer(), a float such as 3.0 is refused here. 4294967295 is the largest seed
    // accepted; 4294967296 fails.
    const bool negative = j->is_number_integer() && !j->is_number_unsigned() && j->get<std::int64_t>() < 0;
    if (!j->is_number_integer() || negative || j->get<std::uint64_t>() > 0xFFFFFFFFull) {
        return fail(key, "must be a whole number from 0 to 4294967295 (got " + j->dump() + ")");
    }
    value = static_cast<std::uint32_t>(j->get<std::uint64_t>());
}

void GenParamReader::string(const char* key, std::string& value) {
    const nlohmann::json* j = find(key);
    if (!j || !ok()) return;
    if (!j->is_string()) return fail(key, "must be a string (got " + std::string(j->type_name()) + ")");
    value = j->get<std::string>();
}

void GenParamReader::rejectUnknown() {
    // An earlier failure may have cut the reads short, so an unasked key proves nothing then.
    if (!ok() || !spec_.is_object()) return;
    for (auto it = spec_.begin(); it != spec_.end(); ++it) {
        if (std::find(known_.begin(), known_.end(), it.key()) == known_.end()) {
            std::string list;
            for (const std::string& k : known_) list += (list.empty() ? "" : ", ") + k;
            return fail(it.key().c_str(), "is not a parameter here (known: " + list + ")");
        }
    }
}

}  // namespace qb
