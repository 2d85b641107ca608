// The one walk over an object tree: depth first, parents before children, in sibling order.
#pragma once
#include "quibbet/GameObject.h"

namespace qb {

/// What a visitor wants after seeing an object: its children too, not them, or nothing more.
enum class Walk { Into, Over, Stop };

/// Visits `o` and its subtree; returns false when a visitor stopped the walk.
template <class F>
bool walkTree(GameObject& o, F&& visit) {
    const Walk w = visit(o);
    if (w == Walk::Stop) return false;
    if (w == Walk::Over) return true;
    for (auto& k : o.children())
        if (!walkTree(*k, visit)) return false;
    return true;
}

}  // namespace qb
