// The engine's folders are layers: the parts under src/platform (scene, render, ui, physics,
// audio, input, storage, services, animation, content...) reach the running engine through
// SceneHost and never include the program (platform/app/, which composes them); no folder
// includes another that includes it back; the game-facing headers include only each other.
// The game's own boundary is its include path (a fixture proves that one by failing to build).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Include {
    std::string file;  // as included, e.g. "platform/app/Engine.h"
    std::string from;  // where: "platform/ui/Ui.cpp:12"
};

struct Tree {
    std::map<std::string, std::vector<Include>> includes;  // by file, named as it is included
};

Tree readTree() {
    const fs::path root = fs::path(QUIBBET_TEST_DIR).parent_path();
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    Tree t;
    for (const char* base : {"src", "include"})
        for (const auto& f : fs::recursive_directory_iterator(root / base)) {
            const std::string ext = f.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string name = fs::relative(f.path(), root / base).generic_string();
            std::vector<Include>& out = t.includes[name];
            std::ifstream in(f.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (std::regex_search(line, m, kInclude)) out.push_back({m[1], name + ":" + std::to_string(n)});
            }
        }
    return t;
}

/// The layer a file belongs to: "platform/ui", "game/toys", "quibbet"; "" for the entry point.
std::string folderOf(const std::string& file) {
    const auto a = file.find('/');
    if (a == std::string::npos) return "";
    const std::string top = file.substr(0, a);
    if (top != "platform" && top != "game") return top;
    const auto b = file.find('/', a + 1);
    return b == std::string::npos ? top : file.substr(0, b);
}

/// The file an include names: game code includes its own headers from src/game.
std::string resolve(const Tree& t, const std::string& inc) {
    if (t.includes.count(inc)) return inc;
    if (t.includes.count("game/" + inc)) return "game/" + inc;
    return "";
}

TEST(Layers, NoLowerEngineFolderIncludesTheProgram) {
    const Tree t = readTree();
    ASSERT_TRUE(t.includes.count("platform/app/Engine.h"));
    std::vector<std::string> upward;
    for (const auto& [file, incs] : t.includes) {
        const std::string folder = folderOf(file);
        if (folder.rfind("platform/", 0) != 0 || folder == "platform/app" || folder == "platform/web") continue;
        for (const Include& i : incs)
            if (i.file.rfind("platform/app/", 0) == 0) upward.push_back(i.from + ": " + i.file);
    }
    EXPECT_TRUE(upward.empty()) << upward.size() << " upward includes, the first: " << upward.front();
}

TEST(Layers, NoFolderIncludesOneThatIncludesItBack) {
    const Tree t = readTree();
    // Folder edges, each with one include that makes it.
    std::map<std::string, std::map<std::string, std::string>> edges;
    for (const auto& [file, incs] : t.includes)
        for (const Include& i : incs) {
            const std::string to = resolve(t, i.file);
            const std::string a = folderOf(file), b = folderOf(to);
            if (!to.empty() && !a.empty() && a != b) edges[a].emplace(b, i.from + " includes " + i.file);
        }
    ASSERT_TRUE(edges.count("platform/app"));
    // Depth first; a folder met again while still on the path closes a circle.
    std::map<std::string, int> state;  // 1 on the path, 2 done
    std::vector<std::string> path, circle;
    std::function<bool(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        for (const auto& [to, why] : edges[f]) {
            if (state[to] == 1) {
                for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it) {
                    const std::string& next = it + 1 == path.end() ? to : *(it + 1);
                    circle.push_back(edges[*it][next]);
                }
                return true;
            }
            if (state[to] == 0 && visit(to)) return true;
        }
        path.pop_back();
        state[f] = 2;
        return false;
    };
    for (const auto& [f, _] : edges)
        if (state[f] == 0 && visit(f)) break;
    std::string text;
    for (const std::string& s : circle) text += "\n  " + s;
    EXPECT_TRUE(circle.empty()) << "an include circle:" << text;
}

TEST(Layers, TheGameFacingHeadersIncludeOnlyEachOther) {
    const Tree t = readTree();
    std::vector<std::string> leaks;
    for (const auto& [file, incs] : t.includes)
        if (folderOf(file) == "quibbet")
            for (const Include& i : incs)
                if (i.file.rfind("quibbet/", 0) != 0) leaks.push_back(i.from + ": " + i.file);
    EXPECT_TRUE(leaks.empty()) << leaks.front();
}

}  // namespace
