// The quibbet program as other tools use it: scripted runs, dumps, the check command and
// what bad input (script, command line, scene file, settings file) does.
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/app/Headless.h"
#include "platform/core/Files.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

using qbtest::ProgramRun;
// Takes the arguments as one string and hands back the exit code with what the program printed. No
// time limit is passed here; the test of FIFOs and device links calls runQuibbet itself in order
// to give one.
ProgramRun quibbet(const std::string& args) { return qbtest::runQuibbet(args); }

// Each test works in a folder of its own under the system's temporary folder. The process id and
// the test's name are both part of the folder name, so tests running side by side in several
// processes do not meet in one settings store.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quibbet-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder of this name may be left from a run that was
        // killed. Its stored coins would change the counts the tests expect, hence the removal
        // before the folder is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Returns the full path, ready for a command line. Parent folders are made as needed, as for
    // "data/settings.db". Binary mode keeps the bytes as given, a NUL included, and the unnamed
    // stream closes at the end of its statement, so the file is complete before a program is
    // started on it.
    std::string write(const std::string& name, const std::string& text) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // The ordered kind of JSON keeps the keys as they stand in the file, which a check of the
    // section order needs. The plain kind that readJson returns sorts its keys, so it cannot show
    // that order.
    nlohmann::ordered_json readJsonInOrder(const std::string& name) {
        std::ifstream in(dir / name);
        return nlohmann::ordered_json::parse(in);
    }
    nlohmann::json readJson(const std::string& name) {
        std::ifstream in(dir / name);
        return nlohmann::json::parse(in);
    }
    // Builds the arguments of a scripted run on ShapeBoard. Each call overwrites s.txt, the name
    // the expected error messages carry, but keeps the same data folder, so what one run stores is
    // there for the next run of the same test.
    std::string headless(const std::string& script, const std::string& extra = "") {
        return "--headless --scene ShapeBoard --script " + write("s.txt", script) + " --data-dir " + (dir / "data").string() +
               " " + extra;
    }
    fs::path dir;
};

// Presses the five dimples of side A, then lets 1.2 seconds pass, which is 72 frames, so that the
// board has turned over by the time the final dump is taken. The comment behind the cube's path is
// part of the test: it must not become part of the path.
const char* kPressAll =
    "frames 1\n"
    "tap GameObject/Board/SideA/circle\n"
    "tap GameObject/Board/SideA/cube   # comments are ignored\n"
    "tap GameObject/Board/SideA/oval\n"
    "tap GameObject/Board/SideA/triangle\n"
    "tap GameObject/Board/SideA/star\n"
    "seconds 1.2\n";

TEST_F(Cli, ScriptedRunDumpsTheWholeState) {
    const ProgramRun r = quibbet(headless(kPressAll, "--dump " + (dir / "d.json").string()));
    // An assertion, not an expectation: after a failed run there may be no dump, and parsing a
    // missing file would end the test with an exception instead of the program's output.
    ASSERT_EQ(r.code, 0) << r.output;
    const nlohmann::ordered_json d = readJsonInOrder("d.json");
    std::vector<std::string> sections;
    for (auto& [key, value] : d.items()) sections.push_back(key);
    EXPECT_EQ(sections, (std::vector<std::string>{"scene", "frame", "time", "settings", "log", "haptics", "loads", "ads",
                                                  "links", "objects"}));
    // From here on the values follow from the script: five taps give counter 5 and the label "5",
    // and the finished side turns the board by half a turn with one start of the whoosh.
    EXPECT_EQ(d["scene"], "ShapeBoard");
    EXPECT_EQ(d["settings"]["counter"], 5);
    EXPECT_EQ(d["haptics"].size(), 10u);
    EXPECT_EQ(d["haptics"][0]["preset"], "soft");
    const auto& board = d["objects"]["GameObject/Board"];
    EXPECT_NEAR(board["localEulerAngles"][1].get<double>(), 180.0, 1e-3);
    // The dimple of the same name on the other side: pressing star on side A must leave this one
    // unpressed, with weight 0, and its collider on, ready for a tap.
    const auto& dimple = d["objects"]["GameObject/Board/SideB/star"];
    EXPECT_EQ(dimple["colliderEnabled"], true);
    EXPECT_EQ(dimple["blendWeight"], 0.0);
    EXPECT_EQ(dimple["tag"], "Untagged");
    EXPECT_EQ(dimple["layer"], 8);
    EXPECT_EQ(d["objects"]["Canvas/UIGroup/CoinPanel/CoinLabel"]["text"], "5");
    EXPECT_EQ(d["objects"]["Sounds/Whoosh"]["sound"]["starts"], 1);
    EXPECT_EQ(d["loads"][0]["scene"], "ShapeBoard");
}

