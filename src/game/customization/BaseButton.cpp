#include "customization/BaseButton.h"

#include <string>

#include "customization/SwatchWiring.h"
#include "quibbet/Registry.h"
#include "quibbet/Components.h"
#include "quibbet/Scene.h"

namespace {

void setMaterial(const qb::ObjectRef& o, const qb::MaterialPtr& m) {
    auto* r = o->getComponent<qb::MeshRenderer>();
    if (!r) throw qb::EmptyReference(std::string(o.label() ? o.label() : "") + " (renderer of '" + o->name() + "')");
    r->setMaterial(m);
}

}  // namespace

void BaseButton::Start() {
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
    for (std::size_t j = 0; j < Panel.size(); ++j) Panel[j]->setActive(static_cast<int>(j) == i - 1);
}

void BaseButton::SelectBaseColor(int i) {
    // An index beyond the list is a wiring fault the check reports; nothing changes then.
    if (i < 1 || i > static_cast<int>(groupBase.size())) return;
    const qb::MaterialPtr& m = groupBase[static_cast<std::size_t>(i - 1)];
    setMaterial(base1, m);
    setMaterial(base2, m);
    choices_.record("SelectBaseColor", i);
}

void BaseButton::SelectShapeColor(int i) {
    const auto* g = group(i);
    if (!g) return;
    for (int j = 0; j < kDimples; ++j) {
        const qb::MaterialPtr& m = g->at(static_cast<std::size_t>(j));
        setMaterial(a[static_cast<std::size_t>(j)], m);
        setMaterial(b[static_cast<std::size_t>(j)], m);
    }
    choices_.record("SelectShapeColor", i);
}

QB_REGISTER(BaseButton) {
    t.field("group1", &BaseButton::group1)
        .field("group2", &BaseButton::group2)
        .field("group3", &BaseButton::group3)
        .field("group4", &BaseButton::group4)
        .field("group5", &BaseButton::group5)
        .field("groupBase", &BaseButton::groupBase)
        .field("Panel", &BaseButton::Panel)
        .field("base1", &BaseButton::base1)
        .field("base2", &BaseButton::base2)
        .field("gb", &BaseButton::gb)
        .field("a", &BaseButton::a)
        .field("b", &BaseButton::b);
    t.op("SelectColor", &BaseButton::SelectColor)
        .op("SelectBaseColor", &BaseButton::SelectBaseColor)
        .op("SelectShapeColor", &BaseButton::SelectShapeColor);
    t.contract([](BaseButton& c, qb::Contract& k) {
        for (int i = 1; i <= BaseButton::kGroups; ++i) {
            const std::string f = "group" + std::to_string(i);
            const auto& g = *c.group(i);
            if (!k.require(g.size() == BaseButton::kDimples, f, "must hold five materials, one per dimple of a row"))
                continue;
            for (std::size_t j = 0; j < g.size(); ++j) k.require(static_cast<bool>(g[j]), f + "/" + std::to_string(j), "is empty");
        }
        k.require(!c.groupBase.empty(), "groupBase", "holds no material");
        for (std::size_t j = 0; j < c.groupBase.size(); ++j)
            k.require(static_cast<bool>(c.groupBase[j]), "groupBase/" + std::to_string(j), "is empty");
        for (std::size_t j = 0; j < c.Panel.size(); ++j)
            k.require(static_cast<bool>(c.Panel[j]), "Panel/" + std::to_string(j), "is empty");
        for (auto [name, r] : {std::pair{"base1", &c.base1}, std::pair{"base2", &c.base2}})
            if (k.require(static_cast<bool>(*r), name, "must name a base piece"))
                k.require((*r)->getComponent<qb::MeshRenderer>() != nullptr, name, "'" + qb::pathOf(**r) + "' needs a renderer");
        for (auto [name, list] : {std::pair{"a", &c.a}, std::pair{"b", &c.b}}) {
            if (!k.require(list->size() == BaseButton::kDimples, name, "must hold exactly five dimples")) continue;
            for (std::size_t j = 0; j < list->size(); ++j) {
                const std::string f = std::string(name) + "/" + std::to_string(j);
                if (k.require(static_cast<bool>((*list)[j]), f, "is empty"))
                    k.require((*list)[j]->getComponent<qb::SkinnedMeshRenderer>() != nullptr, f,
                              "'" + qb::pathOf(*(*list)[j]) + "' needs a skinned mesh");
            }
        }
        swatches::checkArguments(c, "SelectBaseColor", 1, static_cast<int>(c.groupBase.size()), "groupBase", k);
        swatches::checkArguments(c, "SelectShapeColor", 1, BaseButton::kGroups, "group1", k);
        swatches::checkArguments(c, "SelectColor", 1, static_cast<int>(c.Panel.size()), "Panel", k);
    });
}
