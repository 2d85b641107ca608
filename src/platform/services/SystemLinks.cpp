// The desktop's link opener: the system's opener spawned with the link as its one argument
// (the browser build opens links with window.open instead, src/platform/web/).
#include <cerrno>
#include <cstring>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

#include "quibbet/Links.h"

extern char** environ;

namespace qb {

std::string SystemLinks::launch(const std::string& url) {
#ifdef __APPLE__
    const char* opener = "open";
#else
    const char* opener = "xdg-open";
#endif
    std::string prog = opener;
    std::string arg = url;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ);
    if (rc != 0) return std::string(opener) + " could not be started: " + std::strerror(rc);
    // The opener hands the link on and exits; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return "";
}

}  // namespace qb
