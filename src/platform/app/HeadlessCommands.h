// The engine's own script lines, the first rows of the script table (see Headless.h).
#pragma once
#include <vector>

#include "platform/app/Headless.h"

namespace qb {

std::vector<ScriptCommandInfo> builtInScriptCommands();

}  // namespace qb
