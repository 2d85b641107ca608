// Scene content on disk: the build list, scene files, resources and shared assets.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quibbet/FieldCodec.h"
#include "quibbet/Scene.h"

namespace qb {

/// A scene or resource file, read and parsed but not yet built (safe off the main thread).
struct SceneDoc {
    std::string name;
    std::string file;
    nlohmann::json root;
    std::vector<std::string> errors;  // file unreadable or not JSON
};

/// A shared scene piece: one object description in a file of its own under `pieces/`, used by
/// any scene as `{"piece": NAME, "with": {...}}`. `values` names every value a use may set, each
/// with its default; `uses` are the pieces it uses by name, for the check that none uses itself.
struct Piece {
    std::string file;
    nlohmann::json values = nlohmann::json::object();
    nlohmann::json object;
    std::vector<std::string> uses;
    std::string error;  // what is wrong with the file; then nothing else is set
    bool missing = false;
};

struct BuildResult {
    std::unique_ptr<Scene> scene;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty() && scene; }
};

class Content : public AssetSource {
public:
    explicit Content(std::string dir);

    /// Scene names by build index; the game opens the first. Errors reading it are in buildErrors().
    const std::vector<std::string>& buildList() const { return buildList_; }
    const std::vector<std::string>& buildErrors() const { return buildErrors_; }
    int buildIndexOf(const std::string& scene) const;  // -1 when not listed

    /// The content folder, for platform files beside the scenes.
    const std::string& dir() const { return dir_; }
    std::string scenePath(const std::string& name) const;
    std::string resourcePath(const std::string& name) const;
    std::string piecePath(const std::string& name) const;

    /// The piece NAME, read once and kept; any thread. A name that is not a plain file name
    /// (letters, digits, `_`, `-`) reads nothing.
    const Piece& piece(const std::string& name) const;
    /// Every file under `pieces/` read as a piece; each problem with its file and JSON path.
    std::vector<std::string> checkPieces() const;

    /// Reads and parses a file; any thread.
    SceneDoc read(const std::string& name, const std::string& path) const;
    /// The same for text already in memory; errors name `file`.
    SceneDoc parse(const std::string& name, const std::string& file, const std::string& text) const;
    /// Builds the objects of a parsed file into a new, not yet live scene. Main thread.
    /// On any problem the result holds no scene and every problem, each with file and JSON path.
    BuildResult build(const SceneDoc& doc, int buildIndex);
    /// Runs the content contracts of every controller of a built scene.
    std::vector<std::string> checkContracts(const Scene& scene) const;

    // AssetSource
    MaterialPtr material(const nlohmann::json& j, std::string& error) override;
    MeshPtr mesh(const nlohmann::json& j, std::string& error) override;
    AudioClipPtr clip(const nlohmann::json& j, std::string& error) override;

    /// Builds every named shared material, mesh and sound, used or not; each problem with its
    /// file and JSON path.
    std::vector<std::string> checkAssets();

    /// Problems in the shared asset files (materials, meshes, sounds), if any.
    const std::vector<std::string>& assetErrors() const { return assetErrors_; }

private:
    MaterialPtr makeMaterial(const nlohmann::json& def, const std::string& name, std::vector<std::string>& errors);
    void loadAssetFile(const std::string& file, nlohmann::json& into);

    std::string dir_;
    std::vector<std::string> buildList_;
    std::vector<std::string> buildErrors_;
    std::vector<std::string> assetErrors_;
    nlohmann::json materialDefs_ = nlohmann::json::object();
    nlohmann::json meshDefs_ = nlohmann::json::object();
    nlohmann::json clipDefs_ = nlohmann::json::object();
    nlohmann::json outlineDefs_ = nlohmann::json::object();
    std::map<std::string, MaterialPtr> materials_;
    std::map<std::string, MeshPtr> meshes_;
    std::map<std::string, AudioClipPtr> clips_;
    mutable std::mutex piecesMutex_;
    mutable std::map<std::string, std::unique_ptr<Piece>> pieces_;
    /// Scene-local asset definitions while a build runs.
    const nlohmann::json* localAssets_ = nullptr;
};

}  // namespace qb
