#include "platform/core/Files.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qb {

bool readTextFile(const std::string& path, std::string& out, std::string& error) {
    // A folder opens as a stream on Linux and then reads as nothing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": cannot be read (it is a folder)";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        error = path + ": cannot be read";
        return false;
    }
    out = ss.str();
    return true;
}

}  // namespace qb
