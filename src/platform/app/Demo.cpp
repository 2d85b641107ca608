// The built-in demo: plays the script content/demo.txt headless and writes a picture at each
// of its `screenshot` lines.
//
// Pictures go to PREFIX-N-NAME.png for the script's `screenshot NAME.png`, PREFIX being
// --screenshot (default "quibbet-demo" in the current folder). Without offscreen rendering
// the demo still plays and says why there are no pictures.
#include <filesystem>
#include <iostream>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "platform/render/Offscreen.h"

namespace qb {

int runDemo(const CommandLine& cl) {
    EngineOptions o = engineOptions(cl);
    o.memorySettings = cl.dataDir.empty();  // the demo must not spend a player's real coins
    Engine e(o);
    ScriptRunner run(e);
    const std::string prefix = cl.screenshot.empty() ? "quibbet-demo" : cl.screenshot;
    std::string why;
    const bool pictures = offscreenAvailable(why);
    if (!pictures) std::cout << "demo: no pictures (" << why << ")\n";
    int n = 0, failures = 0;
    run.picture = [&](const std::string& name) -> std::string {
        ++n;
        if (!pictures) return "";
        const std::string file = prefix + "-" + std::to_string(n) + "-" + std::filesystem::path(name).stem().string() + ".png";
        const std::string err = saveScreenshot(e, file);
        if (err.empty()) {
            std::cout << "demo: wrote " << file << '\n';
        } else {
            std::cout << "demo: no picture " << file << " (" << err << ")\n";
            ++failures;
        }
        return "";
    };
    std::string err;
    if (!run.runFile(o.contentDir + "/demo.txt", err)) {
        std::cerr << "demo: " << err << '\n';
        return 1;
    }
    return failures ? 1 : 0;
}

}  // namespace qb
