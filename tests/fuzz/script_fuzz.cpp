// libFuzzer target: any text as a script for scripted play, run line by line on the game's
// first scene in a fresh headless engine. Besides a crash, a hang or a sanitizer report, a
// rejected line is a fault unless its error is "FILE:LINE: reason" with that line's number.
//
// Scripts may legally run for a long time (`frames 10000000`): each input gets a budget of
// frames and stops, unjudged, when it is spent. `dump FILE` writes to one scratch file and
// `screenshot FILE` renders nothing, so no input writes where it names.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/app/Headless.h"

namespace {

constexpr const char* kFile = "fuzzed.txt";
constexpr int kFrameBudget = 600;

struct OutOfFrames {};

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "script_fuzz: %s\n", what.c_str());
    std::abort();
}

const std::string& scratchDump() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("quibbet-fuzz-dump-" + std::to_string(getpid()) + ".json")).string();
    return path;
}

void redirectDumps() {
    for (qb::ScriptCommandInfo c : qb::scriptCommands()) {
        if (c.name != "dump") continue;
        qb::ScriptHandler write = c.run;
        c.run = [write](qb::ScriptRunner& run, const qb::ScriptLine& line) {
            qb::ScriptLine scratch = line;
            scratch.args = {scratchDump()};
            return write(run, scratch);
        };
        qb::addScriptCommand(c);
        return;
    }
}

// "FILE:N: reason", N the line it stopped at (1-based, no further than the text's last line).
void checkError(const std::string& error, const std::string& text) {
    const std::string head = std::string(kFile) + ":";
    if (error.rfind(head, 0) != 0) fault("an error that does not name the file: " + error);
    std::size_t at = head.size(), digits = 0;
    long long line = 0;
    while (at + digits < error.size() && std::isdigit(static_cast<unsigned char>(error[at + digits])) && digits < 12)
        line = line * 10 + (error[at + digits++] - '0');
    long long lines = 1;
    for (char ch : text) lines += ch == '\n';
    if (digits == 0 || line < 1 || line > lines) fault("an error without the line's number: " + error);
    if (error.compare(at + digits, 2, ": ") != 0 || error.size() <= at + digits + 2)
        fault("an error without a reason: " + error);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qb::setDiagQuiet(true);
    redirectDumps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, "", true});
    if (e.content().buildList().empty() || !e.openScene(e.content().buildList().front()).empty())
        fault("the game's first scene does not open");
    qb::ScriptRunner run(e);
    run.picture = [](const std::string&) { return std::string(); };
    int frames = 0;
    run.afterFrame = [&frames] {
        if (++frames > kFrameBudget) throw OutOfFrames{};
    };
    std::string error;
    try {
        if (!run.runText(text, kFile, error)) checkError(error, text);
    } catch (const OutOfFrames&) {
    }
    return 0;
}
