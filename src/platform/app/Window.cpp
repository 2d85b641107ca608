// Placeholder until the SDL window lands: reports that no window can be opened.
#include "platform/app/Program.h"

namespace qb {

int runWindow(const CommandLine&, bool& noDisplay) {
    noDisplay = true;
    return 1;
}

std::string saveScreenshot(Engine&, const std::string&) { return "this build has no offscreen renderer"; }

}  // namespace qb
