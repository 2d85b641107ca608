/*
 * Paints the shape board's two base pieces and its two rows of dimples with materials picked by
 * button number, and shows one swatch panel at a time. The two colour operations record the number
 * they applied in choices_, and Start hands choices_ those same operations with their valid
 * ranges, so a replayed choice goes through the same code as a press. The registration states the
 * sizes and renderers the operations rely on.
 */
#include "customization/BaseButton.h"

#include <string>

#include "customization/SwatchWiring.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"

namespace {

// Throws EmptyReference when the object has no MeshRenderer; the message joins the reference's
// label, or nothing if it has none, with the object's name.
void setMaterial(const qb::ObjectRef& o, const qb::MaterialPtr& m) {
    auto* r = o->getComponent<qb::MeshRenderer>();
    if (!r) throw qb::EmptyReference(std::string(o.label() ? o.label() : "") + " (renderer of '" + o->name() + "')");
    r->setMaterial(m);
}

}  // namespace

void BaseButton::Start() {
    // The upper bound for the base is the list size at this moment. SelectColor is not among the
    // replayed operations, so the open panel is not a stored choice.
    choices_.replay({{"SelectBaseColor", 1, static_cast<int>(groupBase.size()), [this](int i) { SelectBaseColor(i); }},
                     {"SelectShapeColor", 1, kGroups, [this](int i) { SelectShapeColor(i); }}});
}

const std::vector<qb::MaterialPtr>* BaseButton::group(int i) const {
    switch (i) {
        case 1: return &group1;
        case 2: return &group2;
        case 3: return &group3;
        case 4: return &group4;
        case 5: return &group5;
        default: return nullptr;
    }
}

void BaseButton::SelectColor(int i) {
    // Number 2 activates Panel[1] and deactivates the rest; a number outside the list matches no
    // entry and so hides every panel.
    for (std::size_t j = 0; j < Panel.size(); ++j) Panel[j]->setActive(static_cast<int>(j) == i - 1);
}

void BaseButton::SelectBaseColor(int i) {
    // An index beyond the list is a wiring fault the check reports; nothing changes then.
    if (i < 1 || i > static_cast<int>(groupBase.size())) return;
    const qb::MaterialPtr& m = groupBase[static_cast<std::size_t>(i - 1)];
    setMaterial(base1, m);
    setMaterial(base2, m);
    // Recorded last, so a number that was ignored or whose painting threw is not stored.
    choices_.record("SelectBaseColor", i);
}

void BaseButton::SelectShapeColor(int i) {
    const auto* g = group(i);
    if (!g) return;
    for (int j = 0; j < kDimples; ++j) {
        // Dimple j of both rows takes entry j of the group; at() throws if the group is shorter
        // than five.
        const qb::MaterialPtr& m = g->at(static_cast<std::size_t>(j));
        setMaterial(a[static_cast<std::size_t>(j)], m);
        setMaterial(b[static_cast<std::size_t>(j)], m);
    }
    choices_.record("SelectShapeColor", i);
}

QB_REGISTER(BaseButton) {
    using B = BaseButton;
    const auto row = [] {
        return qb::optional().exactly(B::kDimples, "must hold five materials, one per dimple of a row").everyEntry();
    };
    const auto base = [] {
        return qb::required("must name a base piece").carrying<qb::MeshRenderer>("{object} needs a renderer");
    };
    const auto dimples = [] {
        return qb::optional()
            .exactly(B::kDimples, "must hold exactly five dimples")
            .everyEntry()
            .carrying<qb::SkinnedMeshRenderer>("{object} needs a skinned mesh");
    };
    t.field("group1", &B::group1, row())
        .field("group2", &B::group2, row())
        .field("group3", &B::group3, row())
        .field("group4", &B::group4, row())
        .field("group5", &B::group5, row())
        .field("groupBase", &B::groupBase, qb::required("holds no material").everyEntry())
        .field("Panel", &B::Panel, qb::optional().everyEntry())
        .field("base1", &B::base1, base())
        .field("base2", &B::base2, base())
        .field("gb", &B::gb)
        .field("a", &B::a, dimples())
        .field("b", &B::b, dimples());
    t.op("SelectColor", &B::SelectColor).op("SelectBaseColor", &B::SelectBaseColor).op("SelectShapeColor", &B::SelectShapeColor);
    t.contract([](B& c, qb::Contract& k) {
        // These ranges are the ones the operations accept, so they must change together with the
        // guards above.
        swatches::checkArguments(c, "SelectBaseColor", 1, static_cast<int>(c.groupBase.size()), k.name(c.groupBase), k);
        swatches::checkArguments(c, "SelectShapeColor", 1, B::kGroups, k.name(c.group1), k);
        swatches::checkArguments(c, "SelectColor", 1, static_cast<int>(c.Panel.size()), k.name(c.Panel), k);
    });
}
