// The script runner: each line is looked up in one table of commands (the engine's own and
// those services add) and handed to its row's handler.
#include "platform/app/Headless.h"

#include <sstream>

#include "platform/app/HeadlessCommands.h"
#include "platform/core/Files.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "quibbet/GameObject.h"

namespace qb {

namespace {

// Runs script text line by line against one table of commands, which is filled with the built-in
// rows on first use and changed through addScriptCommand. runFile reads the text and hands it to
// runText, which feeds runLine; that cuts the comment, splits the words, checks their count and
// calls the row's handler with the runner. Handlers come back to the runner for frames and screen
// points. Errors travel back as strings, empty for success, and the first bad line stops the
// script.
std::vector<ScriptCommandInfo>& table() {
    static std::vector<ScriptCommandInfo> t = builtInScriptCommands();
    return t;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream ss(line);
    std::string s;
    while (ss >> s) w.push_back(s);
    return w;
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

}  // namespace

std::string ScriptCommandInfo::usage() const { return "usage: " + joined(forms, " | "); }

// A replaced row keeps its place, so the order of the help text changes only when a new name is
// added at the end.
void addScriptCommand(ScriptCommandInfo info) {
    for (auto& c : table())
        if (c.name == info.name) {
            c = std::move(info);
            return;
        }
    table().push_back(std::move(info));
}

const std::vector<ScriptCommandInfo>& scriptCommands() { return table(); }

std::string scriptCommandsHelp() {
    std::string out = "script lines (--script FILE, one a line, # starts a comment):\n";
    for (const auto& c : table()) out += "  " + joined(c.forms, ", ") + "\n      " + c.does + "\n";
    return out;
}

void ScriptRunner::frames(int n) {
    for (int i = 0; i < n; ++i) {
        e_.step(kStep);
        if (afterFrame) afterFrame();
    }
}

bool ScriptRunner::screenPointOf(const std::string& path, glm::vec2& out, std::string& error) {
    GameObject* o = e_.findPath(path);
    if (!o) {
        error = "no object at \"" + path + "\"";
        return false;
    }
    Camera* cam = Camera::main();
    if (!cam) {
        error = "the scene has no active main camera";
        return false;
    }
    const BoxCollider* b = o->getComponent<BoxCollider>();
    const glm::vec3 world = b ? b->worldCenter() : o->transform().position();
    const glm::vec3 s = cam->worldToScreenPoint(world, e_.screenSize());
    // z is the depth in front of the camera; at zero or less, x and y are no point a press could
    // aim at.
    if (s.z <= 0) {
        error = "\"" + path + "\" is behind the main camera";
        return false;
    }
    out = glm::vec2(s.x, s.y);
    return true;
}

bool ScriptRunner::runFile(const std::string& path, std::string& error) {
    std::string text;
    return readTextFile(path, text, error) && runText(text, path, error);
}

bool ScriptRunner::runText(const std::string& text, const std::string& name, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in "FILE:3: reason" is the line an
        // editor shows.
        ++n;
        const std::string why = runLine(line);
        if (!why.empty()) {
            error = name + ":" + std::to_string(n) + ": " + why;
            return false;
        }
    }
    return true;
}

std::string ScriptRunner::runLine(const std::string& rawLine) {
    ScriptLine line;
    // With no '#', find gives npos and the whole line is kept. The cut comes before anything else,
    // so no value can hold a '#'.
    line.text = rawLine.substr(0, rawLine.find('#'));
    // A NUL would end a key or a name early in one place and not in another (a setting stored
    // as "a\0b" that no tool can name).
    if (const std::size_t nul = line.text.find('\0'); nul != std::string::npos)
        return "a NUL byte at column " + std::to_string(nul + 1) + " (a script is text)";
    line.args = words(line.text);
    if (line.args.empty()) return "";
    const std::string name = line.args.front();
    line.args.erase(line.args.begin());
    for (const ScriptCommandInfo& c : table()) {
        if (c.name != name) continue;
        const int n = static_cast<int>(line.args.size());
        // Handlers rely on this check: they index args up to minArgs without testing the size
        // again.
        if (n < c.minArgs || (c.maxArgs != ScriptCommandInfo::kAnyCount && n > c.maxArgs)) return c.usage();
        return c.run(*this, line);
    }
    return "unknown command \"" + name + "\"";
}

}  // namespace qb
