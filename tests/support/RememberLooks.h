// Turns the player's "Remember board looks" switch on in a data folder, as its settings toggle
// does, for tests of boards that open as they were left.
#pragma once
#include <string>

#include "shell/ComfortSettings.h"
#include "platform/app/Engine.h"

namespace qbtest {

inline void rememberLooksIn(const std::string& dataDir) {
    qb::EngineOptions o;
    o.dataDir = dataDir;
    qb::Engine e{o};
    comfort::setRememberLooks(e, true);
}

}  // namespace qbtest
