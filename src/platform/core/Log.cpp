/*
 * Sends each line to the current Log, or to stderr when none is set.
 */
#include "quibbet/Log.h"

#include "platform/core/Bounded.h"

#include <iostream>

namespace qb {

namespace {
Log* gCurrent = nullptr;
bool gDiagQuiet = false;
}  // namespace

void Log::write(const std::string& line) {
    lines_.push_back(line);
    // A limit of 0 keeps every line; with 100, the list is cut to 100 on reaching 200.
    keepLatest(lines_, limit_);
    if (echo_) std::cout << line << '\n' << std::flush;
}

Log* Log::current() { return gCurrent; }

Log* Log::setCurrent(Log* log) {
    Log* before = gCurrent;
    gCurrent = log;
    return before;
}

void log(const std::string& line) {
    if (gCurrent) gCurrent->write(line);
    else std::cerr << line << '\n';
}

void setDiagQuiet(bool quiet) { gDiagQuiet = quiet; }
void diag(const std::string& line) {
    if (!gDiagQuiet) std::cerr << line << '\n';
}

}  // namespace qb
