// The scene-file loader: build list, object trees, templates, shared pieces and repeats,
// components and their fields, shared assets. A file with any problem builds nothing at all.
#include "platform/content/Content.h"
#include "platform/core/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "platform/content/Synth.h"
#include "platform/content/ProceduralMesh.h"
#include "quibbet/Registry.h"
#include "platform/core/Files.h"
#include "quibbet/MathUtil.h"
#include "quibbet/GameObject.h"

namespace qb {

using nlohmann::json;

namespace {

// Finds where the parser gave up: the offset of the first error, whatever kind it is.
struct ErrorPosition : nlohmann::json_sax<json> {
    std::size_t at = 0;      // 1-based, like parse_error::byte
    std::size_t token = 0;   // length of the token it gave up on
    // The value callbacks return true and keep nothing, so the parse runs on until the first
    // error.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Returning false ends the parse here, so a later error cannot overwrite this position. last
    // is the text of the token just read; its length lets parseJsonText step back to where the
    // token began.
    bool parse_error(std::size_t position, const std::string& last, const nlohmann::detail::exception&) override {
        at = position;
        token = last.size();
        return false;
    }
};

// The JSON path of the value being read at `offset`, from a scan of the text before it.
std::string jsonPathAt(const std::string& text, std::size_t offset) {
    // One open object or array. key is the last key read in an object, index the place in an
    // array, and wantKey tells whether the next string in an object is a key or a value.
    struct Level {
        bool object;
        std::string key;
        std::size_t index = 0;
        bool wantKey = true;
    };
    std::vector<Level> levels;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        const char c = text[i];
        // Strings are read whole, so that braces, commas and colons inside them do not count as
        // structure.
        if (c == '"') {
            std::string str;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // Steps over the backslash, so an escaped quote does not end the string. The
                // character after it is kept as it is: \n in a key shows as n.
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                str += text[i];
            }
            if (!levels.empty() && levels.back().object && levels.back().wantKey) levels.back().key = str;
        } else if (c == '{' || c == '[') {
            levels.push_back(Level{c == '{', "", 0, true});
        } else if ((c == '}' || c == ']') && !levels.empty()) {
            levels.pop_back();
        } else if (c == ':' && !levels.empty()) {
            levels.back().wantKey = false;
        } else if (c == ',' && !levels.empty()) {
            // In {"a": [1, x the open levels at x are the object with key a and the list with
            // index 1, which gives /a/1.
            if (levels.back().object) levels.back().wantKey = true;
            else ++levels.back().index;
        }
    }
    std::string path;
    for (const Level& l : levels) path += "/" + (l.object ? l.key : std::to_string(l.index));
    return path.empty() ? "/" : path;
}

// Every failure of the JSON library while reading (syntax, a number beyond a double's range,
// anything else) becomes one content error with the file, the place and the library's reason.
bool parseJsonText(const std::string& path, const std::string& text, json& out, std::string& error) {
    // parse throws before out is assigned, so on failure out keeps what it held.
    try {
        out = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        // Reads the text a second time to find the place, because of the library's exceptions only
        // a parse_error carries one. For a number out of range the parser stops at its end: 1e999
        // ending at byte 14 has 5 characters and so starts at 14 - 5 + 1 = 10.
        ErrorPosition where;
        try {
            json::sax_parse(text, &where);
        } catch (const json::exception&) {
        }
        // A syntax error points at the character; a bad number is reported from its first one.
        std::size_t at = where.at >= where.token ? where.at - where.token + 1 : where.at;
        if (const auto* pe = dynamic_cast<const json::parse_error*>(&e)) at = pe->byte;
        std::size_t line = 1, col = 1;
        for (std::size_t i = 0; i + 1 < at && i < text.size(); ++i) {
            if (text[i] == '\n') { ++line; col = 1; } else { ++col; }
        }
        const char* what = dynamic_cast<const json::out_of_range*>(&e) ? "a number out of range" : "not valid JSON";
        error = path + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what + " at " +
                jsonPathAt(text, at > 0 ? at - 1 : 0) + " (" + e.what() + ")";
        return false;
    }
}

bool readJsonFile(const std::string& path, const std::string& root, json& out, std::string& error) {
    std::string text;
    return readContentFile(path, root, text, error) && parseJsonText(path, text, out, error);
}

// Replaces "$name" in every string; a string that is exactly "$name" takes the value's type.
json substitute(const json& j, const json& vars) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // With s = 3, "$s" becomes the number 3 here, while "w$s" goes through the loop below and
        // becomes the string "w3".
        if (s.size() > 1 && s[0] == '$' && vars.contains(s.substr(1))) return vars[s.substr(1)];
        // One pass, taking the longest name at each '$': with "c" and "col" both set, "$col" is
        // col, not c followed by "ol"; and a value put in is never substituted again.
        std::string out;
        for (std::size_t p = 0; p < s.size();) {
            const json* value = nullptr;
            std::size_t len = 0;
            if (s[p] == '$')
                for (auto it = vars.begin(); it != vars.end(); ++it)
                    if (it.key().size() > len && s.compare(p + 1, it.key().size(), it.key()) == 0) {
                        value = &*it;
                        len = it.key().size();
                    }
            if (!value) {
                // A $ that starts no known name stays in the text. That lets "$i" pass through a
                // template or piece that sets no value i, until expandRepeat fills it in.
                out += s[p++];
                continue;
            }
            // Inside a longer string a number, list or object goes in as its JSON text.
            out += value->is_string() ? value->get<std::string>() : value->dump();
            p += 1 + len;
        }
        return out;
    }
    if (j.is_array()) {
        json out = json::array();
        for (auto& e : j) out.push_back(substitute(e, vars));
        return out;
    }
    if (j.is_object()) {
        json out = json::object();
        // Only values are filled in; a key with a $ in it stays as written.
        for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = substitute(*it, vars);
        return out;
    }
    return j;
}

