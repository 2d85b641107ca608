// The game's log: plain lines, kept for tests and dumps, optionally echoed to a stream.
// A leaf: it knows nothing of the engine, which makes its log the one log() writes to.
#pragma once
#include <string>
#include <vector>

namespace qb {

class Log {
public:
    void write(const std::string& line);
    const std::vector<std::string>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    /// Keeps at most about `n` of the latest lines from now on (0: all of them).
    void setLimit(std::size_t n) { limit_ = n; }
    /// Echo every line to stdout as it is written (the windowed game does).
    void setEcho(bool on) { echo_ = on; }

    /// The log that log() writes to; setCurrent returns the one it replaces.
    static Log* current();
    static Log* setCurrent(Log* log);

private:
    std::vector<std::string> lines_;
    bool echo_ = false;
    std::size_t limit_ = 0;
};

/// Writes to the current log (the running engine's), or to stderr when there is none.
void log(const std::string& line);

/// Engine diagnostics (not game output): stderr, with a subsystem prefix by convention.
void diag(const std::string& line);
/// Silences diag() (tests that expect errors on purpose).
void setDiagQuiet(bool quiet);

}  // namespace qb
