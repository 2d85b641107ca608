// Assets built from a JSON description by a named generator: the procedural meshes ("gen") and
// the synthesised sounds ("synth") share one reader of checked parameters and one dispatcher
// over a table of generators.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qb {

/// Reads optional parameters of one JSON generator description. Each read leaves the default in
/// place when the key is absent; the first problem is kept and later reads do nothing.
class GenParamReader {
public:
    /// `what` prefixes every message, e.g. "dimple".
    GenParamReader(const nlohmann::json& spec, std::string what);

    bool ok() const { return error_.empty(); }
    /// Named definitions of the content a description may refer to (board outlines), if any.
    const nlohmann::json* named = nullptr;
    const std::string& error() const { return error_; }

    /// A finite number in [min, max] (or (min, max] when minExclusive).
    void number(const char* key, float& value, float min, float max, bool minExclusive = false);
    void integer(const char* key, int& value, int min, int max);
    void seed(const char* key, std::uint32_t& value);
    void string(const char* key, std::string& value);
    /// The raw value, or nullptr when absent; the key counts as known.
    const nlohmann::json* find(const char* key);
    void fail(const char* key, const std::string& why);
    /// Reports the first key of the description that no read asked for (call after the reads).
    void rejectUnknown();

private:
    const nlohmann::json& spec_;
    std::string what_;
    std::string error_;
    std::vector<std::string> known_;
};

/// "%g" of a number, for messages.
std::string formatNumber(double v);

/// One entry of a table of generators.
template <class Ptr>
struct Generator {
    const char* name;
    Ptr (*build)(GenParamReader&);
};

/// Builds `spec` with the generator that its `key` ("gen", "synth") names from `table`; "name"
/// names the result; `named` goes to the reader. `what` ("mesh", "sound") starts the messages. On a bad description
/// returns an empty pointer and sets `error` to the key and the reason.
template <class Ptr, std::size_t N>
Ptr generate(const nlohmann::json& spec, const char* what, const char* key, const Generator<Ptr> (&table)[N],
             std::string& error, const nlohmann::json* named = nullptr) {
    std::string known;
    for (const auto& g : table) known += (known.empty() ? "" : ", ") + std::string(g.name);
    const std::string quoted = std::string("\"") + key + "\"";
    if (!spec.is_object()) {
        error = std::string(what) + ": must be an object with " + quoted + " (got " + spec.type_name() + ")";
        return nullptr;
    }
    const auto gen = spec.find(key);
    if (gen == spec.end() || !gen->is_string()) {
        error = std::string(what) + ": " + quoted + (gen == spec.end() ? " is missing" : " must be a string") +
                " (one of: " + known + ")";
        return nullptr;
    }
    const std::string name = gen->template get<std::string>();
    for (const auto& g : table) {
        if (name != g.name) continue;
        GenParamReader r(spec, name);
        r.named = named;
        r.find(key);
        std::string given;
        r.string("name", given);
        Ptr made = r.ok() ? g.build(r) : nullptr;
        r.rejectUnknown();
        if (!r.ok()) {
            error = r.error();
            return nullptr;
        }
        if (!given.empty()) made->name = given;
        return made;
    }
    error = std::string(what) + ": " + quoted + " names no generator: \"" + name + "\" (one of: " + known + ")";
    return nullptr;
}

}  // namespace qb