const std::set<std::string>& objectKeys() {
    // The keys makeObject lets through without an error. "use", "piece" and "repeat" are worked
    // off by expand before an object gets there.
    static const std::set<std::string> k = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                            "components", "children", "use", "piece", "with", "repeat", "comment"};
    return k;
}

bool isPieceName(const std::string& name) {
    // The name becomes part of a file path, so dots and slashes are refused below and the length
    // is held to 1 to 100.
    if (name.empty() || name.size() > 100) return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte over 127 can be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

std::string listKeys(const json& o) {
    std::string out;
    for (auto it = o.begin(); it != o.end(); ++it) out += (out.empty() ? "" : ", ") + it.key();
    return out.empty() ? "none" : out;
}

// The pieces a piece's own text uses by name ("$x" ones are only known at a use), and the first
// template use in it: a piece stands on its own, so it cannot lean on a scene's templates.
void scanPieceBody(const json& j, const std::string& path, std::vector<std::string>& uses, std::string& templateAt) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // A piece used twice is listed twice; loopThrough and Content::read each skip a name
            // they have already visited.
            if (it.key() == "piece" && it->is_string() && it->get<std::string>().rfind('$', 0) != 0)
                uses.push_back(it->get<std::string>());
            // Only the first place is kept, as one is enough to refuse the piece.
            if (it.key() == "use" && templateAt.empty()) templateAt = path + "/use";
            scanPieceBody(*it, path + "/" + it.key(), uses, templateAt);
        }
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) scanPieceBody(j[i], path + "/" + std::to_string(i), uses, templateAt);
    }
}

// Every name in `json` that is the value of a "piece" key, so a scene's pieces can be read
// together with the scene, off the main thread.
void collectPieceNames(const json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Takes "$x" and badly formed names too; Content::read drops those with isPieceName
            // before it asks for the piece.
            if (it.key() == "piece" && it->is_string()) out.insert(it->get<std::string>());
            collectPieceNames(*it, out);
        }
    } else if (j.is_array()) {
        for (auto& e : j) collectPieceNames(e, out);
    }
}

// Turns one parsed SceneDoc into a Scene. Descriptions go through expand, which works templates,
// pieces and repeats down to plain objects; makeObject and makeComponent then build those.
// Problems from all the steps land in one shared list, and a single entry there means no scene.
// made_, stopped_, pieceUses_ and loopFree_ gather state as the build goes on, so a Builder serves
// for one build only.
class Builder {
public:
    Builder(Content& content, const SceneDoc& doc, std::vector<std::string>& errors)
        : content_(content), doc_(doc), errors_(errors) {
        ctx_.file = doc.file;
        // Field codecs report into the same list as the Builder, so full() and the final check in
        // build() count their errors as well.
        ctx_.errors = &errors;
        ctx_.assets = &content;
        ctx_.buildList = &content.buildList();
    }

