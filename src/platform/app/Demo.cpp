// The built-in demo: plays the script content/demo.txt headless and writes a picture at each
// of its `screenshot` lines.
//
// Pictures go to PREFIX-N-NAME.png for the script's `screenshot NAME.png`, PREFIX being
// --screenshot. Without it they go to a new folder under the system's temporary folder, named
// in the output, so a demo started by chance never litters the folder the player stands in.
// Without offscreen rendering the demo still plays and says why there are no pictures.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "platform/render/Offscreen.h"

namespace qb {

namespace {

std::string newPictureFolder(std::string& why) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "quibbet-demo-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        why = "cannot make a folder for them under " + base.string() + ": " + std::strerror(errno);
        return "";
    }
    return pattern;
}

}  // namespace

int runDemo(const CommandLine& cl) {
    EngineOptions o = engineOptions(cl);
    o.memorySettings = cl.dataDir.empty();  // the demo must not spend a player's real coins
    Engine e(o);
    ScriptRunner run(e);
    std::string why;
    bool pictures = offscreenAvailable(why);
    std::string prefix = cl.screenshot;
    if (pictures && prefix.empty()) {
        const std::string folder = newPictureFolder(why);
        if (folder.empty()) pictures = false;
        else {
            std::cout << "demo: pictures in " << folder << '\n';
            prefix = folder + "/quibbet-demo";
        }
    }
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
