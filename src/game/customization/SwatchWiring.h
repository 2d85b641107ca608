// Content checks shared by the customizers: each swatch of a panel is a button that calls
// its customizer's operation with the swatch's own position.
#pragma once
#include <string>
#include <vector>

#include "quibbet/Registry.h"
#include "quibbet/GameObject.h"

namespace swatches {

/// Child i of `panel` must be a button calling `op` of `owner` with `first` + i (`skip`, a
/// child that is not a swatch, such as the panel's marker parent, is left out).
void checkWiring(const qb::Component& owner, qb::GameObject& panel, const std::string& op, int first,
                 const std::string& field, qb::Contract& k, const qb::GameObject* skip = nullptr);

/// Entry i of `list` must be a button calling `op` of `owner` with `first` + i.
void checkListWiring(const qb::Component& owner, const std::vector<qb::ObjectRef>& list, const std::string& op, int first,
                     const std::string& field, qb::Contract& k);

/// Every button of the owner's scene that calls `op` of `owner` passes a value in [lo, hi].
void checkArguments(const qb::Component& owner, const std::string& op, int lo, int hi, const std::string& field,
                    qb::Contract& k);

}  // namespace swatches
