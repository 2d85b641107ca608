// The quibbet program: the command line, then the window, a headless run or a check.
#pragma once
#include <string>

#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"

namespace qb {

int runProgram(int argc, const char* const* argv);

/// Validates every scene of the build list and every resource; prints each problem.
/// Returns the number of problems.
int checkContent(const std::string& contentDir);

/// Engine options from the command line (content folder, data folder, seed, size).
EngineOptions engineOptions(const CommandLine& cl);

/// Opens the window and plays; returns the exit code. Falls back with a message when no
/// display can be opened (sets `noDisplay`).
int runWindow(const CommandLine& cl, bool& noDisplay);
/// The built-in demo of the shape board, headless; writes pictures when it can.
int runDemo(const CommandLine& cl);
/// Renders the current frame offscreen to a PNG. Returns "" or the reason it failed.
std::string saveScreenshot(Engine& e, const std::string& file);

}  // namespace qb