    std::unique_ptr<Scene> build(int buildIndex) {
        auto scene = std::make_unique<Scene>(doc_.name, buildIndex);
        const json& root = doc_.root;
        if (!root.is_object()) {
            ctx_.error("", "a scene file holds one JSON object");
            return nullptr;
        }
        for (auto it = root.begin(); it != root.end(); ++it) {
            static const std::set<std::string> top = {"objects", "templates", "materials", "meshes", "sounds", "comment"};
            if (!top.count(it.key())) ctx_.error("/" + it.key(), "unknown key (expected one of objects, templates, materials, meshes, sounds)");
        }
        // materials, meshes and sounds are not handled here: Content finds them through
        // localAssets_ when one is asked for by name.
        if (root.contains("templates")) {
            if (!root["templates"].is_object()) ctx_.error("/templates", "expected an object of named templates");
            else templates_ = root["templates"];
        }
        if (!root.contains("objects") || !root["objects"].is_array()) {
            ctx_.error("/objects", "missing: a list of the scene's root objects");
            return nullptr;
        }
        const json& objs = root["objects"];
        // One description can give several roots (a repeat) or none (a count of 0, or an error);
        // they are added in the order of the file.
        for (std::size_t i = 0; i < objs.size(); ++i)
            for (auto& o : expand(objs[i], "/objects/" + std::to_string(i), 0)) scene->addRoot(o);
        Scene* s = scene.get();
        // The lambda holds the bare Scene pointer, which is good only as long as the scene lives,
        // so it is meant for use during this build.
        ctx_.findObject = [s](const std::string& path) { return s->find(path); };
        ctx_.scene = s;
        // References are resolved once the whole tree exists.
        for (std::size_t i = 0; i < ctx_.deferred.size() && !full(); ++i) ctx_.deferred[i]();
        if (!errors_.empty()) {
            // Comes after the last step that can add an error, since it edits the collected texts
            // in place.
            sayWhichPiece();
            return nullptr;
        }
        return scene;
    }

private:
    // Takes one layer off a description at a time, template first, then piece, then repeat, and
    // calls itself on the result until a plain object is left for makeObject. This order lets "$i"
    // travel in a "with" value: "card$i" is put into the template or piece first and becomes
    // card0, card1 when the repeat copies the result.
    std::vector<ObjectPtr> expand(const json& jIn, const std::string& path, int depth) {
        where_ = path;
        if (made_ > kMaxObjects || full()) return {};
        // depth grows with children as well as with templates, pieces and repeats, so plain
        // nesting is held to 32 levels below a root too. It is also what stops a piece that
        // reaches itself through a "$x" name, which loopThrough cannot see.
        if (depth > 32) {
            ctx_.error(path, "templates nest too deeply (a template that uses itself?)");
            return {};
        }
        if (!jIn.is_object()) {
            ctx_.error(path, "expected an object description, found " + describeJsonType(jIn));
            return {};
        }
        json j = jIn;
        if (j.contains("use")) {
            if (!j["use"].is_string() || !templates_.contains(j["use"].get<std::string>())) {
                ctx_.error(path + "/use", "no template named " + j["use"].dump());
                return {};
            }
            json vars = j.value("with", json::object());
            if (!vars.is_object()) {
                ctx_.error(path + "/with", "expected an object of template values");
                return {};
            }
            json base = substitute(templates_[j["use"].get<std::string>()], vars);
            if (!base.is_object()) {
                ctx_.error(path + "/use", "template is not an object description");
                return {};
            }
            // Lays the use's keys over the template's. With components [A] in the template and [B]
            // at the use the result has [A, B], while a position given at the use replaces the
            // template's.
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() == "use" || it.key() == "with") continue;
                if ((it.key() == "components" || it.key() == "children") && base.contains(it.key()) &&
                    it->is_array() && base[it.key()].is_array()) {
                    for (auto& e : *it) base[it.key()].push_back(e);
                } else {
                    base[it.key()] = *it;
                }
            }
            base.erase("use");
            return expand(base, path, depth + 1);
        }
        if (j.contains("piece")) return expandPiece(j, path, depth);
        if (j.contains("repeat")) return expandRepeat(j, path, depth);
        ObjectPtr o = makeObject(j, path, depth);
        if (!o) return {};
        return {o};
    }

    // {"piece": NAME, "with": {...}}: the piece's object with its values set (each unset one
    // takes its default); the use's other keys replace the piece's, its components and
    // children come after the piece's own, as with a template.
    std::vector<ObjectPtr> expandPiece(const json& j, const std::string& path, int depth) {
        const std::string at = path + "/piece";
        if (j.contains("use")) {
            ctx_.error(path, "an object uses a template or a piece, not both");
            return {};
        }
        if (!j["piece"].is_string()) {
            ctx_.error(at, "expected a piece name, found " + describeJsonType(j["piece"]));
            return {};
        }
        const std::string name = j["piece"].get<std::string>();
        if (!isPieceName(name)) {
            ctx_.error(at, "\"" + name + "\" is not a piece name (letters, digits, _ and -, as its file under pieces/ is named)");
            return {};
        }
        const Piece& p = content_.piece(name);
        if (p.missing) {
            ctx_.error(at, "no piece named \"" + name + "\" (no file " + p.file + ")");
            return {};
        }
        if (!p.error.empty()) {
            ctx_.error(at, "the piece \"" + name + "\" cannot be used: " + p.error);
            return {};
        }
        // A loop is refused here, with its names, before it can unfold down to the depth limit.
        if (const std::string loop = loopThrough(name); !loop.empty()) {
            ctx_.error(at, "the piece \"" + name + "\" uses itself (" + loop + ")");
            return {};
        }
        json vars = p.values;
        if (j.contains("with")) {
            const json& with = j["with"];
            if (!with.is_object()) {
                ctx_.error(path + "/with", "expected an object of the piece's values (" + listKeys(p.values) + ")");
                return {};
            }
            // Goes through all the names before giving up, so one run reports each unknown value.
            bool bad = false;
            for (auto it = with.begin(); it != with.end(); ++it) {
                if (p.values.contains(it.key())) {
                    vars[it.key()] = *it;
                    continue;
                }
                ctx_.error(path + "/with/" + it.key(), "the piece \"" + name + "\" takes no value \"" + it.key() +
                                                           "\" (its values: " + listKeys(p.values) + ")");
                bad = true;
            }
            if (bad) return {};
        }
        // Noted before the expansion, so a further piece used at the same path comes later in the
        // list; sayWhichPiece relies on that order.
        pieceUses_.emplace_back(path, name);
        json base = substitute(p.object, vars);
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "piece" || it.key() == "with") continue;
            if ((it.key() == "components" || it.key() == "children") && base.contains(it.key()) && it->is_array() &&
                base[it.key()].is_array()) {
                for (auto& e : *it) base[it.key()].push_back(e);
            } else {
                base[it.key()] = *it;
            }
        }
        // The piece's object may itself have a "piece" key. It survives the merge, which leaves
        // out only the use's own, and is expanded next at the same path.
        return expand(base, path, depth + 1);
    }

    // A problem inside what a piece made is at a path of the scene that the piece's text fills
    // in: it says which piece (the innermost), so its author knows which file to open.
    void sayWhichPiece() {
        // Error texts are taken apart as "file: path: reason". One that does not start with this
        // file's name, or has no second ": ", stays as it is.
        const std::string head = ctx_.file.empty() ? "" : ctx_.file + ": ";
        for (std::string& e : errors_) {
            if (e.compare(0, head.size(), head) != 0) continue;
            const std::size_t end = e.find(": ", head.size());
            if (end == std::string::npos) continue;
            const std::string at = e.substr(head.size(), end - head.size());
            const std::pair<std::string, std::string>* inner = nullptr;
            for (const auto& use : pieceUses_) {
                const std::string& u = use.first;
                // The slash keeps a use at /objects/1 from claiming a problem at /objects/12. A
                // problem at the use's own path is not inside the piece either, so it is passed
                // over too.
                if (at.size() <= u.size() + 1 || at.compare(0, u.size() + 1, u + "/") != 0) continue;
                const std::string rest = at.substr(u.size());
                if (rest == "/piece" || rest.rfind("/with", 0) == 0) continue;  // the use's own keys
                // The longest path is the innermost use. The test is >= and not > because, when a
                // piece's object is itself a piece, both uses have the same path and the later
                // entry is the inner one.
                if (!inner || u.size() >= inner->first.size()) inner = &use;
            }
            if (inner)
                e += " (in the piece \"" + inner->second + "\", " + content_.piecePath(inner->second) + ", used at " + inner->first + ")";
        }
    }

    // "A -> B -> A" when the piece NAME comes back to itself through the pieces it uses.
    std::string loopThrough(const std::string& name) {
        // The name is entered before it is checked, so a second use returns at once. One that
        // turns out to loop is taken out again below, so that each further use of it reports the
        // loop too.
        if (!loopFree_.insert(name).second) return {};
        std::vector<std::string> trail{name};
        std::set<std::string> seen;
        // Searches depth first for a way back to name. seen keeps a piece from being searched
        // twice, which also ends a loop that does not pass through name. On success nothing is
        // popped, so trail holds the whole way: A, B, A when A uses B and B uses A.
        std::function<bool(const std::string&)> reaches = [&](const std::string& from) {
            for (const std::string& next : content_.piece(from).uses) {
                trail.push_back(next);
                if (next == name) return true;
                if (isPieceName(next) && seen.insert(next).second && reaches(next)) return true;
                trail.pop_back();
            }
            return false;
        };
        if (!reaches(name)) return {};
        loopFree_.erase(name);
        std::string out;
        for (const std::string& s : trail) out += (out.empty() ? "" : " -> ") + s;
        return out;
    }

    // "repeat": {"count": n} or {"positions": [[x,y,z], ...]} or {"columns": c, "rows": r,
    // "spacing": [dx, dy]} (a grid centred on the object's position, row 0 at the top).
    // "$i" in the object's strings becomes the copy's index.
    std::vector<ObjectPtr> expandRepeat(const json& j, const std::string& path, int depth) {
        const json& r = j["repeat"];
        const std::string rp = path + "/repeat";
        if (!r.is_object()) {
            ctx_.error(rp, "expected {\"count\"}, {\"positions\"} or {\"columns\", \"rows\", \"spacing\"}");
            return {};
        }
        // Each copy's place is this plus its offset; without a position the offsets count from the
        // origin.
        glm::vec3 base{0.0f};
        if (j.contains("position")) FieldCodec<glm::vec3>::bind(base, j["position"], ctx_, path + "/position");
        std::vector<glm::vec3> at;
        // When several forms are given, positions wins over columns, and columns over count.
        if (r.contains("positions")) {
            std::vector<glm::vec3> ps;
            FieldCodec<std::vector<glm::vec3>>::bind(ps, r["positions"], ctx_, rp + "/positions");
            for (auto& p : ps) at.push_back(base + p);
        } else if (r.contains("columns")) {
            int cols = 0, rows = 0;
            glm::vec2 sp{1.0f};
            FieldCodec<int>::bind(cols, r["columns"], ctx_, rp + "/columns");
            if (!r.contains("rows")) ctx_.error(rp + "/rows", "missing");
            else FieldCodec<int>::bind(rows, r["rows"], ctx_, rp + "/rows");
            if (r.contains("spacing")) FieldCodec<glm::vec2>::bind(sp, r["spacing"], ctx_, rp + "/spacing");
            // Multiplied in 64 bits, since 100000 by 100000 overflows an int and could come out
            // under the limit.
            if (cols < 1 || rows < 1 || static_cast<std::int64_t>(cols) * rows > 4096) {
                ctx_.error(rp, "columns and rows must be at least 1 (and at most 4096 copies)");
                return {};
            }
            // Goes row by row, so copy i stands in column i % cols of row i / cols. With 3
            // columns, 2 rows and spacing [2, 1], x runs -2, 0, 2 and y is 0.5 for the first row,
            // then -0.5.
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < cols; ++x)
                    at.push_back(base + glm::vec3((x - (cols - 1) * 0.5f) * sp.x, ((rows - 1) * 0.5f - y) * sp.y, 0));
        } else if (r.contains("count")) {
            int n = 0;
            FieldCodec<int>::bind(n, r["count"], ctx_, rp + "/count");
            // A count of 0 is allowed and makes no object.
            if (n < 0 || n > 4096) {
                ctx_.error(rp + "/count", "must be 0 to 4096");
                return {};
            }
            // These copies share one place; only what "$i" fills in tells them apart.
            at.assign(static_cast<std::size_t>(n), base);
        } else {
            ctx_.error(rp, "expected count, positions or columns/rows");
            return {};
        }
        std::vector<ObjectPtr> out;
        for (std::size_t i = 0; i < at.size() && made_ <= kMaxObjects && !full(); ++i) {
            json copy = j;
            // Without this each copy would be repeated again, down to the depth limit.
            copy.erase("repeat");
            // Counts from 0. A string that is just "$i" becomes a number, so it can also fill a
            // numeric field.
            copy = substitute(copy, json{{"i", static_cast<int>(i)}});
            // Written over the copy's own position, which was read once above, before "$i" was put
            // in.
            copy["position"] = {at[i].x, at[i].y, at[i].z};
            // The copies keep the same path, so an error inside one points at the description in
            // the file and not at a copy.
            for (auto& o : expand(copy, path, depth + 1)) out.push_back(o);
        }
        return out;
    }

    // Builds one plain object, then its components, then its children. A bad key or value is only
    // noted and the work goes on, so one run finds many mistakes. Without a name, or past the
    // object limit, it returns null and looks at nothing further inside.
    ObjectPtr makeObject(const json& j, const std::string& path, int depth) {
        // Repeats and templates multiply: a few hundred bytes could ask for millions of objects.
        if (++made_ > kMaxObjects) {
            // Said once: after the count has passed the limit, expand returns before it gets here
            // again.
            if (made_ == kMaxObjects + 1)
                ctx_.error(path, "the scene builds more than " + std::to_string(kMaxObjects) +
                                     " objects (repeats and templates multiply)");
            return nullptr;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!objectKeys().count(it.key())) ctx_.error(path + "/" + it.key(), "unknown object key");
        if (!j.contains("name") || !j["name"].is_string()) {
            ctx_.error(path + "/name", "every object needs a name (a string)");
            return nullptr;
        }
        ObjectPtr o = GameObject::create(j["name"].get<std::string>());
        if (j.contains("tag")) {
            std::string tag;
            FieldCodec<std::string>::bind(tag, j["tag"], ctx_, path + "/tag");
            o->setTag(tag);
        }
        if (j.contains("layer")) {
            const json& l = j["layer"];
            // A layer that is neither a string nor an integer becomes -1, so the range test below
            // reports it as well.
            int layer = l.is_string() ? layerFromName(l.get<std::string>()) : (l.is_number_integer() ? l.get<int>() : -1);
            if (layer < 0 || layer > 31)
                ctx_.error(path + "/layer", "expected a layer 0-31 or a layer name (" + layerNames() + "), found " + l.dump());
            else o->setLayer(layer);
        }
        if (j.contains("active")) {
            bool a = true;
            FieldCodec<bool>::bind(a, j["active"], ctx_, path + "/active");
            o->setActive(a);
        }
        glm::vec3 v{0.0f};
        if (j.contains("position")) {
            FieldCodec<glm::vec3>::bind(v, j["position"], ctx_, path + "/position");
            o->transform().setLocalPosition(v);
        }
        if (j.contains("rotation")) {
            // v may still hold the position, which must not show through in a rotation that fails
            // to bind.
            v = glm::vec3(0.0f);
            FieldCodec<glm::vec3>::bind(v, j["rotation"], ctx_, path + "/rotation");
            o->transform().setLocalEulerAngles(v);
        }
        if (j.contains("scale")) {
            // A single number scales all three axes: 2 means [2, 2, 2].
            if (j["scale"].is_number()) o->transform().setLocalScale(glm::vec3(j["scale"].get<float>()));
            else {
                v = glm::vec3(1.0f);
                FieldCodec<glm::vec3>::bind(v, j["scale"], ctx_, path + "/scale");
                o->transform().setLocalScale(v);
            }
        }
        if (j.contains("components")) {
            const json& cs = j["components"];
            if (!cs.is_array()) ctx_.error(path + "/components", "expected a list of components");
            else
                for (std::size_t i = 0; i < cs.size() && !full(); ++i)
                    makeComponent(*o, cs[i], path + "/components/" + std::to_string(i));
        }
        // A child description can expand to several objects or to none, so a child's place in the
        // object may differ from its place in the file's list.
        if (j.contains("children")) {
            const json& ch = j["children"];
            if (!ch.is_array()) ctx_.error(path + "/children", "expected a list of objects");
            else
                for (std::size_t i = 0; i < ch.size(); ++i)
                    for (auto& c : expand(ch[i], path + "/children/" + std::to_string(i), depth + 1)) o->addChild(c);
        }
        return o;
    }

    // Creates the component from its type name and hands each remaining key to the field of that
    // name. An unknown or bad field is noted and the loop goes on to the next one.
    void makeComponent(GameObject& o, const json& j, const std::string& path) {
        where_ = path;
        if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
            ctx_.error(path, "a component is an object with a \"type\"");
            return;
        }
        const std::string type = j["type"].get<std::string>();
        std::shared_ptr<Component> c = Registry::instance().create(type);
        if (!c) {
            ctx_.error(path + "/type", "unknown component type \"" + type + "\"");
            return;
        }
        const TypeInfo* info = c->typeInfo();
        for (auto it = j.begin(); it != j.end() && !full(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || key == "comment") continue;
            // Handled before the field lookup, so "enabled" works for a type that does not list it
            // among its fields.
            if (key == "enabled") {
                bool on = true;
                FieldCodec<bool>::bind(on, *it, ctx_, path + "/enabled");
                c->setEnabled(on);
                continue;
            }
            const FieldInfo* f = info->field(key);
            if (!f) {
                std::string names;
                for (auto& fi : info->fields) names += (names.empty() ? "" : ", ") + fi.name;
                ctx_.error(path + "/" + key, "unknown field of " + type + (names.empty() ? "" : " (fields: " + names + ")"));
                continue;
            }
            f->bind(*c, *it, ctx_, path + "/" + key);
            // Binding may replace the field's handles (a null, a list's new elements); name them
            // again so an empty one still says which field it is.
            f->label(*c);
        }
        // Joins the object even when a field failed: the scene is dropped in the end anyway, and
        // going on finds more errors.
        o.addComponent(c);
    }

    // Held by reference, so the content, the document and the error list must outlive the Builder,
    // as they do in Content::build.
    Content& content_;
    const SceneDoc& doc_;
    std::vector<std::string>& errors_;
    BindContext ctx_;
    // Stays an empty object when the scene has no templates, so expand can look names up without a
    // further test.
    json templates_ = json::object();
    std::set<std::string> loopFree_;  // pieces already found not to come back to themselves
    std::vector<std::pair<std::string, std::string>> pieceUses_;  // where each piece was used, and which

    // A file with this many problems is not read further: the time to build it and the list
    // of what is wrong stay short, however its templates and repeats multiply its mistakes.
    bool full() {
        // The note added below is itself an error, so a full list holds at least 101 entries.
        // stopped_ keeps the note from being added again, as loop conditions call this over and
        // over.
        if (errors_.size() < kMaxErrors) return false;
        if (!stopped_) {
            stopped_ = true;
            ctx_.error("", "the build stopped after these " + std::to_string(kMaxErrors) + " problems");
        }
        return true;
    }

