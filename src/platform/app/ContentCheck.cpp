// `quibbet --check`: builds every scene of the build list and every resource, runs each
// controller's content contract, and builds every named shared asset, used or not.
#include <filesystem>
#include <iostream>

#include "platform/app/Engine.h"
#include "platform/app/Program.h"
#include "platform/services/RecordingAds.h"

namespace qb {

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
    // The game opens the first scene of the list.
    if (c.buildErrors().empty() && c.buildList().empty())
        report(contentDir + "/build.json: /scenes: empty; its first scene is the one the game opens");
    for (auto& p : c.checkAssets()) report(p);
    for (auto& p : c.checkPieces()) report(p);
    // The window's ad pacing (a content dir without one leaves interstitials unpaced).
    AdPacing pacing;
    if (std::filesystem::exists(contentDir + "/ads.json"))
        if (const std::string why = AdPacing::load(contentDir + "/ads.json", pacing); !why.empty()) report(why);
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

}  // namespace qb
