// Recolours the shape board from numbered material groups: the two base pieces from
// groupBase, the five dimples of rows a and b from one of five groups, and shows one panel of
// swatches at a time. Numbers count from 1, as the buttons pass them.
#pragma once
#include <vector>

#include "customization/StoredChoices.h"
#include "quibbet/Material.h"
#include "quibbet/GameObject.h"

class BaseButton : public qb::Component {
public:
    static constexpr int kGroups = 5;
    static constexpr int kDimples = 5;

    std::vector<qb::MaterialPtr> group1, group2, group3, group4, group5;
    std::vector<qb::MaterialPtr> groupBase;
    std::vector<qb::ObjectRef> Panel;
    qb::ObjectRef base1;
    qb::ObjectRef base2;
    qb::ObjectRef gb;  // kept for the content; no operation reads it
    std::vector<qb::ObjectRef> a = std::vector<qb::ObjectRef>(kDimples);
    std::vector<qb::ObjectRef> b = std::vector<qb::ObjectRef>(kDimples);

    void Start() override;

    void SelectColor(int i);
    void SelectBaseColor(int i);
    void SelectShapeColor(int i);

    /// group1 .. group5 by number; nullptr outside 1 to 5.
    const std::vector<qb::MaterialPtr>* group(int i) const;

private:
    StoredChoices choices_{*this};
};
