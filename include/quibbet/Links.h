// The link opener: external http and https links go to the system's opener, never through a
// shell; anything else is refused and logged.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qb {

class GameContext;

/// Whether a link may be opened: an http or https link with a host and no spaces or control
/// characters. Sets `why` when it may not.
bool isOpenableLink(const std::string& url, std::string& why);

struct LinkRecord {
    std::string url;
    bool opened = false;
    std::string reason;  // why it was refused or failed; empty when opened
    std::uint64_t frame = 0;
};

class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    /// Returns true when the link was handed to the opener.
    virtual bool open(const std::string& url) = 0;
};

/// Checks and records every link; opens nothing (headless runs, tests).
class RecordingLinks : public LinkOpener {
public:
    explicit RecordingLinks(GameContext* e = nullptr) : engine_(e) {}
    bool open(const std::string& url) override;
    const std::vector<LinkRecord>& records() const { return records_; }
    /// Keeps at most about `n` of the latest records from now on (0: all of them).
    void setLimit(std::size_t n) { limit_ = n; }

protected:
    /// Hands a checked link to the system; returns "" or why it failed.
    virtual std::string launch(const std::string&) { return ""; }

private:
    GameContext* engine_;
    std::vector<LinkRecord> records_;
    std::size_t limit_ = 0;
};

/// The desktop opener: `xdg-open URL` (macOS: `open URL`), spawned directly with the link as
/// its single argument, so nothing in the link is ever read by a shell.
class SystemLinks : public RecordingLinks {
public:
    using RecordingLinks::RecordingLinks;

protected:
    std::string launch(const std::string& url) override;
};

}  // namespace qb