public:
    // An object over this number is refused with an error, and so the whole scene is.
    static constexpr std::size_t kMaxObjects = 100000;
    static constexpr std::size_t kMaxErrors = 100;
    /// The JSON path being built, for errors that escape from the JSON library.
    std::string where_ = "/";

private:
    // Goes up for the refused object too, which is how expand sees that the limit has been passed.
    std::size_t made_ = 0;
    bool stopped_ = false;
};

}  // namespace

// Problems are collected in buildErrors_ and assetErrors_ while loading goes on, so a broken
// build.json does not hide a broken meshes.json.
Content::Content(std::string dir) : dir_(std::move(dir)) {
    json build;
    std::string err;
    const std::string buildFile = dir_ + "/build.json";
    if (!readJsonFile(buildFile, dir_, build, err)) {
        buildErrors_.push_back(err);
    } else if (!build.is_object() || !build.contains("scenes") || !build["scenes"].is_array()) {
        buildErrors_.push_back(buildFile + ": /scenes: expected a list of scene names");
    } else {
        for (std::size_t i = 0; i < build["scenes"].size(); ++i) {
            const json& s = build["scenes"][i];
            // A bad entry is left out of buildList_, so the scenes after it get a lower index than
            // their place in the file.
            if (!s.is_string()) buildErrors_.push_back(buildFile + ": /scenes/" + std::to_string(i) + ": expected a scene name");
            else buildList_.push_back(s.get<std::string>());
        }
    }
    loadAssetFile("materials.json", materialDefs_);
    loadAssetFile("meshes.json", meshDefs_);
    loadAssetFile("sounds.json", clipDefs_);
    loadAssetFile("outlines.json", outlineDefs_);
}

