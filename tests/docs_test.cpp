// The notes under docs/ name the repository's files as they are: a file that moves takes its
// mention along.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = fs::path(QUIBBET_TEST_DIR).parent_path();

// "a/{b,c}/d" as "a/b/d" and "a/c/d" (one pair of braces is all the notes use).
std::vector<std::string> expandBraces(const std::string& s) {
    const std::size_t open = s.find('{'), close = s.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return {s};
    std::vector<std::string> out;
    std::stringstream parts(s.substr(open + 1, close - open - 1));
    for (std::string part; std::getline(parts, part, ',');) out.push_back(s.substr(0, open) + part + s.substr(close + 1));
    return out;
}

// Every path under the repository's own folders (build folders and hidden ones left out), with
// a trailing slash for a folder.
std::set<std::string> treePaths() {
    std::set<std::string> all;
    for (const char* top : {"src", "include", "content", "scripts", "tests", "cmake", "docs", "bench"}) {
        if (!fs::exists(kRoot / top)) continue;
        all.insert(std::string(top) + "/");
        for (const auto& e : fs::recursive_directory_iterator(kRoot / top))
            all.insert(fs::relative(e.path(), kRoot).generic_string() + (e.is_directory() ? "/" : ""));
    }
    for (const auto& e : fs::directory_iterator(kRoot))
        if (e.is_regular_file()) all.insert(e.path().filename().string());
    return all;
}

// '*' stands for any run of characters within one name.
bool matches(const char* pattern, const char* path) {
    if (*pattern == '\0') return *path == '\0';
    if (*pattern == '*') {
        for (const char* p = path;; ++p) {
            if (matches(pattern + 1, p)) return true;
            if (*p == '\0' || *p == '/') return false;
        }
    }
    return *pattern == *path && matches(pattern + 1, path + 1);
}

const std::regex kTop("^(src|include|content|scripts|tests|cmake|docs|bench)/.*");

// A name from the repository's top ("src/...", "CMakeLists.txt") is that path; any other is the
// tail of some path ("Mixer.cpp", "shell/", "render/Offscreen.cpp").
bool inTree(const std::string& name, const std::set<std::string>& tree) {
    const bool rooted = std::regex_match(name, kTop) || name == "CMakeLists.txt";
    for (const std::string& path : tree) {
        if (rooted ? matches(name.c_str(), path.c_str())
                   : path.size() > name.size() && path.ends_with(name) && path[path.size() - name.size() - 1] == '/')
            return true;
    }
    return false;
}

// A backquoted name that reads as one of the repository's files or folders: it starts at one of
// its top folders, or it ends in a source file's extension, or it is part of a path ("shell/",
// "render/Offscreen.cpp", then anywhere in the tree).
std::vector<std::string> namedFiles(const fs::path& doc) {
    std::ifstream in(doc);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const std::regex quoted("`([A-Za-z0-9_.*{},/-]+)`");
    const std::regex source(R"(.*\.(cpp|h|mm|cmake|sh|json|md|txt))");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), quoted); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        if (std::regex_match(name, kTop) || std::regex_match(name, source)) names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(Docs, EveryFileThePhoneNotesNameIsInTheTree) {
    const fs::path doc = kRoot / "docs/phones.md";
    ASSERT_TRUE(fs::is_regular_file(doc)) << doc;
    const std::set<std::string> tree = treePaths();
    // The check can fail: a file's old place and a name that is only a tail of another.
    EXPECT_FALSE(inTree("src/core/VibrationManager.cpp", tree));
    EXPECT_FALSE(inTree("ixer.cpp", tree));
    EXPECT_FALSE(inTree("src/platform", tree));  // a folder is named with its slash
    EXPECT_TRUE(inTree("src/platform/app/Headless*.cpp", tree));
    const std::vector<std::string> names = namedFiles(doc);
    EXPECT_GT(names.size(), 20u) << "the notes name the files a port replaces";
    for (const std::string& named : names)
        for (const std::string& name : expandBraces(named))
            EXPECT_TRUE(inTree(name, tree)) << "docs/phones.md names `" << named << "`: no " << name << " in the tree";
}
