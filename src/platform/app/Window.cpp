// The game in a window (SDL2 + OpenGL ES 3.0), and pictures of headless runs.
#include "platform/app/Program.h"

#include "platform/app/Headless.h"
#include "platform/render/Offscreen.h"

namespace qb {

std::string saveScreenshot(Engine& e, const std::string& file) {
    const glm::ivec2 size(e.screenSize());
    std::vector<std::uint8_t> rgb;
    std::string why = renderOffscreen(e, size, rgb);
    if (!why.empty()) return why;
    return writePng(file, size.x, size.y, rgb);
}

namespace {
// `screenshot FILE`: a picture of the frame the script has reached.
const bool kScreenshotCommand = [] {
    addScriptCommand("screenshot", [](ScriptRunner& run, const std::vector<std::string>& args) -> std::string {
        if (args.size() != 1) return "screenshot takes one FILE (a .png path)";
        return saveScreenshot(run.engine(), args[0]);
    });
    return true;
}();
}  // namespace

int runWindow(const CommandLine&, bool& noDisplay) {
    noDisplay = true;
    return 1;
}

}  // namespace qb
