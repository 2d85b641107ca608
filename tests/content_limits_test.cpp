// Hostile scene files: numbers past a double's range, grids whose size overflows an int,
// repeats and templates that multiply into millions of objects. Each is one content error with
// the file, a JSON path and the reason, and builds nothing; also through a background load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/app/Headless.h"

namespace fs = std::filesystem;

namespace {

class TempContent {
public:
    TempContent() {
        std::string tmpl = (fs::temp_directory_path() / "quibbet-content-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        fs::create_directories(dir_ / "scenes");
    }
    ~TempContent() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& rel, const std::string& text) const {
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

TEST(ContentLimits, HostileFilesAreContentErrorsWithFilePathAndReason) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;  // after "FILE: "
    };
    const std::string nested =
        R"({"objects": [{"name": "a", "repeat": {"count": 4096}, "children": [{"name": "b", "repeat": {"count": 4096},)"
        R"( "children": [{"name": "c", "repeat": {"count": 4096}}]}]}]})";
    // Each template holds the one below it four times: 4^12 objects from a few hundred bytes.
    std::string fan = R"({"templates": {"t0": {"name": "leaf"})";
    for (int i = 1; i <= 12; ++i) {
        const std::string below = "{\"use\": \"t" + std::to_string(i - 1) + "\"}";
        fan += ", \"t" + std::to_string(i) + "\": {\"name\": \"n\", \"children\": [" + below + ", " + below + ", " +
               below + ", " + below + "]}";
    }
    fan += R"(}, "objects": [{"use": "t12"}]})";
    const Case cases[] = {
        {"huge number", R"({"objects": [{"name": "a", "position": [0, 1e400, 0]}]})",
         "line 1, column 44: a number out of range at /objects/0/position/1"},
        {"huge negative number", "{\"objects\": [\n  {\"name\": \"a\", \"scale\": -1e999}]}",
         "line 2, column 26: a number out of range at /objects/0/scale"},
        {"grid past int", R"({"objects": [{"name": "a", "repeat": {"columns": 65536, "rows": 65536}}]})",
         "/objects/0/repeat: columns and rows must be at least 1 (and at most 4096 copies)"},
        // The place is the object past the cap (objects are counted depth first).
        {"nested repeats", nested, "/objects/0/children/0/children/0: the scene builds more than 100000 objects"},
        {"template fan-out", fan,
         "/objects/0/children/0/children/0/children/0/children/1/children/0/children/2/children/1/children/0/"
         "children/3/children/3/children/0/children/2: the scene builds more than 100000 objects"},
    };
    qb::Content content(QUIBBET_CONTENT_DIR);
    TempContent tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (tmp.dir() / "scenes" / "Hostile.json").string();
        tmp.write("scenes/Hostile.json", c.text);
        qb::BuildResult r = content.build(content.read("Hostile", file), -1);
        EXPECT_FALSE(r.scene);
        ASSERT_FALSE(r.errors.empty());
        EXPECT_EQ(r.errors.size(), 1u) << joined(r.errors);
        EXPECT_EQ(r.errors[0].rfind(file + ": ", 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.expected), std::string::npos) << r.errors[0];
    }
}

// 100 copies of an object with 999 children are exactly the most a scene may build; one more
// object anywhere is refused, and the error says where and what the limit is.
TEST(ContentLimits, TheCapIsOneHundredThousandObjects) {
    const std::string full =
        R"({"name": "row$i", "repeat": {"count": 100}, "children": [{"name": "dot$i", "repeat": {"count": 999}}]})";
    qb::Content content(QUIBBET_CONTENT_DIR);
    qb::BuildResult r = content.build(content.parse("Full", "Full.json", "{\"objects\": [" + full + "]}"), -1);
    ASSERT_TRUE(r.scene) << joined(r.errors);
    EXPECT_EQ(r.scene->roots().size(), 100u);
    r = content.build(content.parse("Full", "Full.json", "{\"objects\": [" + full + R"(, {"name": "one more"}]})"), -1);
    EXPECT_FALSE(r.scene);
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    EXPECT_EQ(r.errors[0], "Full.json: /objects/1: the scene builds more than 100000 objects (repeats and templates multiply)");
}

// A file's mistakes multiply with its repeats and templates: the build stops at 100 problems
// and says so, rather than listing a hundred thousand of them for seconds. The storm is what
// fuzzing found (two templates that use each other, a wrong key or type at every level).
TEST(ContentLimits, ABuildStopsAfterOneHundredProblems) {
    const std::string storm = std::string(QUIBBET_TEST_DIR) + "/fixtures/fuzz_findings/scenes/ErrorFlood.json";
    const auto repeated = [](int n) {
        return R"({"objects": [{"name": "a$i", "repeat": {"count": )" + std::to_string(n) +
               R"(}, "components": [{"type": "Nope"}]}]})";
    };
    struct Case {
        const char* name;
        std::string text;  // empty: the storm's file
    };
    const Case cases[] = {
        {"template storm", ""},
        {"4096 copies of one mistake", repeated(4096)},
        {"101 copies", repeated(101)},
        {"exactly 100 copies", repeated(100)},
    };
    qb::Content content(QUIBBET_CONTENT_DIR);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = c.text.empty() ? storm : "Mistakes.json";
        qb::BuildResult r = c.text.empty() ? content.build(content.read("ErrorFlood", storm), -1)
                                           : content.build(content.parse("Mistakes", file, c.text), -1);
        EXPECT_FALSE(r.scene);
        const bool stopped = c.text != repeated(100);
        ASSERT_EQ(r.errors.size(), stopped ? 101u : 100u) << joined(r.errors);
        for (const std::string& e : r.errors) EXPECT_EQ(e.rfind(file + ": /", 0), 0u) << e;
        if (stopped) EXPECT_EQ(r.errors.back(), file + ": /: the build stopped after these 100 problems");
        else EXPECT_NE(r.errors.back().find("unknown component type \"Nope\""), std::string::npos);
    }
}

// The menu loads a toy in the background; a broken file there is recorded as the load's error
// and the menu plays on.
TEST(ContentLimits, AHugeNumberInABackgroundLoadFailsTheLoadNotTheGame) {
    TempContent tmp;
    tmp.write("build.json", R"({"scenes": ["Menu", "Toy"]})");
    tmp.write("scenes/Menu.json", R"({"objects": [{"name": "menu"}]})");
    tmp.write("scenes/Toy.json", R"({"objects": [{"name": "toy", "rotation": [1e400, 0, 0]}]})");
    qb::setDiagQuiet(true);
    qb::Engine e(qb::EngineOptions{tmp.dir().string(), "", true});
    ASSERT_TRUE(e.openScene("Menu").empty());
    e.loadSceneAsync(1);
    qb::ScriptRunner run(e);
    run.frames(3);
    qb::setDiagQuiet(false);
    EXPECT_EQ(e.activeSceneName(), "Menu");
    ASSERT_FALSE(e.loadRecords().empty());
    EXPECT_NE(e.loadRecords().back().error.find("a number out of range at /objects/0/rotation/0"), std::string::npos)
        << e.loadRecords().back().error;
}

}  // namespace