void Content::loadAssetFile(const std::string& file, json& into) {
    const std::string path = dir_ + "/" + file;
    std::error_code ec;
    // Optional; one that is there but is no readable file (a link to nothing, a FIFO) is reported.
    if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found) return;
    std::string err;
    json j;
    // into is assigned only when the whole file has been read and is an object, so a bad file
    // leaves no partial definitions behind.
    if (!readJsonFile(path, dir_, j, err)) assetErrors_.push_back(err);
    else if (!j.is_object()) assetErrors_.push_back(path + ": /: expected an object of named definitions");
    else into = j;
}

int Content::buildIndexOf(const std::string& scene) const {
    // The first match counts when a scene is listed twice; -1 means it is not in the list.
    for (std::size_t i = 0; i < buildList_.size(); ++i)
        if (buildList_[i] == scene) return static_cast<int>(i);
    return -1;
}

// These three only join text. Whether a name may stand in a path is for the caller to check, as
// piece() does with isPieceName.
std::string Content::scenePath(const std::string& name) const { return dir_ + "/scenes/" + name + ".json"; }
std::string Content::resourcePath(const std::string& name) const { return dir_ + "/resources/" + name + ".json"; }
std::string Content::piecePath(const std::string& name) const { return dir_ + "/pieces/" + name + ".json"; }

