// The menu's card pictures: each toy's board rendered from its scene's main camera when the
// content is made (quibbet --card-pictures), kept as pictures/cards/SCENE.png under the content
// folder with a stamp beside it (SCENE.json) of everything the picture was made from: the
// scene's board (its objects outside the UI) and each template, shared piece, mesh, material
// and outline it names. --check recomputes the stamp and names what went stale.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace qb {

class Content;

namespace cards {

/// Width and height of a card picture in pixels.
inline constexpr int kPictureSize = 256;

/// "image:" name of a scene's card picture, as the menu's cards use it.
std::string pictureName(const std::string& scene);
/// Its files under the content folder.
std::string picturePath(const std::string& contentDir, const std::string& scene);
std::string stampPath(const std::string& contentDir, const std::string& scene);

/// What the board picture of `scene` is made from, by input ("board", "template NAME",
/// "piece NAME", "mesh NAME", "material NAME", "outline NAME"), each with a hash of its text.
/// Empty with `error` set when the scene's file cannot be read.
std::map<std::string, std::string> inputs(const std::string& contentDir, const std::string& scene, std::string& error);

/// Hash of the bytes of a content file inside `root` ("" when it cannot be read).
std::string fileHash(const std::string& path, const std::string& root);

/// Writes the stamp of a picture just made from `inputs`. "" or why it failed.
std::string writeStamp(const std::string& contentDir, const std::string& scene, const std::map<std::string, std::string>& inputs);

/// "" when the picture of `scene` and its stamp are there and current, else one line that
/// names the picture's file and what is wrong (missing, changed by hand, or an input that
/// changed, came or went since it was made).
std::string staleness(const std::string& contentDir, const std::string& scene);

/// The toy scenes that have a card picture: the build list but the menu (--check compares the
/// stamps of those a scene shows).
std::vector<std::string> scenesWithPictures(const Content& content);

}  // namespace cards
}  // namespace qb
