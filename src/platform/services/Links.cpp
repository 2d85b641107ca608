/*
 * Checks a link, hands an accepted one to launch and records the attempt whatever the outcome. In
 * open one string carries the result through both steps: isOpenableLink fills it with a refusal,
 * launch returns a failure in it, and empty means opened. Refused links never reach launch.
 */
#include "quibbet/Links.h"

#include "platform/core/Bounded.h"

#include <cctype>
#include <cstring>

#include "quibbet/Game.h"

namespace qb {

namespace {
constexpr std::size_t kMaxLink = 2048;

// prefix must be lower case, as only s is folded.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool isOpenableLink(const std::string& url, std::string& why) {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) rest = 8;
    else if (startsWithNoCase(url, "http://")) rest = 7;
    else {
        why = "only http and https links are opened";
        return false;
    }
    if (url.size() > kMaxLink) {
        why = "longer than " + std::to_string(kMaxLink) + " characters";
        return false;
    }
    // Read as unsigned char, UTF-8 bytes from 0x80 up pass; as negative signed values they would
    // be refused as control characters.
    for (unsigned char ch : url)
        if (ch <= 0x20 || ch == 0x7f) {
            why = "contains a space or a control character";
            return false;
        }
    const std::size_t hostEnd = url.find_first_of("/?#", rest);
    if ((hostEnd == std::string::npos ? url.size() : hostEnd) == rest) {
        why = "has no host";
        return false;
    }
    return true;
}

bool RecordingLinks::open(const std::string& url) {
    LinkRecord r;
    r.url = url;
    r.frame = engine_ ? engine_->frameCount() : 0;
    std::string why;
    if (isOpenableLink(url, why)) {
        why = launch(url);
        r.opened = why.empty();
    }
    r.reason = why;
    if (!r.opened) log("links: \"" + url + "\" not opened: " + why);
    records_.push_back(r);
    keepLatest(records_, limit_);
    return r.opened;
}

}  // namespace qb
