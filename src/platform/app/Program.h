// The quibbet program: the command line, then the window, a headless run or a check.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/app/CommandLine.h"
#include "platform/app/Engine.h"

namespace qb {

int runProgram(int argc, const char* const* argv);
/// Where a window's start-up timing counts from (the first call; runProgram makes it).
void markProgramStart();

/// Validates every scene of the build list and every resource; prints each problem.
/// Returns the number of problems.
int checkContent(const std::string& contentDir);
/// `--card-pictures`: renders the menu's card picture of every toy and its stamp into the
/// content folder's pictures/cards/. Returns the exit code.
int makeCardPictures(const std::string& contentDir);
/// A toy's card picture as --card-pictures makes it, straight-alpha RGBA rows of
/// cards::kPictureSize squared, written nowhere. "" or why it could not be made.
std::string renderCardPicture(const std::string& contentDir, const std::string& scene, std::vector<std::uint8_t>& rgba);

/// Engine options from the command line (content folder, data folder, seed, size).
EngineOptions engineOptions(const CommandLine& cl);

/// What a window run did (also printed when it ends).
struct WindowStats {
    std::uint64_t stepped = 0;  // game frames
    std::uint64_t drawn = 0;
    std::uint64_t dropped = 0;  // game frames given up by the catch-up bound
    double seconds = 0.0;       // from the first frame's start to the end of the loop
};
/// Calls into a window run, for tests and benchmarks that drive it from inside the process.
struct WindowHooks {
    /// The scene is open and the window shown, before the first game frame.
    std::function<void(Engine&)> started;
    /// After each game frame.
    std::function<void(Engine&)> stepped;
    /// The loop has ended; the window and SDL are still up (threads that push events stop here).
    std::function<void(Engine&)> finished;
    WindowStats* stats = nullptr;
};

/// Opens the window and plays; returns the exit code. Falls back with a message when no
/// display can be opened (sets `noDisplay`).
int runWindow(const CommandLine& cl, bool& noDisplay, const WindowHooks& hooks = {});
/// The demo: plays the script content/demo.txt headless; writes pictures when it can.
int runDemo(const CommandLine& cl);
/// Renders the current frame offscreen to a PNG. Returns "" or the reason it failed.
std::string saveScreenshot(Engine& e, const std::string& file);

}  // namespace qb
