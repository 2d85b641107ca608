// Scripted headless play: a script of input lines drives a scene at a fixed step, and the
// state can be dumped as JSON. Tests, benchmarks and content authors all use it.
//
// Both are extended the same way from anywhere: a script line is one ScriptCommandInfo given
// to addScriptCommand, a dump section one function given to addDumpSection. The engine's own
// lines and sections live in the same tables, so --help and the dump list them all.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Engine.h"

namespace qb {

// --- the dump -----------------------------------------------------------------------------

/// The whole observable state: every section of the table below, in its order.
nlohmann::ordered_json dumpState(Engine& e);
bool writeDump(Engine& e, const std::string& file, std::string& error);

using DumpSectionFn = std::function<nlohmann::ordered_json(Engine&)>;
struct DumpSection {
    std::string name;
    DumpSectionFn write;
};
/// Adds a top-level section to every dump (ads, links, ...), before "objects", which stays
/// last; a section of the same name is replaced in place.
void addDumpSection(const std::string& name, DumpSectionFn fn);
/// The sections in dump order: scene, frame, time, settings, log, haptics, loads, those
/// added by services, objects.
const std::vector<DumpSection>& dumpSections();

// --- script lines -------------------------------------------------------------------------

class ScriptRunner;

/// One script line being run: the words after the command's name, and the line itself
/// without its comment (for values that may hold spaces).
struct ScriptLine {
    std::vector<std::string> args;
    std::string text;
};

/// Returns an error message, or "" when the line ran.
using ScriptHandler = std::function<std::string(ScriptRunner&, const ScriptLine&)>;

struct ScriptCommandInfo {
    static constexpr int kAnyCount = -1;
    std::string name;
    /// Every form of the line, e.g. {"pointer down X Y", "pointer move X Y", "pointer up"}.
    std::vector<std::string> forms;
    /// What it does, in one sentence (--help and the README's table say the same).
    std::string does;
    /// How many words may follow the name; outside the range the line's error is its usage.
    int minArgs = 0;
    int maxArgs = kAnyCount;
    ScriptHandler run;

    /// "usage: " and the forms, for a line that does not fit any of them.
    std::string usage() const;
};

/// Adds a script line (or replaces one of the same name).
void addScriptCommand(ScriptCommandInfo info);
/// Every script line, the engine's own first, in the order --help lists them.
const std::vector<ScriptCommandInfo>& scriptCommands();
/// The script lines as --help prints them.
std::string scriptCommandsHelp();

class ScriptRunner {
public:
    static constexpr float kStep = 1.0f / 60.0f;

    explicit ScriptRunner(Engine& e) : e_(e) {}
    /// Runs every line; on a bad line stops and sets `error` to "FILE:LINE: reason".
    bool runFile(const std::string& path, std::string& error);
    bool runText(const std::string& text, const std::string& name, std::string& error);
    /// One line; returns "" or the reason it is bad.
    std::string runLine(const std::string& line);

    Engine& engine() { return e_; }
    void frames(int n);
    /// The screen point of an object's collider centre (or position) through the main camera.
    bool screenPointOf(const std::string& path, glm::vec2& out, std::string& error);
    /// Called after every frame the runner advances (for a caller that shows or checks each).
    std::function<void()> afterFrame;
    /// Where `screenshot FILE` goes (the demo numbers its pictures); unset, an offscreen PNG
    /// at FILE. Returns "" or the reason there is no picture.
    std::function<std::string(const std::string& file)> picture;

private:
    Engine& e_;
};

}  // namespace qb