TEST_F(Cli, RunsAreRepeatableAndCoinsPersist) {
    ASSERT_EQ(quibbet(headless(kPressAll, "--dump " + (dir / "a.json").string())).code, 0);
    auto a = readJson("a.json");
    // A second run on the same data folder keeps the earned coins; the rest is identical.
    ASSERT_EQ(quibbet(headless(kPressAll, "--dump " + (dir / "b.json").string())).code, 0);
    auto b = readJson("b.json");
    EXPECT_EQ(b["settings"]["counter"], 10);
    // Both places that show the balance are taken out, since they differ by design: 5 after the
    // first run, 10 after the second. What remains, such as frame, time, haptics, log and the
    // other objects, must be equal to the last value.
    a.erase("settings");
    b.erase("settings");
    a["objects"].erase("Canvas/UIGroup/CoinPanel/CoinLabel");
    b["objects"].erase("Canvas/UIGroup/CoinPanel/CoinLabel");
    EXPECT_EQ(a, b);
}

TEST_F(Cli, DumpLineWritesMidRunAndSetActsLikeAnOutsideTool) {
    const std::string mid = (dir / "mid.json").string();
    // A string value runs to the end of its line, so "two words" needs no quotes. One frame is
    // played before the dump line, which is why the file must say frame 1; no --dump is given, so
    // the file can come from the script line alone.
    const ProgramRun r = quibbet(headless("set counter int -5\nset name string two words\nframes 1\ndump " + mid + "\n"));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto d = readJson("mid.json");
    EXPECT_EQ(d["settings"]["counter"], -5);
    EXPECT_EQ(d["settings"]["name"], "two words");
    EXPECT_EQ(d["frame"], 1);
}

TEST_F(Cli, SceneOpensAnotherSceneAndSayPrintsStoredSettings) {
    // The tap earns one coin in the first scene and the say lines run in the second, so the
    // printed 1 also shows that the balance outlives a change of scene.
    const ProgramRun r = quibbet(headless("set name string a b\ntap GameObject/Board/SideA/circle\nscene QuibbetMainMenu\n"
                                          "frames 1\nsay coins: {counter}, {name}; {unclosed   # comment\n"
                                          "  say a coin:\t{counter}\n",
                                          "--dump " + (dir / "d.json").string()));
    ASSERT_EQ(r.code, 0) << r.output;
    // Stored names in braces are replaced, while a brace that is never closed is printed as it
    // stands. The comment goes together with the blanks before it, and so does the indent of the
    // second line, but the tab inside its text stays.
    EXPECT_NE(r.output.find("coins: 1, a b; {unclosed\na coin:\t1\n"), std::string::npos) << r.output;
    const auto d = readJson("d.json");
    EXPECT_EQ(d["scene"], "QuibbetMainMenu");
    // The first entry is the scene from the command line, the second the one the script opened.
    ASSERT_EQ(d["loads"].size(), 2u);
    EXPECT_EQ(d["loads"][1]["how"], "open");
    EXPECT_EQ(d["loads"][1]["scene"], "QuibbetMainMenu");
}

