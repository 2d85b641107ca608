// Runs the quibbet binary the way other tools do, for tests of the command line.
#pragma once
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace qbtest {

struct ProgramRun {
    int code;            // exit code, -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

// Runs a shell command line, its stderr folded into the output.
inline ProgramRun runShell(const std::string& line) {
    const std::string cmd = line + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    std::array<char, 4096> buf;
    while (p && fgets(buf.data(), buf.size(), p)) out += buf.data();
    const int status = p ? pclose(p) : -1;
    return {status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// `seconds` > 0: the run is ended after that long (exit code 124), so a run that hangs fails
// its test instead of stopping the suite.
inline ProgramRun runQuibbet(const std::string& args, int seconds = 0) {
    const std::string limit = seconds > 0 ? "timeout -k 5 " + std::to_string(seconds) + " " : "";
    return runShell(limit + std::string(QUIBBET_BINARY) + " " + args);
}

}  // namespace qbtest
