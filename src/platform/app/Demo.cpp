// The built-in demo: plays the shape board headless (every dimple of the front side pressed in
// turn, the flip, a press on the other side) and writes a picture at each stage.
//
// Pictures go to PREFIX-N-stage.png, PREFIX being --screenshot (default "quibbet-demo" in the
// current folder). Without offscreen rendering the demo still plays and says why there are
// no pictures.
#include <iostream>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "platform/render/Offscreen.h"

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
    const std::string prefix = cl.screenshot.empty() ? "quibbet-demo" : cl.screenshot;
    std::string why;
    const bool pictures = offscreenAvailable(why);
    if (!pictures) std::cout << "demo: no pictures (" << why << ")\n";
    int n = 0, failures = 0;
    auto shot = [&](const std::string& stage) {
        ++n;
        if (!pictures) return;
        const std::string file = prefix + "-" + std::to_string(n) + "-" + stage + ".png";
        const std::string err = saveScreenshot(e, file);
        if (err.empty()) {
            std::cout << "demo: wrote " << file << '\n';
        } else {
            std::cout << "demo: no picture " << file << " (" << err << ")\n";
            ++failures;
        }
    };
    auto play = [&](const std::string& line) {
        const std::string err = run.runLine(line);
        if (!err.empty()) std::cerr << "demo: " << line << ": " << err << '\n';
        return err.empty();
    };

    run.frames(2);
    shot("start");
    const char* shapes[] = {"circle", "cube", "oval", "triangle", "star"};
    for (int i = 0; i < 5; ++i) {
        if (!play(std::string("tap GameObject/Board/SideA/") + shapes[i])) return 1;
        if (i == 2) shot("three-pressed");
    }
    shot("all-pressed");
    run.frames(30);  // the flip starts 0.1 s after the fifth press and turns for a second
    shot("flipping");
    run.frames(70);
    shot("flipped");
    if (!play("tap GameObject/Board/SideB/star") || !play("tap GameObject/Board/SideB/oval")) return 1;
    run.frames(10);
    shot("other-side-pressed");
    std::cout << "demo: " << e.settings().getInt("counter") << " coins earned\n";
    return failures ? 1 : 0;
}

}  // namespace qb