// Loads a piece the first time it is asked for and then returns the same result, failures
// included, without reading the file again. The lock covers the whole load, so a thread that asks
// meanwhile waits instead of reading the file too. Each Piece sits behind its own pointer, so
// references handed out stay good as the map grows; for the same reason a filled slot must not be
// replaced.
const Piece& Content::piece(const std::string& name) const {
    std::lock_guard<std::mutex> lock(piecesMutex_);
    std::unique_ptr<Piece>& slot = pieces_[name];
    if (slot) return *slot;
    slot = std::make_unique<Piece>();
    Piece& p = *slot;
    if (!isPieceName(name)) {
        p.error = "\"" + name + "\" is not a piece name";
        return p;
    }
    p.file = piecePath(name);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p.file, ec)) {
        // Kept apart from error, so that expandPiece can say the piece does not exist and not that
        // it is broken.
        p.missing = true;
        return p;
    }
    json j;
    if (!readJsonFile(p.file, dir_, j, p.error)) return p;
    // Only writes the error. Each caller returns right after it, so the first problem found is the
    // one kept.
    auto fail = [&](const std::string& at, const std::string& why) { p.error = p.file + ": " + at + ": " + why; };
    if (!j.is_object()) {
        fail("/", "a piece file holds one JSON object: {\"with\": {values and their defaults}, \"object\": {...}}");
        return p;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "with" && it.key() != "object" && it.key() != "comment") {
            fail("/" + it.key(), "unknown key (expected with, object, comment)");
            return p;
        }
    if (j.contains("with") && !j["with"].is_object()) {
        fail("/with", "expected an object of the piece's values and their defaults");
        return p;
    }
    if (!j.contains("object") || !j["object"].is_object()) {
        fail("/object", "missing: the piece's object description");
        return p;
    }
    std::string templateAt;
    // The pieces this one uses are only listed, not loaded: the lock is held here, and taking a
    // std::mutex again on the same thread is undefined and usually hangs.
    scanPieceBody(j["object"], "/object", p.uses, templateAt);
    if (!templateAt.empty()) {
        fail(templateAt, "a piece uses other pieces, not templates: it has no scene's templates to draw on");
        // A refused piece lists no others, so neither Content::read nor loopThrough goes on
        // through it.
        p.uses.clear();
        return p;
    }
    if (j.contains("with")) p.values = j["with"];
    // A comment among the values is for whoever reads the file. Left in, it would be accepted in a
    // use's "with" and listed in messages as a value.
    p.values.erase("comment");
    p.object = j["object"];
    return p;
}

std::vector<std::string> Content::checkPieces() const {
    std::vector<std::string> out;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(dir_) / "pieces";
    if (!std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::string> names;
    for (auto& f : std::filesystem::directory_iterator(dir, ec))
        if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    // The order of a directory listing is not defined; sorting keeps the report the same from run
    // to run.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        if (!isPieceName(n)) {
            out.push_back(piecePath(n) + ": a piece file is named with letters, digits, _ and - only");
            continue;
        }
        // Goes through the same cache as a build, so a piece already loaded is not read again.
        const Piece& p = piece(n);
        if (!p.error.empty()) out.push_back(p.error);
    }
    return out;
}

namespace {
// The name becomes a file name under scenes/, so a slash or ".." anywhere in it is refused, even
// in a..b.
bool isSceneName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}
}  // namespace