TEST_F(Cli, BadScriptLinesStopWithTheLineAndReason) {
    const struct { std::string script; const char* message; } cases[] = {
        {"frames 1\nframes x\n", "s.txt:2: frames: expected a whole number of frames, not \"x\""},
        // A key cut short by a NUL in one place and not in another is no key.
        {std::string("frames 1\nset a\0b int 1\n", 23), "s.txt:2: a NUL byte at column 6 (a script is text)"},
        {"# fine\n\njump 3\n", "s.txt:3: unknown command \"jump\""},
        {"tap Nowhere/At/All\n", "s.txt:1: tap: no object at \"Nowhere/At/All\""},
        {"pointer down 3\n", "s.txt:1: usage: pointer down X Y (pixels)"},
        {"touch end 4\n", "s.txt:1: touch end: finger 4 is not down"},
        {"set counter int 99999999999\n", "s.txt:1: set: expected a 32-bit whole number"},
        {"click Canvas/UIGroup\n", "s.txt:1: click: \"Canvas/UIGroup\" is not a button"},
        {"call Controller Quibbet Fly\n", "s.txt:1: call: Quibbet has no public operation Fly"},
        {"scene Nowhere\n", "s.txt:1: scene: no scene \"Nowhere\" in the build list"},
        {"say at {nokey}\n", "s.txt:1: say: no stored setting \"nokey\""},
        // An operation's argument must be of the operation's type.
        {"scene QuibbetMainMenu\ncall Menu QuibbetUIManager loadscene abc\n",
         "s.txt:2: call: loadscene takes a 32-bit whole number, not \"abc\""},
        {"scene QuibbetMainMenu\ncall Menu QuibbetUIManager loadscene 99999999999\n",
         "s.txt:2: call: loadscene takes a 32-bit whole number, not \"99999999999\""},
        {"scene QuibbetMainMenu\ncall Menu QuibbetUIManager loadscene 1.5\n",
         "s.txt:2: call: loadscene takes a 32-bit whole number, not \"1.5\""},
        {"scene QuibbetMainMenu\ncall Menu QuibbetUIManager loadscene\n", "s.txt:2: call: loadscene takes an argument"},
        // touchtap takes the finger ids touch takes.
        {"touchtap -1 GameObject/Board/SideA/star\n", "s.txt:1: touchtap: expected a finger id (a whole number), not \"-1\""},
        {"touchtap 1000001 GameObject/Board/SideA/star\n",
         "s.txt:1: touchtap: expected a finger id (a whole number), not \"1000001\""},
        {"touch begin 1000001 1 1\n", "s.txt:1: touch: expected a finger id (a whole number), not \"1000001\""},
    };
    for (auto& c : cases) {
        const ProgramRun r = quibbet(headless(c.script));
        // Exit code 2 stands for a mistake in the script or the command line; a scene or content
        // that cannot be loaded gives 1, as other tests here check.
        EXPECT_EQ(r.code, 2) << c.script << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

TEST_F(Cli, BadCommandLinesSayWhatIsWrong) {
    // The messages are looked for as parts of the output, so a case may leave out the end of a
    // message, as the second --dpi case does.
    const struct { const char* args; const char* message; } cases[] = {
        {"--size 720", "--size expects WIDTHxHEIGHT"},
        {"--dpi 0", "--dpi expects dots per inch from 40 to 2000, not \"0\""},
        {"--dpi 320dpi", "--dpi expects dots per inch"},
        {"--frobnicate", "unknown argument \"--frobnicate\""},
        {"--headless --scene ShapeBoard", "--headless needs --script FILE"},
        {"--seed abc", "--seed expects a whole number"},
        {"--scene", "--scene needs a value"},
    };
    for (auto& c : cases) {
        const ProgramRun r = quibbet(c.args);
        EXPECT_EQ(r.code, 2) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    fs::create_directories(dir / "folder");
    // A folder is tried as well as a missing file because on Linux a folder can often be opened
    // for reading and fails just at the read; taken for an empty script, it would pass unnoticed.
    for (const fs::path& script : {dir / "folder", dir / "missing.txt"}) {
        const ProgramRun r = quibbet("--headless --scene ShapeBoard --script " + script.string() + " --data-dir " +
                                     (dir / "d").string());
        EXPECT_EQ(r.code, 2) << script;
        EXPECT_NE(r.output.find("script: " + script.string() + ": cannot be read"), std::string::npos) << r.output;
    }
    // The script is empty and sound here, so the scene's name is the sole cause of the failure. It
    // gives 1, not the 2 of a bad command line.
    const ProgramRun unknown = quibbet("--headless --scene Nope --script " + write("e.txt", "") + " --data-dir " + (dir / "d").string());
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.output.find("no scene \"Nope\""), std::string::npos) << unknown.output;
}

TEST_F(Cli, ADamagedSettingsFileIsKeptAsideAndTheGameStartsFresh) {
    fs::create_directories(dir / "data");
    const std::string garbage = "this is not a database, but it was the player's file\n";
    write("data/settings.db", garbage);
    const ProgramRun r = quibbet(headless("tap GameObject/Board/SideA/circle\n", "--dump " + (dir / "d.json").string()));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("moved aside"), std::string::npos) << r.output;
    // The name of the file set aside goes on after "damaged-" with something the test does not
    // fix, so the folder is searched by the start of the name. Exactly one such file must be
    // there, with the player's bytes unchanged.
    int kept = 0;
    for (auto& f : fs::directory_iterator(dir / "data")) {
        if (f.path().filename().string().rfind("settings.db.damaged-", 0) != 0) continue;
        std::ifstream in(f.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), garbage);
        ++kept;
    }
    EXPECT_EQ(kept, 1);
    const auto d = readJson("d.json");
    // The tap after the damage was found is stored and counted, so the new store works. The notice
    // must also be the first entry of the dump's log, not just printed.
    EXPECT_EQ(d["settings"]["counter"], 1);
    ASSERT_FALSE(d["log"].empty());
    EXPECT_NE(d["log"][0].get<std::string>().find("moved aside"), std::string::npos);
}

