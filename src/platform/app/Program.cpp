#include "platform/app/Program.h"

#include <filesystem>
#include <iostream>

#include "platform/app/Headless.h"
#include "platform/scene/GameObject.h"

namespace qb {

EngineOptions engineOptions(const CommandLine& cl) {
    EngineOptions o;
    if (!cl.contentDir.empty()) o.contentDir = cl.contentDir;
    o.dataDir = cl.dataDir.empty() ? defaultDataDir() : cl.dataDir;
    o.seed = cl.seed;
    if (cl.size) o.screen = glm::vec2(cl.size->x, cl.size->y);
    o.ads = cl.ads;
    o.interactive = !cl.headless;
    return o;
}

int checkContent(const std::string& contentDir) {
    Engine e(EngineOptions{contentDir, "", true});
    Content& c = e.content();
    int problems = 0;
    auto report = [&](const std::string& p) {
        std::cerr << "check: " << p << '\n';
        ++problems;
    };
    for (auto& p : c.buildErrors()) report(p);
    for (auto& p : c.assetErrors()) report(p);
    if (!c.buildList().empty() && c.buildList().front() != "QuibbetMainMenu")
        report(contentDir + "/build.json: /scenes/0: the menu \"QuibbetMainMenu\" must come first");
    auto checkFile = [&](const std::string& name, const std::string& path, int index) {
        SceneDoc doc = c.read(name, path);
        BuildResult r = c.build(doc, index);
        for (auto& p : r.errors) report(p);
        if (!r.scene) return;
        for (auto& p : c.checkContracts(*r.scene)) report(path + ": " + p);
    };
    for (std::size_t i = 0; i < c.buildList().size(); ++i)
        checkFile(c.buildList()[i], c.scenePath(c.buildList()[i]), static_cast<int>(i));
    std::error_code ec;
    const std::filesystem::path res = std::filesystem::path(contentDir) / "resources";
    if (std::filesystem::is_directory(res, ec))
        for (auto& f : std::filesystem::directory_iterator(res, ec))
            if (f.path().extension() == ".json") checkFile(f.path().stem().string(), f.path().string(), -1);
    if (problems == 0)
        std::cout << "check: " << c.buildList().size() << " scenes of the build list are sound\n";
    return problems;
}

namespace {

int runHeadless(const CommandLine& cl) {
    Engine e(engineOptions(cl));
    if (!e.settingsNotice().empty()) e.log().write(e.settingsNotice());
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

int runProgram(int argc, const char* const* argv) {
    std::string err;
    auto cl = parseCommandLine(argc, argv, err);
    if (!cl) {
        std::cerr << "quibbet: " << err << "\n" << usageText();
        return 2;
    }
    if (cl->help) {
        std::cout << usageText() << '\n' << scriptCommandsHelp();
        return 0;
    }
    if (cl->check) return checkContent(cl->contentDir.empty() ? QUIBBET_CONTENT_DIR : cl->contentDir) == 0 ? 0 : 1;
    if (cl->headless) return cl->demo ? runDemo(*cl) : runHeadless(*cl);
    bool noDisplay = false;
    const int rc = runWindow(*cl, noDisplay);
    if (!noDisplay) return rc;
    std::cerr << "quibbet: no display available; running the headless demo instead\n";
    return runDemo(*cl);
}

}  // namespace qb
