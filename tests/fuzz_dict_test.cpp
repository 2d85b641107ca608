// The fuzz dictionaries against the registry: every component, field and operation the game
// registers is a word the fuzzers know, so a new one cannot go unfuzzed unnoticed.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/RunProgram.h"

namespace {

// The dictionary's entries, unquoted one level ("\"cam1\"" is the scene word "cam1" in quotes).
std::set<std::string> dictionary(const std::string& name) {
    std::ifstream in(std::string(QUIBBET_TEST_DIR) + "/fuzz/" + name);
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        std::string word;
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size()) ++i;
            word += line[i];
        }
        out.insert(word);
    }
    return out;
}

TEST(FuzzDictionaries, HoldEveryRegisteredComponentFieldAndOperation) {
    const qbtest::ProgramRun r = qbtest::runQuibbet("--list-keys");
    ASSERT_EQ(r.code, 0) << r.output;
    std::vector<std::string> components, fields, ops;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t space = line.find(' ');
        ASSERT_NE(space, std::string::npos) << line;
        const std::string kind = line.substr(0, space), name = line.substr(space + 1);
        if (kind == "component") components.push_back(name);
        else if (kind == "field") fields.push_back(name);
        else if (kind == "op") ops.push_back(name);
        else ADD_FAILURE() << "unknown kind of key: " << line;
    }
    // The listing itself holds what the game registers, engine parts and controllers alike.
    for (const char* c : {"Quibbet", "Button", "CameraFit", "FlameController"})
        EXPECT_NE(std::find(components.begin(), components.end(), c), components.end()) << c;
    EXPECT_NE(std::find(fields.begin(), fields.end(), "cam1"), fields.end());
    EXPECT_NE(std::find(ops.begin(), ops.end(), "ChangeCamPosition"), ops.end());

    const std::set<std::string> scene = dictionary("scene.dict"), script = dictionary("script.dict");
    for (const auto& c : components) EXPECT_TRUE(scene.count("\"" + c + "\"")) << "tests/fuzz/scene.dict lacks \"\\\"" << c << "\\\"\"";
    for (const auto& f : fields) EXPECT_TRUE(scene.count("\"" + f + "\"")) << "tests/fuzz/scene.dict lacks \"\\\"" << f << "\\\"\"";
    for (const auto& o : ops) EXPECT_TRUE(script.count(o)) << "tests/fuzz/script.dict lacks \"" << o << "\"";
}

}  // namespace
