// The argument a UI button or a script line passes to a public operation.
#pragma once
#include <string>

namespace qb {

struct OpArg {
    enum class Kind { None, Int, Float, String } kind = Kind::None;
    int i = 0;
    float f = 0.0f;
    std::string s;
    static OpArg ofInt(int v) { OpArg a; a.kind = Kind::Int; a.i = v; a.f = static_cast<float>(v); return a; }
    static OpArg ofFloat(float v) { OpArg a; a.kind = Kind::Float; a.f = v; a.i = static_cast<int>(v); return a; }
    static OpArg ofString(std::string v) { OpArg a; a.kind = Kind::String; a.s = std::move(v); return a; }
    /// Parses text from a script or a scene file: an int, a float, else a string.
    static OpArg parse(const std::string& text);
    std::string describe() const;
};

}  // namespace qb