namespace {
// Decodes the "image:" pictures a file names, so reading a scene off the frame readies them too.
void decodeImagesOf(const json& j, const std::string& contentDir) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        // The result is not looked at: a name that does not parse or a picture that does not load
        // adds no error here.
        if (s.rfind("image:", 0) == 0)
            if (auto p = Picture::parse(s)) loadImageFile(contentDir + "/pictures/" + p->file(), contentDir);
    } else if (j.is_structured()) {
        for (const auto& v : j) decodeImagesOf(v, contentDir);
    }
}
}  // namespace

SceneDoc Content::read(const std::string& name, const std::string& path) const {
    // A file of the content folder stays inside it through any link; one named from elsewhere
    // (a tool's or a test's own file) stays inside its own folder.
    namespace fs = std::filesystem;
    // Compared as text, without touching the disk. With dir_ "content", content/scenes/a.json
    // gives scenes/a.json and counts as inside; content/../x.json is first shortened to x.json,
    // then gives ../x.json and counts as outside.
    const fs::path given = fs::path(path).lexically_normal();
    const fs::path inside = given.lexically_relative(fs::path(dir_).lexically_normal());
    // The relative path is empty when none can be formed, for example between an absolute and a
    // relative path; that counts as outside.
    const bool ofContent = !inside.empty() && *inside.begin() != "..";
    const std::string root = ofContent ? dir_ : given.parent_path().string();
    std::string text, err;
    // Under a bad name no file is read: text stays empty and parse reports the name.
    if (isSceneName(name) && !readContentFile(path, root, text, err)) return SceneDoc{name, path, {}, {err}};
    SceneDoc doc = parse(name, path, text);
    // Its pieces are read here too, so a build on the main thread finds them in memory.
    std::set<std::string> names, loaded;
    collectPieceNames(doc.root, names);
    // Follows pieces into the pieces they use. loaded lets each name through once, which also ends
    // the loop when pieces use each other in a circle.
    while (!names.empty()) {
        const std::string n = *names.begin();
        names.erase(names.begin());
        if (!isPieceName(n) || !loaded.insert(n).second) continue;
        for (const std::string& u : piece(n).uses) names.insert(u);
    }
    // A document with errors is not built, so its pictures need no decoding.
    if (doc.errors.empty()) decodeImagesOf(doc.root, dir_);
    return doc;
}

SceneDoc Content::parse(const std::string& name, const std::string& file, const std::string& text) const {
    SceneDoc d;
    d.name = name;
    d.file = file;
    std::string err;
    // Gives one error at most, since text under a bad name is not parsed.
    if (!isSceneName(name))
        d.errors.push_back(file + ": \"" + name + "\" is not a scene name");
    else if (!parseJsonText(file, text, d.root, err))
        d.errors.push_back(err);
    return d;
}

// Takes a document from read() or parse() and gives back either a scene or errors, not both. A
// document that already has errors is returned with them, unbuilt.
BuildResult Content::build(const SceneDoc& doc, int buildIndex) {
    BuildResult r;
    r.errors = doc.errors;
    if (!r.errors.empty()) return r;
    // While this points at the document, material(), mesh() and clip() look in the scene's own
    // sections first. It is a single member, so two builds on one Content must not overlap.
    localAssets_ = &doc.root;
    Builder b(*this, doc, r.errors);
    std::unique_ptr<Scene> scene;
    // The JSON library throws when a value is read as the wrong type. That ends the build, and
    // where_ tells how far the Builder had got.
    try {
        scene = b.build(buildIndex);
    } catch (const json::exception& e) {
        r.errors.push_back(doc.file + ": " + b.where_ + ": " + e.what());
    }
    // Cleared because the document belongs to the caller and may be gone before the next lookup.
    localAssets_ = nullptr;
    if (r.errors.empty()) r.scene = std::move(scene);
    return r;
}

std::vector<std::string> Content::checkContracts(const Scene& scene) const {
    std::vector<std::string> out;
    // A std::function, so that the lambda can call itself. It visits parents before their children
    // and does not stop at a problem, so the list covers the whole scene.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        for (auto& c : o.components()) {
            Contract k(*c);
            Registry::instance().checkContract(*c, k);
            for (auto& p : k.problems()) out.push_back(scene.name() + ": " + pathOf(o) + ": " + p);
        }
        for (auto& k : o.children()) walk(*k);
    };
    for (auto& r : scene.roots()) walk(*r);
    return out;
}

namespace {
// The scene's own definition hides a shared one of the same name. The pointer leads into the JSON
// itself, so it is good only while that document lives unchanged. local is null outside a build,
// and then only the shared definitions count.
const json* lookup(const json* local, const char* section, const json& global, const std::string& name) {
    if (local && local->is_object() && local->contains(section) && (*local)[section].is_object() &&
        (*local)[section].contains(name))
        return &(*local)[section][name];
    if (global.contains(name)) return &global[name];
    return nullptr;
}
}  // namespace

MaterialPtr Content::material(const json& j, std::string& error) {
    json def;
    std::string name, key;
    if (j.is_string()) {
        name = j.get<std::string>();
        const json* d = lookup(localAssets_, "materials", materialDefs_, name);
        if (!d) {
            error = "no material named \"" + name + "\"";
            return nullptr;
        }
        key = name + ":" + d->dump();  // scene-local names may repeat with other colours
        // Objects that name the same definition share one Material.
        if (auto it = materials_.find(key); it != materials_.end()) return it->second;
        def = *d;
    } else if (j.is_object()) {
        // An inline description is not cached, unlike a mesh or sound: each use gets a Material of
        // its own.
        def = j;
        name = j.value("name", std::string("material"));
    } else {
        error = "expected a material name or description";
        return nullptr;
    }
    if (!def.is_object()) {
        error = "material \"" + name + "\" is not an object";
        return nullptr;
    }
    std::vector<std::string> errs;
    MaterialPtr m = makeMaterial(def, name, errs);
    if (!errs.empty()) {
        // Only the first problem is passed on; checkAssets lists them all for the shared file.
        error = "material \"" + name + "\": " + errs.front();
        return nullptr;
    }
    if (j.is_string()) materials_[key] = m;
    return m;
}

