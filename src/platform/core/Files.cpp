#include "platform/core/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

namespace {

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    return "it is not a regular file";
}

std::string tooLarge(std::uintmax_t bytes, bool atLeast) {
    return std::string("it is ") + (atLeast ? "more than " : "") + std::to_string(bytes) + " bytes; a content file may have at most " +
           std::to_string(kMaxContentFileBytes >> 20) + " MiB";
}

}  // namespace

bool readContentFile(const std::string& path, const std::string& root, std::string& out, std::string& error) {
    namespace fs = std::filesystem;
    auto fail = [&](const std::string& why) {
        error = path + ": cannot be read (" + why + ")";
        return false;
    };
    std::error_code ec;
    // Opened by the path every link resolves to, so what was checked is what is read.
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) {
            std::error_code lec;
            return fail(fs::is_symlink(fs::symlink_status(path, lec)) ? "a symbolic link to nothing" : "no such file");
        }
        return fail(ec.message());
    }
    // What it is first (stat opens nothing): a link to a device or a FIFO is that, wherever it is.
    struct stat before {};
    if (::stat(real.c_str(), &before) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(before.st_mode)) return fail(kindOf(before.st_mode));
    if (!root.empty()) {
        const fs::path base = fs::canonical(root, ec);
        if (!ec) {
            const fs::path rel = real.lexically_relative(base);
            if (rel.empty() || *rel.begin() == "..")
                return fail("it leads to " + real.string() + ", outside the content folder " + base.string());
        }
    }
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is then refused.
    const int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(kindOf(st.st_mode));
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxContentFileBytes)
        return fail(tooLarge(static_cast<std::uintmax_t>(st.st_size), false));
    std::string text;
    text.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(std::strerror(errno));
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (text.size() + static_cast<std::size_t>(n) > kMaxContentFileBytes) return fail(tooLarge(kMaxContentFileBytes, true));
        text.append(buf, static_cast<std::size_t>(n));
    }
    out = std::move(text);
    return true;
}

std::string writeWholeFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::strerror(errno);
    const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0;
    const int writeErr = errno;
    const bool closed = std::fclose(f) == 0;
    if (!wrote) return std::strerror(writeErr);
    if (!closed) return std::strerror(errno);
    return "";
}

}  // namespace qb
