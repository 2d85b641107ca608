// `quibbet --check`: builds every scene of the build list and every resource, runs each
// controller's content contract, and builds every named shared asset, used or not.
#include <filesystem>
#include <functional>
#include <set>
#include <iostream>

#include "platform/app/Engine.h"
#include "platform/app/Program.h"
#include "platform/services/RecordingAds.h"
#include "platform/content/CardPictures.h"
#include "platform/core/ImageFile.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"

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
    std::set<std::string> built, shown;  // scenes that build; "image:" pictures they show
    auto checkFile = [&](const std::string& name, const std::string& path, int index) {
        SceneDoc doc = c.read(name, path);
        BuildResult r = c.build(doc, index);
        for (auto& p : r.errors) report(p);
        if (!r.scene) return;
        built.insert(name);
        for (auto& p : c.checkContracts(*r.scene)) report(path + ": " + p);
        // Picture files: the scene build knows only their names.
        std::function<void(const GameObject&)> pictures = [&](const GameObject& o) {
            if (auto* img = o.getComponent<Image>(); img && img->picture.get().shape() == Picture::Shape::File) {
                shown.insert(img->picture.get().name());
                if (auto d = loadImageFile(contentDir + "/pictures/" + img->picture.get().file(), contentDir); !d->ok())
                    report(path + ": " + pathOf(o) + ": picture " + img->picture.get().name() + ": " + d->error);
            }
            for (auto& k : o.children()) pictures(*k);
        };
        for (auto& root : r.scene->roots()) pictures(*root);
    };
    for (std::size_t i = 0; i < c.buildList().size(); ++i)
        checkFile(c.buildList()[i], c.scenePath(c.buildList()[i]), static_cast<int>(i));
    // Each toy's card picture that a scene shows is made from its board as it is now (one that
    // cannot be read, or a scene that does not build, is named above already).
    for (const std::string& scene : cards::scenesWithPictures(c)) {
        const std::string png = cards::picturePath(contentDir, scene);
        if (!built.count(scene) || !shown.count(cards::pictureName(scene)) || cards::fileHash(png, contentDir).empty()) continue;
        if (std::string why = cards::staleness(contentDir, scene); !why.empty()) report(why);
    }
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
