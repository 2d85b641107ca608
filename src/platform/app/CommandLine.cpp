/*
 * Turns the program's arguments into a CommandLine, or into one message saying what is wrong.
 * parseCommandLine walks the arguments once: plain flags set a bool, and options that takesValue
 * knows hand the next argument to takeValue, which checks and stores it. Parsing stops at the
 * first mistake. Rules that span several options are checked after the walk, so the order of
 * options does not matter. Nothing is opened or run here.
 */
#include "platform/app/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace qb {

// This text is kept by hand, apart from the parser: a new option needs a line here as well as its
// parsing below.
const char* usageText() {
    return "usage: quibbet [--scene NAME] [--data-dir DIR] [--size WxH] [--dpi N] [--ads none|test] [--screenshot FILE]\n"
           "               [--quit-after-frames N] [--quit-after-seconds S]\n"
           "       quibbet --headless --scene NAME --script FILE [--dump FILE] [--screenshot FILE]\n"
           "               [--size WxH] [--dpi N] [--data-dir DIR] [--seed N]\n"
           "       quibbet --headless --demo [--screenshot PREFIX] [--size WxH] [--data-dir DIR]\n"
           "       quibbet --check\n"
           "       quibbet --card-pictures [--content DIR]\n"
           "options:\n"
           "  --scene NAME       open this scene of the build list (default: the menu)\n"
           "  --headless         run without a window, driven by --script\n"
           "  --script FILE      scripted input, one command per line\n"
           "  --dump FILE        write the state as JSON at the end of the run\n"
           "  --screenshot FILE  a PNG of the last frame (headless: rendered offscreen)\n"
           "  --size WxH         screen size in pixels (default 720x1280)\n"
           "  --dpi N            the screen's dots per inch, for touch sizes (default: the display's, or 160)\n"
           "  --data-dir DIR     where the player's settings live\n"
           "  --seed N           seed of the game's random numbers and of the pops' variation (default 1)\n"
           "  --content DIR      scene content folder\n"
           "  --ads none         show no ads and make no ad requests\n"
           "  --ads test         the offline placeholder ads (also drawn in headless pictures)\n"
           "  --check            validate every scene of the build list and exit\n"
           "  --list-keys        print the component, field and operation names content may use, and exit\n"
           "  --card-pictures    render each toy's menu card picture into the content's pictures/cards/ and exit\n"
           "  --quit-after-frames N    the window closes itself after N frames\n"
           "  --quit-after-seconds S   the window closes itself after S seconds\n";
}

namespace {

// Whether `v` is a whole number from lo to hi (read into `out`).
bool wholeNumber(const char* v, long lo, long hi, long& out) {
    // `*v` refuses an empty string and `!*end` refuses trailing characters such as "12x". A number
    // too big for long comes back as the type's limit, which the range test refuses when `hi` is
    // lower.
    char* end = nullptr;
    out = std::strtol(v, &end, 10);
    return *v && !*end && out >= lo && out <= hi;
}

// An option with a value (one of takesValue's): "" when taken, else the reason it is bad.
std::string takeValue(CommandLine& c, const std::string& flag, const char* v) {
    // These options are stored as given, through a pointer to the member, with no check that a
    // file or scene exists.
    const std::pair<const char*, std::string CommandLine::*> texts[] = {
        {"--scene", &CommandLine::scene},        {"--script", &CommandLine::script}, {"--dump", &CommandLine::dump},
        {"--screenshot", &CommandLine::screenshot}, {"--data-dir", &CommandLine::dataDir},
        {"--content", &CommandLine::contentDir},
    };
    for (const auto& [name, field] : texts)
        if (flag == name) {
            c.*field = v;
            return "";
        }
    if (flag == "--ads") {
        // Stored before it is checked, which does no harm because a failed parse returns no
        // CommandLine.
        c.ads = v;
        if (c.ads != "none" && c.ads != "test") return "--ads takes \"none\" or \"test\", not \"" + c.ads + "\"";
    } else if (flag == "--size") {
        int w = 0, h = 0;
        char x = 0, extra = 0;
        // Exactly 3 items must be read: "720x1280" gives 3, "720x" gives 2, and "720x1280px" gives
        // 4 because `extra` catches the p.
        if (std::sscanf(v, "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 || h < 16 || w > 16384 ||
            h > 16384)
            return std::string("--size expects WIDTHxHEIGHT in pixels (16 to 16384), not \"") + v + "\"";
        c.size = glm::ivec2(w, h);
    } else if (flag == "--dpi") {
        char* end = nullptr;
        const double d = std::strtod(v, &end);
        // !(d >= 40.0) also refuses NaN, which strtod accepts as a number and d < 40.0 would let
        // through.
        if (!*v || *end || !(d >= 40.0) || d > 2000.0)
            return std::string("--dpi expects dots per inch from 40 to 2000, not \"") + v + "\"";
        c.dpi = static_cast<float>(d);
    } else if (flag == "--quit-after-frames") {
        long n = 0;
        // The upper limit keeps the value within int for the cast below.
        if (!wholeNumber(v, 1, 100000000, n))
            return std::string("--quit-after-frames expects a whole number of frames from 1, not \"") + v + "\"";
        c.quitAfterFrames = static_cast<int>(n);
    } else if (flag == "--quit-after-seconds") {
        char* end = nullptr;
        const double s = std::strtod(v, &end);
        if (!*v || *end || !(s > 0.0) || s > 1e7)
            return std::string("--quit-after-seconds expects a number of seconds above 0, not \"") + v + "\"";
        c.quitAfterSeconds = s;
    } else if (flag == "--seed") {
        char* end = nullptr;
        // Base 10 only: "0x10" stops at the x and is refused.
        c.seed = std::strtoull(v, &end, 10);
        if (!*v || *end) return std::string("--seed expects a whole number, not \"") + v + "\"";
    }
    return "";
}

// Keep this list in step with takeValue: a flag named here but not handled there would be accepted
// and its value dropped.
bool takesValue(const std::string& a) {
    for (const char* f : {"--scene", "--script", "--dump", "--screenshot", "--data-dir", "--content", "--ads", "--size", "--dpi",
                          "--quit-after-frames", "--quit-after-seconds", "--seed"})
        if (a == f) return true;
    return false;
}

}  // namespace

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::string& error) {
    CommandLine c;
    // Starts at 1 to skip the program name. When an option with a value is repeated, the last one
    // wins.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--headless") c.headless = true;
        else if (a == "--check") c.check = true;
        else if (a == "--list-keys") c.listKeys = true;
        else if (a == "--demo") c.demo = true;
        else if (a == "--card-pictures") c.cardPictures = true;
        else if (a == "--help" || a == "-h") c.help = true;
        else if (takesValue(a)) {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return std::nullopt;
            }
            // ++i uses up the value so that the loop does not read it as an option; the test above
            // makes sure it exists. The assignment also clears `error` when the value is good.
            if (!(error = takeValue(c, a, argv[++i])).empty()) return std::nullopt;
        } else {
            error = "unknown argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    // A headless run needs a script to drive it unless --demo, --check or --help is given. An
    // empty --script value counts as none.
    if (c.headless && !c.demo && !c.check && c.script.empty() && !c.help) {
        error = "--headless needs --script FILE (or --demo)";
        return std::nullopt;
    }
    // Checked after the walk, so --script may come before --headless.
    if (!c.script.empty() && !c.headless) {
        error = "--script only works with --headless";
        return std::nullopt;
    }
    return c;
}

}  // namespace qb
