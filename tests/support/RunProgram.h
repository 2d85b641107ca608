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

inline ProgramRun runQuibbet(const std::string& args) { return runShell(std::string(QUIBBET_BINARY) + " " + args); }

}  // namespace qbtest
