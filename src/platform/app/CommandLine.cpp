#include "platform/app/CommandLine.h"

#include <cstdlib>
#include <cstring>

namespace qb {

const char* usageText() {
    return "usage: quibbet [--scene NAME] [--data-dir DIR] [--size WxH] [--ads none|test] [--screenshot FILE]\n"
           "               [--quit-after-frames N] [--quit-after-seconds S]\n"
           "       quibbet --headless --scene NAME --script FILE [--dump FILE] [--screenshot FILE]\n"
           "               [--size WxH] [--data-dir DIR] [--seed N]\n"
           "       quibbet --headless --demo [--data-dir DIR]\n"
           "       quibbet --check\n"
           "options:\n"
           "  --scene NAME       open this scene of the build list (default: the menu)\n"
           "  --headless         run without a window, driven by --script\n"
           "  --script FILE      scripted input, one command per line\n"
           "  --dump FILE        write the state as JSON at the end of the run\n"
           "  --screenshot FILE  a PNG of the last frame (headless: rendered offscreen)\n"
           "  --size WxH         screen size in pixels (default 720x1280)\n"
           "  --data-dir DIR     where the player's settings live\n"
           "  --seed N           seed of the game's random numbers (default 1)\n"
           "  --content DIR      scene content folder\n"
           "  --ads none         show no ads and make no ad requests\n"
           "  --ads test         the offline placeholder ads (also drawn in headless pictures)\n"
           "  --check            validate every scene of the build list and exit\n"
           "  --quit-after-frames N    the window closes itself after N frames\n"
           "  --quit-after-seconds S   the window closes itself after S seconds\n";
}

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error) {
    CommandLine c;
    auto value = [&](int& i, const char* flag) -> const char* {
        if (i + 1 >= argc) {
            error = std::string(flag) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = nullptr;
        if (a == "--headless") c.headless = true;
        else if (a == "--check") c.check = true;
        else if (a == "--demo") c.demo = true;
        else if (a == "--help" || a == "-h") c.help = true;
        else if (a == "--scene") { if (!(v = value(i, "--scene"))) return std::nullopt; c.scene = v; }
        else if (a == "--script") { if (!(v = value(i, "--script"))) return std::nullopt; c.script = v; }
        else if (a == "--dump") { if (!(v = value(i, "--dump"))) return std::nullopt; c.dump = v; }
        else if (a == "--screenshot") { if (!(v = value(i, "--screenshot"))) return std::nullopt; c.screenshot = v; }
        else if (a == "--data-dir") { if (!(v = value(i, "--data-dir"))) return std::nullopt; c.dataDir = v; }
        else if (a == "--content") { if (!(v = value(i, "--content"))) return std::nullopt; c.contentDir = v; }
        else if (a == "--ads") {
            if (!(v = value(i, "--ads"))) return std::nullopt;
            c.ads = v;
            if (c.ads != "none" && c.ads != "test") {
                error = "--ads takes \"none\" or \"test\", not \"" + c.ads + "\"";
                return std::nullopt;
            }
        } else if (a == "--size") {
            if (!(v = value(i, "--size"))) return std::nullopt;
            int w = 0, h = 0;
            char x = 0, extra = 0;
            if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 ||
                w > 16384 || h > 16384) {
                error = std::string("--size expects WIDTHxHEIGHT in pixels (16 to 16384), not \"") + v + "\"";
                return std::nullopt;
            }
            c.size = glm::ivec2(w, h);
        } else if (a == "--quit-after-frames") {
            if (!(v = value(i, "--quit-after-frames"))) return std::nullopt;
            char* end = nullptr;
            const long n = std::strtol(v, &end, 10);
            if (!*v || *end || n < 1 || n > 100000000) {
                error = std::string("--quit-after-frames expects a whole number of frames from 1, not \"") + v + "\"";
                return std::nullopt;
            }
            c.quitAfterFrames = static_cast<int>(n);
        } else if (a == "--quit-after-seconds") {
            if (!(v = value(i, "--quit-after-seconds"))) return std::nullopt;
            char* end = nullptr;
            const double s = std::strtod(v, &end);
            if (!*v || *end || !(s > 0.0) || s > 1e7) {
                error = std::string("--quit-after-seconds expects a number of seconds above 0, not \"") + v + "\"";
                return std::nullopt;
            }
            c.quitAfterSeconds = s;
        } else if (a == "--seed") {
            if (!(v = value(i, "--seed"))) return std::nullopt;
            char* end = nullptr;
            c.seed = std::strtoull(v, &end, 10);
            if (!*v || *end) {
                error = std::string("--seed expects a whole number, not \"") + v + "\"";
                return std::nullopt;
            }
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (c.headless && !c.demo && !c.check && c.script.empty() && !c.help) {
        error = "--headless needs --script FILE (or --demo)";
        return std::nullopt;
    }
    if (!c.script.empty() && !c.headless) {
        error = "--script only works with --headless";
        return std::nullopt;
    }
    return c;
}

}  // namespace qb