// Returns a material even when some keys are wrong, so callers must tell success by errs being
// empty. Paths in the errors are the bare keys; the callers put the place before them.
MaterialPtr Content::makeMaterial(const json& def, const std::string& name, std::vector<std::string>& errs) {
    auto m = std::make_shared<Material>();
    m->name = name;
    BindContext ctx;
    ctx.errors = &errs;
    for (auto it = def.begin(); it != def.end(); ++it) {
        const std::string& k = it.key();
        if (k == "color") FieldCodec<Drawn<glm::vec4>>::bind(m->color, *it, ctx, k);
        else if (k == "gloss") FieldCodec<Drawn<float>>::bind(m->gloss, *it, ctx, k);
        else if (k == "pattern") FieldCodec<Drawn<Material::Pattern>>::bind(m->pattern, *it, ctx, k);
        else if (k == "patternColor") FieldCodec<Drawn<glm::vec4>>::bind(m->patternColor, *it, ctx, k);
        else if (k == "patternScale") FieldCodec<Drawn<float>>::bind(m->patternScale, *it, ctx, k);
        else if (k != "name" && k != "comment") errs.push_back(k + ": unknown material key (color, gloss, pattern, patternColor, patternScale)");
    }
    return m;
}

std::vector<std::string> Content::checkAssets() {
    std::vector<std::string> out;
    // Calls check with the place of each definition, for example content/meshes.json: /disc. A
    // "comment" is passed over only when it is a string; otherwise it is taken as a definition of
    // that name.
    auto each = [&](const char* file, const json& defs, auto check) {
        for (auto it = defs.begin(); it != defs.end(); ++it)
            if (it.key() != "comment" || !it->is_string()) check(dir_ + "/" + file + ": /" + it.key(), *it);
    };
    each("materials.json", materialDefs_, [&](const std::string& at, const json& d) {
        if (!d.is_object()) return out.push_back(at + ": expected a material description");
        std::vector<std::string> errs;
        // The material itself is dropped; only its errors matter here.
        makeMaterial(d, "", errs);
        for (auto& e : errs) out.push_back(at + "/" + e);  // each starts with its key
    });
    // Turns a maker, which gives false and a reason on failure, into a check that each() can call.
    // make is captured by copy because it is a parameter of the outer lambda and ends with it.
    auto built = [&](auto make) {
        return [&out, make](const std::string& at, const json& d) {
            std::string err;
            if (!make(d, err)) out.push_back(at + ": " + err);
        };
    };
    each("meshes.json", meshDefs_, built([this](const json& d, std::string& e) { return makeMesh(d, e, &outlineDefs_) != nullptr; }));
    // Each board outline must make a slab (a simple polygon of at least 3 points).
    for (auto it = outlineDefs_.begin(); it != outlineDefs_.end(); ++it) {
        if (it.key() == "comment") continue;
        std::string err;
        // Makes a slab from the outline just to see whether it works, so an outline that no mesh
        // uses is checked too.
        if (!makeMesh(json{{"gen", "outlineSlab"}, {"outline", it.key()}}, err, &outlineDefs_))
            out.push_back(dir_ + "/outlines.json: /" + it.key() + ": " + err);
    }
    each("sounds.json", clipDefs_, built([](const json& d, std::string& e) { return makeClip(d, e) != nullptr; }));
    return out;
}

namespace {
// Named assets are built once per name; inline descriptions once per distinct description.
template <class Ptr, class Make>
Ptr namedOrInline(const json& j, std::string& error, const json* local, const char* section, const json& global,
                  std::map<std::string, Ptr>& cache, const char* kind, const char* shape, Make make) {
    // The key holds the definition's text and not just its name, so two scenes that each define
    // their own disc do not get each other's, while equal text finds the asset already made. The
    // "name:" and "inline:" prefixes keep the two sorts apart.
    std::string key;
    const json* def = nullptr;
    if (j.is_string()) {
        def = lookup(local, section, global, j.get<std::string>());
        if (!def) {
            error = std::string("no ") + kind + " named \"" + j.get<std::string>() + "\"";
            return nullptr;
        }
        key = "name:" + j.get<std::string>() + ":" + def->dump();  // scene-local names may repeat
    } else if (j.is_object()) {
        def = &j;
        key = "inline:" + j.dump();
    } else {
        error = std::string("expected a ") + kind + " name or a " + shape + " description";
        return nullptr;
    }
    // Callers with the same key get the same object, so a change made through one pointer shows
    // for all of them.
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::string err;
    Ptr made = make(*def, err);
    if (!made) {
        error = (j.is_string() ? std::string(kind) + " \"" + j.get<std::string>() + "\": " : std::string()) + err;
        return nullptr;
    }
    // An inline asset keeps whatever name make gave it.
    if (j.is_string()) made->name = j.get<std::string>();
    // Reached only on success: a description that failed is tried again the next time it is asked
    // for.
    cache[key] = made;
    return made;
}
}  // namespace

// Outlines are taken from outlines.json alone and are not part of the cache key, so a cached mesh
// is right only while outlineDefs_ stays unchanged.
MeshPtr Content::mesh(const json& j, std::string& error) {
    return namedOrInline(j, error, localAssets_, "meshes", meshDefs_, meshes_, "mesh", "{\"gen\": ...}",
                         [this](const json& d, std::string& e) { return makeMesh(d, e, &outlineDefs_); });
}

AudioClipPtr Content::clip(const json& j, std::string& error) {
    return namedOrInline(j, error, localAssets_, "sounds", clipDefs_, clips_, "sound", "{\"synth\": ...}",
                         [](const json& d, std::string& e) { return makeClip(d, e); });
}

}  // namespace qb
