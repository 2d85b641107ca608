// Reading whole files, with a message that names the file when it cannot be read.
#pragma once
#include <cstddef>
#include <string>

namespace qb {

/// Reads `path` into `out`; on failure sets `error` to "PATH: cannot be read".
bool readTextFile(const std::string& path, std::string& out, std::string& error);

/// The most a content file may hold: the largest scene is tens of kilobytes, and a file that
/// never ends (a link to a device) must not fill the memory.
constexpr std::size_t kMaxContentFileBytes = std::size_t{8} << 20;

/// Reads the content file `path`, which must be a regular file of at most kMaxContentFileBytes
/// that is inside the folder `root` once every symbolic link is followed (`root` empty: any
/// folder). It never waits on a FIFO or a device. On failure sets `error` to one line,
/// "PATH: cannot be read (REASON)".
bool readContentFile(const std::string& path, const std::string& root, std::string& out, std::string& error);

/// Writes `bytes` to `path` (replacing it) and checks that every byte reached the file, the
/// close included (a full disk may only say so then). Returns "" or the reason ("No space left
/// on device").
std::string writeWholeFile(const std::string& path, const std::string& bytes);

}  // namespace qb
