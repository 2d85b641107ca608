/*
 * Records what a card picture was made from and later tells whether that still holds. inputs()
 * starts from the board in the scene's file and follows the names it contains until no new
 * definition turns up, giving one hash for each. writeStamp() stores that map beside the picture
 * with the hash of the picture itself, so the picture has to be on disk first. staleness() runs
 * inputs() again and reports the first difference from the stored map. Nothing is kept in memory
 * between calls: the files are the only state.
 */
#include "platform/content/CardPictures.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/content/Content.h"
#include "platform/core/Files.h"

namespace qb::cards {

namespace {

using json = nlohmann::json;

// Gives 16 hex digits, padded with zeros, whatever the length of the text. The result is never
// empty, so fileHash can use "" for a file it could not read.
std::string hashText(const std::string& s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Read as unsigned: where char is signed, a byte over 127 would be widened with its sign and
    // flip the upper bits of h too, so the hash would differ between platforms.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
}

bool readJson(const std::string& path, const std::string& root, json& out, std::string& error) {
    std::string text;
    if (!readContentFile(path, root, text, error)) return false;
    try {
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        error = path + ": not valid JSON (" + e.what() + ")";
        return false;
    }
}

// Comments change no picture.
json withoutComments(const json& j) {
    if (j.is_object()) {
        json out = json::object();
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "comment") out[it.key()] = withoutComments(it.value());
        return out;
    }
    if (j.is_array()) {
        json out = json::array();
        for (const auto& v : j) out.push_back(withoutComments(v));
        return out;
    }
    return j;
}

// Collects values only, not keys, because looping over a JSON object visits its values: in
// {"mesh": "disc"} it finds disc, not mesh.
void stringsOf(const json& j, std::set<std::string>& out) {
    if (j.is_string()) out.insert(j.get<std::string>());
    else if (j.is_structured())
        for (const auto& v : j) stringsOf(v, out);
}

std::string describe(const std::string& input, const std::string& scene) {
    if (input == "board") return "the board in scenes/" + scene + ".json (its objects outside the UI)";
    if (input.rfind("piece ", 0) == 0) return "the piece pieces/" + input.substr(6) + ".json";
    return input;
}

}  // namespace

std::string pictureName(const std::string& scene) { return "image:cards/" + scene + ".png"; }
std::string picturePath(const std::string& dir, const std::string& scene) { return dir + "/pictures/cards/" + scene + ".png"; }
std::string stampPath(const std::string& dir, const std::string& scene) { return dir + "/pictures/cards/" + scene + ".json"; }

std::string fileHash(const std::string& path, const std::string& root) {
    std::string bytes, error;
    return readContentFile(path, root, bytes, error) ? hashText(bytes) : "";
}