TEST_F(Cli, ABrokenSceneFileIsReportedWithFileAndPathAndNotLoaded) {
    fs::copy(QUIBBET_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
    const fs::path scene = dir / "content/scenes/ShapeBoard.json";
    std::ifstream in(scene);
    auto j = nlohmann::json::parse(in);
    in.close();
    // A text where a number belongs: the file is still valid JSON, so the error can name the exact
    // place. The expected path /objects/0/components/0/rayLength spells out the same steps as this
    // line.
    j["objects"][0]["components"][0]["rayLength"] = "far";
    std::ofstream(scene) << j.dump(2);
    const std::string content = " --content " + (dir / "content").string();
    const ProgramRun r = quibbet(headless("frames 1\n", content));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.output.find("ShapeBoard.json: /objects/0/components/0/rayLength: expected a number"), std::string::npos)
        << r.output;
    // The check command must find the same fault without a script or a scene being named.
    const ProgramRun check = quibbet("--check" + content);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.output.find("rayLength"), std::string::npos) << check.output;

    // Now the file is not JSON at all: the comma before the closing brace stands on the third
    // line. There is no value to point to, so the message gives line and column instead of a path;
    // the column's number is left open.
    std::ofstream(scene) << "{\n  \"objects\": [\n    {\"name\": \"x\",}\n  ]\n}\n";
    const ProgramRun syntax = quibbet("--check" + content);
    EXPECT_EQ(syntax.code, 1);
    EXPECT_NE(syntax.output.find("ShapeBoard.json: line 3, column"), std::string::npos) << syntax.output;
}

