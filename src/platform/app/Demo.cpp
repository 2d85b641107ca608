// The built-in demo: presses every dimple of the shape board's front, waits for the flip.
#include <iostream>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"

namespace qb {

int runDemo(const CommandLine& cl) {
    EngineOptions o = engineOptions(cl);
    o.memorySettings = cl.dataDir.empty();  // the demo must not spend a player's real coins
    Engine e(o);
    const auto errs = e.openScene("ShapeBoard");
    if (!errs.empty()) {
        for (auto& m : errs) std::cerr << "content: " << m << '\n';
        return 1;
    }
    ScriptRunner run(e);
    std::string err;
    const std::string out = cl.screenshot.empty() ? "quibbet-demo" : cl.screenshot;
    auto shot = [&](const std::string& name) {
        const std::string file = out + "-" + name + ".png";
        const std::string why = saveScreenshot(e, file);
        if (why.empty()) std::cout << "demo: wrote " << file << '\n';
        else std::cout << "demo: no picture (" << why << ")\n";
    };
    run.frames(2);
    shot("start");
    for (const char* d : {"circle", "cube", "oval", "triangle", "star"})
        if (!(err = run.runLine(std::string("tap GameObject/Board/SideA/") + d)).empty()) {
            std::cerr << "demo: " << err << '\n';
            return 1;
        }
    shot("pressed");
    run.frames(30);
    shot("flipping");
    run.frames(60);
    shot("flipped");
    std::cout << "demo: coins " << e.settings().getInt("counter") << '\n';
    return 0;
}

}  // namespace qb