std::map<std::string, std::string> inputs(const std::string& dir, const std::string& scene, std::string& error) {
    std::map<std::string, std::string> out;
    json root;
    if (!readJson(dir + "/scenes/" + scene + ".json", dir, root, error)) return out;
    root = withoutComments(root);
    // The board: every object outside the UI (the UI is drawn over the board, never in it).
    json board = json::array();
    if (root.contains("objects") && root["objects"].is_array())
        for (const auto& o : root["objects"])
            if (!(o.is_object() && o.value("layer", "") == "UI")) board.push_back(o);
    // dump() writes an object's keys in sorted order and without the file's spacing, so
    // reformatting a scene or moving its keys about keeps the hash. The order of a list does
    // count.
    out["board"] = hashText(board.dump());
    std::set<std::string> names;
    stringsOf(board, names);
    // Templates, meshes, materials and outlines the board names, and those they name in turn
    // (a template names another directly or through a value it is used with; a mesh may name an
    // outline): the scene's own first, then the shared files.
    json shared[3];
    const char* files[3] = {"meshes.json", "materials.json", "outlines.json"};
    for (int i = 0; i < 3; ++i) {
        std::string ignored;
        // A shared file that is absent or broken counts as holding no definitions, and its error
        // is dropped.
        if (!readJson(dir + "/" + files[i], dir, shared[i], ignored)) shared[i] = json::object();
        shared[i] = withoutComments(shared[i]);
    }
    // Shared pieces (pieces/NAME.json), named by the objects that use them.
    json pieces = json::object();
    std::error_code ec;
    // With ec given, a missing pieces folder makes this loop run zero times instead of throwing.
    for (const auto& f : std::filesystem::directory_iterator(dir + "/pieces", ec)) {
        json piece;
        std::string ignored;
        if (f.path().extension() == ".json" && readJson(f.path().string(), dir, piece, ignored))
            pieces[f.path().stem().string()] = withoutComments(piece);
    }
    const json none = json::object();
    const std::pair<const char*, const json*> kinds[] = {
        {"template", &none}, {"mesh", &shared[0]}, {"material", &shared[1]}, {"outline", &shared[2]}, {"piece", &pieces}};
    // Runs in step with kinds: entry i names the scene's own section for that kind. Pieces have
    // none, hence the empty key.
    const char* localKey[5] = {"templates", "meshes", "materials", "outlines", ""};
    // Repeats until a pass adds nothing, as a definition may name one already passed over. If
    // template b names template a, the first pass skips a, then adds b and its strings, and the
    // second pass adds a. It ends because an id is added once at most.
    for (bool grew = true; grew;) {
        grew = false;
        for (int i = 0; i < 5; ++i) {
            const json local = *localKey[i] ? root.value(localKey[i], json::object()) : json::object();
            for (const json* defs : {&local, kinds[i].second}) {
                if (!defs->is_object()) continue;
                for (auto it = defs->begin(); it != defs->end(); ++it) {
                    const std::string id = std::string(kinds[i].first) + " " + it.key();
                    // The scene's own definitions are looped over first, so a shared one of the
                    // same kind and name finds its id taken and is left out. Matching is by text
                    // alone: an object called brass also pulls in a material called brass.
                    if (!names.count(it.key()) || out.count(id)) continue;
                    out[id] = hashText(it.value().dump());
                    stringsOf(it.value(), names);
                    grew = true;
                }
            }
        }
    }
    return out;
}

std::string writeStamp(const std::string& dir, const std::string& scene, const std::map<std::string, std::string>& in) {
    json j = json::object();
    j["comment"] = "Made by quibbet --card-pictures (scripts/card-pictures.sh) from what the picture depends on; --check compares.";
    j["scene"] = scene;
    j["picture"] = fileHash(picturePath(dir, scene), dir);
    j["inputs"] = in;
    // The write is only done once the file is flushed and closed: a full disk shows there.
    if (const std::string why = writeWholeFile(stampPath(dir, scene), j.dump(1) + '\n'); !why.empty())
        return "cannot write " + stampPath(dir, scene) + ": " + why;
    return "";
}

std::string staleness(const std::string& dir, const std::string& scene) {
    const std::string png = picturePath(dir, scene);
    const std::string redo = "; run scripts/card-pictures.sh";
    const std::string now = fileHash(png, dir);
    if (now.empty()) return png + ": missing: no card picture of " + scene + redo;
    json stamp;
    std::string error;
    if (!readJson(stampPath(dir, scene), dir, stamp, error)) return png + ": no stamp beside it (" + error + ")" + redo;
    if (stamp.value("scene", "") != scene) return png + ": its stamp is of scene \"" + stamp.value("scene", "") + "\"" + redo;
    if (stamp.value("picture", "") != now) return png + ": stale: the picture is not the one its stamp was made with" + redo;
    const auto current = inputs(dir, scene, error);
    if (!error.empty()) return png + ": " + error;
    const json old = stamp.value("inputs", json::object());
    // current is sorted by key and "board" sorts before the other kinds, so a changed board is
    // reported ahead of a changed template or mesh.
    for (const auto& [k, h] : current) {
        if (!old.contains(k)) return png + ": stale: " + describe(k, scene) + " is new since the picture was made" + redo;
        if (old[k] != h) return png + ": stale: " + describe(k, scene) + " changed since the picture was made" + redo;
    }
    // The loop above sees only inputs that exist now; this one finds those that were stamped and
    // have since gone.
    for (auto it = old.begin(); it != old.end(); ++it)
        if (!current.count(it.key()))
            return png + ": stale: " + describe(it.key(), scene) + " is no longer used by the board" + redo;
    return "";
}

std::vector<std::string> scenesWithPictures(const Content& content) {
    const auto& list = content.buildList();
    // The first scene of the build list is the menu. The size is tested because begin() + 1 on an
    // empty list would go past its end.
    return list.size() > 1 ? std::vector<std::string>(list.begin() + 1, list.end()) : std::vector<std::string>{};
}

}  // namespace qb::cards
