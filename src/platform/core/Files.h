// Reading whole files, with a message that names the file when it cannot be read.
#pragma once
#include <string>

namespace qb {

/// Reads `path` into `out`; on failure sets `error` to "PATH: cannot be read".
bool readTextFile(const std::string& path, std::string& out, std::string& error);

}  // namespace qb