TEST_F(Cli, CheckPassesOnTheShippedContentAndEnforcesContracts) {
    // With no --content this checks the content the program finds by itself, and it has to pass
    // before the damaged copy below can prove anything.
    const ProgramRun ok = quibbet("--check");
    EXPECT_EQ(ok.code, 0) << ok.output;
    fs::copy(QUIBBET_CONTENT_DIR, dir / "content", fs::copy_options::recursive);
    const fs::path scene = dir / "content/scenes/ShapeBoard.json";
    std::ifstream in(scene);
    auto j = nlohmann::json::parse(in);
    in.close();
    // Both changes keep the type each field expects, so the file loads and just the rules on the
    // values are broken. Both must show up in one run: the check may not stop at the first fault.
    auto& fields = j["objects"][0]["components"][0];
    fields["a"].erase(fields["a"].size() - 1);  // four dimples on side A
    fields["rayLength"] = 0;
    std::ofstream(scene) << j.dump(2);
    const ProgramRun bad = quibbet("--check --content " + (dir / "content").string());
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.output.find("Quibbet.a: must hold exactly five dimples"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Quibbet.rayLength: must be greater than 0"), std::string::npos) << bad.output;
}

// Content files that are not files inside the content folder: each is refused at once, by the
// check and by the game, in one line that names the file and the reason. A FIFO used to block
// both forever and a link to /dev/zero to fill the memory, so every run is bounded.
TEST_F(Cli, ContentFilesMustBeRegularFilesInsideTheFolder) {
    const fs::path content = dir / "content";
    const fs::path outside = dir / "outside.json";
    // A sound copy of the scene, so when a link to it is refused, the reason can be its place
    // alone and not what it holds.
    fs::copy_file(fs::path(QUIBBET_CONTENT_DIR) / "scenes/ShapeBoard.json", outside);
    // mkfifo fails on a name that is taken, so the copied file goes first. The ASSERT inside
    // leaves this lambda, not the test; it shows a failure but the case would still run on.
    const auto fifo = [](const fs::path& p) {
        fs::remove(p);
        ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
    };
    // Gives back a function that puts a link in place of the file. The target is captured by value
    // because the parameter is gone by the time the case is run. A relative target is stored as
    // written and counts from the link's own folder.
    const auto link = [](const fs::path& to) {
        return [to](const fs::path& p) {
            fs::remove(p);
            fs::create_symlink(to, p);
        };
    };
    // The reason is the text expected in the brackets after "cannot be read".
    struct Case {
        const char* name;
        const char* file;  // under the content folder
        std::function<void(const fs::path&)> make;
        std::string reason;  // empty: the content is sound
    };
    // One byte past the cap, the smallest size that must be refused: 8388609 for a cap of 8 MiB.
    const std::string big = std::to_string(qb::kMaxContentFileBytes + 1);
    // The temporary folder may itself be reached through a link, so the expected paths are
    // resolved with canonical. It throws for a path that does not exist, and the content folder is
    // first made in the loop below; that is why dir is resolved and "/content" added by hand.
    const Case cases[] = {
        {"a FIFO scene", "scenes/ShapeBoard.json", fifo, "it is a FIFO, not a regular file"},
        {"a scene linked to /dev/zero", "scenes/ShapeBoard.json", link("/dev/zero"), "it is a device, not a regular file"},
        {"a scene linked out of the folder", "scenes/ShapeBoard.json", link(outside),
         "it leads to " + fs::canonical(outside).string() + ", outside the content folder " + fs::canonical(dir).string() + "/content"},
        {"a scene linked to nothing", "scenes/ShapeBoard.json", link(dir / "gone.json"), "a symbolic link to nothing"},
        {"a scene past the size cap", "scenes/ShapeBoard.json",
         [](const fs::path& p) { std::ofstream(p, std::ios::binary) << std::string(qb::kMaxContentFileBytes + 1, ' '); },
         "it is " + big + " bytes; a content file may have at most 8 MiB"},
        {"a FIFO resource", "resources/LoadingCanvas.json", fifo, "it is a FIFO, not a regular file"},
        {"a FIFO of shared materials", "materials.json", fifo, "it is a FIFO, not a regular file"},
        {"a FIFO of ad pacing", "ads.json", fifo, "it is a FIFO, not a regular file"},
        {"a scene linked inside the folder", "scenes/ShapeBoard.json", link("../ShapeBoard-copy.json"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh copy, so the damage of one does not reach the next.
        // Removing the folder removes the links in it, not the files they lead to.
        fs::remove_all(content);
        fs::copy(QUIBBET_CONTENT_DIR, content, fs::copy_options::recursive);
        // The target for the link that stays inside. From scenes/, "../ShapeBoard-copy.json" leads
        // to this file at the top of the content folder.
        fs::copy_file(content / "scenes/ShapeBoard.json", content / "ShapeBoard-copy.json");
        const fs::path file = content / c.file;
        c.make(file);
        const ProgramRun check = qbtest::runQuibbet("--check --content " + content.string(), 60);
        if (c.reason.empty()) {
            EXPECT_EQ(check.code, 0) << check.output;
            continue;
        }
        EXPECT_EQ(check.code, 1) << check.output;
        const std::string line = "check: " + file.string() + ": cannot be read (" + c.reason + ")\n";
        EXPECT_NE(check.output.find(line), std::string::npos) << check.output;
        // First and last find are the same place when the path occurs once. The line before has
        // already shown that it occurs at all.
        EXPECT_EQ(check.output.find(file.string()), check.output.rfind(file.string())) << "named once:\n" << check.output;
        // The game is tried on the damaged scene files alone. Its message has no "check: " in
        // front, so the search below begins at the path.
        if (std::string(c.file) != "scenes/ShapeBoard.json") continue;
        const ProgramRun game = qbtest::runQuibbet(headless("frames 1\n", "--content " + content.string()), 60);
        EXPECT_EQ(game.code, 1) << game.output;
        EXPECT_NE(game.output.find(file.string() + ": cannot be read (" + c.reason + ")"), std::string::npos) << game.output;
    }
}

// --- the script table, --help and the README agree --------------------------------------

// Each script line as a list of forms and what it does.
using ScriptLines = std::map<std::string, std::pair<std::vector<std::string>, std::string>>;

std::string trimmed(std::string s) {
    // On a string of blanks both searches find nothing. The first erase then removes everything,
    // and in the second npos + 1 wraps to 0, so the result is an empty string and not an error.
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t\r") + 1);
    return s;
}

// The rows of the README's table of script lines: "| `form`, `form` | what it does |".
ScriptLines readmeScriptLines() {
    // If the README cannot be opened the map stays empty, and the comparison with the table fails.
    std::ifstream in(std::string(QUIBBET_TEST_DIR) + "/../README.md");
    ScriptLines out;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        // The heading row is what starts the reading, so its wording in the README has to stay as
        // it is here. The first line after it that does not begin with a bar ends the table, and
        // later tables are not read.
        if (line.rfind("| line | what it does |", 0) == 0) { inTable = true; continue; }
        if (!inTable || line.rfind("|---", 0) == 0) continue;
        if (line.empty() || line[0] != '|') break;
        // The loop starts at 1 to step over the row's opening bar, and the closing bar leaves an
        // empty last cell. An escaped bar is tested for first: "| `a \| b` | x |" gives the cells
        // "`a | b`" and "x", not three cells with text.
        std::vector<std::string> cells(1);  // split on the bars that are not escaped
        for (std::size_t i = 1; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') cells.back() += line[++i];
            else if (line[i] == '|') cells.emplace_back();
            else cells.back() += line[i];
        }
        if (cells.size() < 2) continue;
        std::vector<std::string> forms;
        // Takes the backticks in pairs: at is the opening one, end the closing one, and moving at
        // to end lets the next search begin behind the pair.
        for (std::size_t at = cells[0].find('`'); at != std::string::npos; at = cells[0].find('`', at + 1)) {
            const std::size_t end = cells[0].find('`', at + 1);
            forms.push_back(cells[0].substr(at + 1, end - at - 1));
            at = end;
        }
        std::string does = cells[1];
        // The README may set words of the description in backticks, which the program's own table
        // does not have to match.
        std::erase(does, '`');
        // The key is the first word of the first form, so "pointer down X Y" and its sister forms
        // are filed under "pointer".
        if (!forms.empty()) out[forms[0].substr(0, forms[0].find(' '))] = {forms, trimmed(does)};
    }
    return out;
}

// The script lines --help prints: "  form, form" then "      what it does".
ScriptLines helpScriptLines(const std::string& help) {
    // What comes before the words "script lines" is cut off, so the indented lines of the options
    // are not taken for script lines.
    std::istringstream in(help.substr(help.find("script lines")));
    ScriptLines out;
    std::string line, name;
    while (std::getline(in, line)) {
        // The deeper indent has to be tested first, because a line with six spaces also begins
        // with two. A description belongs to the name read last; one that ran over two lines would
        // keep just its second line.
        if (line.rfind("      ", 0) == 0) {
            if (!name.empty()) out[name].second = trimmed(line);
        } else if (line.rfind("  ", 0) == 0) {
            std::vector<std::string> forms;
            std::string rest = trimmed(line);
            // Cuts at each comma followed by a space: "touch A, touch B" gives two forms, the last
            // one added after the loop. A form that held ", " itself would be split and no longer
            // match the table.
            for (std::size_t cut; (cut = rest.find(", ")) != std::string::npos; rest = rest.substr(cut + 2))
                forms.push_back(rest.substr(0, cut));
            forms.push_back(rest);
            name = forms[0].substr(0, forms[0].find(' '));
            out[name].first = forms;
        }
    }
    return out;
}

TEST(ScriptTable, HelpAndTheReadmeListEveryScriptLineAsTheTableHasIt) {
    ScriptLines table;
    // The program's own table is the reference. The help and the README are both brought into this
    // shape, so a line missing, added or worded differently in either one shows as a difference.
    for (const auto& c : qb::scriptCommands()) table[c.name] = {c.forms, c.does};
    ASSERT_TRUE(table.count("frames") && table.count("ad") && table.count("screenshot"))
        << "built-in and service lines share the table";
    const ProgramRun help = quibbet("--help");
    ASSERT_EQ(help.code, 0);
    EXPECT_EQ(helpScriptLines(help.output), table) << help.output;
    EXPECT_EQ(readmeScriptLines(), table) << "README.md's table of script lines";
}

// `seconds S` runs whole frames of 1/60 s until S seconds have passed: never one too many
// (seconds 1 is 60 frames, not 61), never one short, from any time already played.
TEST(ScriptTable, SecondsRunsWholeFramesUntilTheTimeHasPassed) {
    // The expected count is S times 60, rounded up to a whole frame: 0.0166 gives 0.996 and so 1,
    // 0.017 gives 1.02 and so 2, 1.01 gives 60.6 and so 61. Values such as 1.2 and 0.05 come out
    // whole, and there a small rounding error must not add a frame.
    const struct {
        const char* s;
        std::uint64_t frames;
    } cases[] = {{"1", 60},  {"0.5", 30},     {"1.2", 72},   {"2.5", 150}, {"10", 600},  {"0", 0},
                 {"0.0001", 1}, {"0.01", 1}, {"0.0166", 1}, {"0.017", 2}, {"0.05", 3}, {"1.01", 61}};
    // Played time before the cases: none, an odd few frames, and ten minutes, since an error in
    // adding up the clock would grow with the time already played.
    for (const std::uint64_t already : {0, 7, 36000}) {
        qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
        qb::ScriptRunner run(e);
        run.frames(static_cast<int>(already));
        for (const auto& c : cases) {
            // The cases share one engine, so the frame count keeps rising and each case is
            // measured from where it starts.
            const std::uint64_t before = e.frameCount();
            ASSERT_EQ(run.runLine(std::string("seconds ") + c.s), "");
            EXPECT_EQ(e.frameCount() - before, c.frames) << "seconds " << c.s << " after " << already << " frames";
        }
        // Ten tenths are a second: the rounding does not add up over lines.
        const std::uint64_t before = e.frameCount();
        // A tenth is six frames but has no exact binary value, so ten of them would drift if each
        // line carried its rounding error on to the next.
        for (int i = 0; i < 10; ++i) run.runLine("seconds 0.1");
        EXPECT_EQ(e.frameCount() - before, 60u) << "after " << already << " frames";
    }
}

TEST(ScriptTable, ALineOutsideItsCountOfWordsGetsItsUsage) {
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    qb::ScriptRunner run(e);
    // Called directly, runLine returns the bare reason, without the file and line a scripted run
    // puts in front, and an empty string when all went well. One word too few is tried here;
    // "hold" below has one too many.
    EXPECT_EQ(run.runLine("frames"), "usage: frames N");
    // A command with several forms lists all of them, since a single word does not tell which one
    // was meant.
    EXPECT_EQ(run.runLine("pointer"), "usage: pointer down X Y | pointer move X Y | pointer up");
    // The comment is cut off before the words are counted, so the extra word is the 2.
    EXPECT_EQ(run.runLine("hold A 1 2  # comment"), "usage: hold PATH N");
    EXPECT_EQ(run.runLine("   # only a comment"), "");
}

}  // namespace
