// The command line of the quibbet program.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <glm/glm.hpp>

namespace qb {

struct CommandLine {
    bool headless = false;
    bool check = false;
    bool listKeys = false;
    bool demo = false;
    bool cardPictures = false;
    bool help = false;
    std::string scene;
    std::string script;
    std::string dump;
    std::string screenshot;
    std::string dataDir;
    std::string contentDir;
    std::string ads;  // "" for the default, "none" for no ads
    std::optional<glm::ivec2> size;
    /// The screen's dots per inch; 0 asks the display (a window) or takes 160 (headless).
    float dpi = 0.0f;
    std::uint64_t seed = 1;
    /// The window quits by itself after this many frames or seconds (0: never); for smoke tests
    /// and measurements.
    int quitAfterFrames = 0;
    double quitAfterSeconds = 0.0;
};

/// Parses argv; on a mistake returns nothing and sets `error` to a message naming the argument.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error);
const char* usageText();

}  // namespace qb
