// Scripted headless play: a script of input lines drives a scene at a fixed step, and the
// state can be dumped as JSON. Tests, benchmarks and content authors all use it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/app/Engine.h"

namespace qb {

/// The whole observable state: scene, frame, time, settings, log, haptics, objects and
/// whatever sections services add (see addDumpSection).
nlohmann::ordered_json dumpState(Engine& e);
bool writeDump(Engine& e, const std::string& file, std::string& error);
/// Adds a top-level section to every dump (ads, links, ...).
void addDumpSection(const std::string& name, std::function<nlohmann::ordered_json(Engine&)> fn);

class ScriptRunner;
/// A script command added by a service: gets the words after the command name; returns an
/// error message, or "" when it ran.
using ScriptCommand = std::function<std::string(ScriptRunner&, const std::vector<std::string>& args)>;
void addScriptCommand(const std::string& name, ScriptCommand fn);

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
    /// Called after every frame the runner advances (the window demo draws there).
    std::function<void()> afterFrame;

private:
    Engine& e_;
};

}  // namespace qb
