// The engine's lifecycle calls for its own parts (services that build objects of their own).
// Internal: game code never includes this; the objects it builds go through Engine's face.
#pragma once
#include "platform/app/Engine.h"

namespace qb {

struct EngineAccess {
    static void activateTree(Engine& e, GameObject& o) { e.activateTree(o); }
};

}  // namespace qb
