/*
 * Turns the command line into one run of the program and its exit code. runProgram marks the start
 * time, then hands over to runProgramOrThrow, which parses the arguments and picks a single mode.
 * A headless run builds its Engine from engineOptions, opens a scene, plays the script, then
 * writes the picture and the dump.
 */
#include "platform/app/Program.h"

#include <filesystem>
#include <iostream>

#include "platform/app/Headless.h"
#include "quibbet/GameObject.h"
#include "quibbet/Registry.h"

namespace qb {

EngineOptions engineOptions(const CommandLine& cl) {
    EngineOptions o;
    // An empty folder keeps the default that EngineOptions already holds.
    if (!cl.contentDir.empty()) o.contentDir = cl.contentDir;
    o.dataDir = cl.dataDir.empty() ? defaultDataDir() : cl.dataDir;
    o.seed = cl.seed;
    if (cl.size) o.screen = glm::vec2(cl.size->x, cl.size->y);
    o.dpi = cl.dpi;
    o.ads = cl.ads;
    o.interactive = !cl.headless;
    o.boundedRecords = !cl.headless;
    return o;
}

namespace {

int runHeadless(const CommandLine& cl) {
    Engine e(engineOptions(cl));
    if (!e.settingsNotice().empty()) e.log().write(e.settingsNotice());
    // With no scene named, the build list's first is taken; the emptiness test keeps [0] off an
    // empty list.
    const std::string scene = cl.scene.empty() ? (e.content().buildList().empty() ? "" : e.content().buildList()[0]) : cl.scene;
    if (e.content().buildIndexOf(scene) < 0) {
        std::cerr << "quibbet: no scene \"" << scene << "\" in the build list\n";
        return 1;
    }
    const auto errs = e.openScene(scene);
    if (!errs.empty()) {
        for (auto& m : errs) std::cerr << "content: " << m << '\n';
        return 1;
    }
    ScriptRunner run(e);
    std::string err;
    if (!run.runFile(cl.script, err)) {
        std::cerr << "script: " << err << '\n';
        // The script's message is already printed, so err can be passed on; the exit code stays 2
        // even if this dump fails.
        if (!cl.dump.empty()) writeDump(e, cl.dump, err);
        return 2;
    }
    if (!cl.screenshot.empty()) {
        const std::string why = saveScreenshot(e, cl.screenshot);
        if (!why.empty()) {
            std::cerr << "screenshot: " << why << '\n';
            return 1;
        }
    }
    if (!cl.dump.empty() && !writeDump(e, cl.dump, err)) {
        std::cerr << "quibbet: " << err << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

namespace {
int runProgramOrThrow(int argc, const char* const* argv);
}

int runProgram(int argc, const char* const* argv) {
    markProgramStart();
    // Settings that cannot be used end the run with their one line, window or not.
    try {
        return runProgramOrThrow(argc, argv);
    } catch (const StorageError& e) {
        std::cerr << "quibbet: " << e.what() << '\n';
        return 1;
    }
}

namespace {
int runProgramOrThrow(int argc, const char* const* argv) {
    std::string err;
    auto cl = parseCommandLine(argc, argv, err);
    if (!cl) {
        std::cerr << "quibbet: " << err << "\n" << usageText();
        return 2;
    }
    // The first mode set wins, so help beats a check, and a check beats a headless run.
    if (cl->help) {
        std::cout << usageText() << '\n' << scriptCommandsHelp();
        return 0;
    }
    if (cl->listKeys) {
        for (const std::string& k : Registry::instance().keys()) std::cout << k << '\n';
        return 0;
    }
    // The problem count is reduced to 0 or 1, as POSIX keeps only the low 8 bits of an exit
    // status: 256 problems would read as success.
    if (cl->check) return checkContent(cl->contentDir.empty() ? QUIBBET_CONTENT_DIR : cl->contentDir) == 0 ? 0 : 1;
    if (cl->cardPictures) return makeCardPictures(cl->contentDir.empty() ? QUIBBET_CONTENT_DIR : cl->contentDir);
    if (cl->headless) return cl->demo ? runDemo(*cl) : runHeadless(*cl);
    bool noDisplay = false;
    const int rc = runWindow(*cl, noDisplay);
    // A run that had a display keeps its own code, even a failing one; only noDisplay leads to the
    // demo.
    if (!noDisplay) return rc;
    std::cerr << "quibbet: no display available; running the headless demo instead\n";
    return runDemo(*cl);
}

}  // namespace

}  // namespace qb
