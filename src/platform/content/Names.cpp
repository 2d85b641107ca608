// The names scene files use for the engine's enum-like values.
#include "quibbet/FieldCodec.h"

namespace qb {

// The parameter is unnamed because only its type matters: it selects the overload, so any value of
// the enum will do.
const EnumNames<Material::Pattern>& namesOf(Material::Pattern) {
    using P = Material::Pattern;
    // Built on the first call and kept until exit, so the returned reference stays valid. Two rows
    // share P::None, so that value has no single name when going from value to text.
    static const EnumNames<P> n{"pattern",
                                {{"none", P::None},
                                 {"", P::None},
                                 {"stripes", P::Stripes},
                                 {"dots", P::Dots},
                                 {"checker", P::Checker},
                                 {"rainbow", P::Rainbow},
                                 {"waves", P::Waves},
                                 {"grid", P::Grid}}};
    return n;
}

const EnumNames<FillMethod>& namesOf(FillMethod) {
    static const EnumNames<FillMethod> n{"fill method", {{"none", FillMethod::None}, {"horizontal", FillMethod::Horizontal}}};
    return n;
}

const EnumNames<TextAlign>& namesOf(TextAlign) {
    static const EnumNames<TextAlign> n{
        "alignment", {{"left", TextAlign::Left}, {"center", TextAlign::Center}, {"right", TextAlign::Right}}};
    return n;
}

// Shares its name with the other overloads, so a call needs an argument of exactly this enum.
const EnumNames<Ease>& namesOf(Ease) {
    static const EnumNames<Ease> n{"ease", {{"linear", Ease::Linear}, {"outQuad", Ease::OutQuad}}};
    return n;
}

}  // namespace qb
