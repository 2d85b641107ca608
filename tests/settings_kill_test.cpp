// The coins survive the game being killed at any moment and a second game on the same folder:
// scripted play on the shape board awards coins without pause in a child process, which is
// SIGKILLed at random moments; after every kill SQLite's integrity check passes and the balance
// on disk is at least the last one the game showed and at most one award more. Bounded for CI;
// QUIBBET_KILLS=N runs N kills by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/TempDir.h"
#include "platform/app/Headless.h"
#include "quibbet/GameObject.h"
#include "quibbet/Ui.h"
#include "support/RunProgram.h"

namespace fs = std::filesystem;

namespace {

struct TempDir : qbtest::TempDir {
    TempDir() : qbtest::TempDir("quibbet-kill") {}
};

// Both sides of the board, then the flip: ten coins a round.
const char* const kRound =
    "tap GameObject/Board/SideA/circle\ntap GameObject/Board/SideA/cube\ntap GameObject/Board/SideA/oval\n"
    "tap GameObject/Board/SideA/triangle\ntap GameObject/Board/SideA/star\nframes 100\n"
    "tap GameObject/Board/SideB/circle\ntap GameObject/Board/SideB/cube\ntap GameObject/Board/SideB/oval\n"
    "tap GameObject/Board/SideB/triangle\ntap GameObject/Board/SideB/star\nframes 100\n";

// The child: plays until killed, writing each balance its coin label shows, one per line.
[[noreturn]] void playAndReport(const fs::path& data, int out) {
    try {
        qb::Engine e(qb::EngineOptions{QUIBBET_CONTENT_DIR, data.string()});
        if (!e.openScene("ShapeBoard").empty()) _exit(3);
        qb::GameObject* label = e.findPath("Canvas/UIGroup/CoinPanel/CoinLabel");
        if (!label) _exit(4);
        const qb::Text* text = label->getComponent<qb::Text>();
        std::string shown;
        qb::ScriptRunner run(e);
        run.afterFrame = [&] {
            if (text->text.get() == shown) return;
            shown = text->text.get();
            const std::string line = shown + "\n";
            if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(5);
        };
        for (;;) {
            std::string err;
            if (!run.runText(kRound, "round", err)) _exit(6);
        }
    } catch (...) {
        _exit(7);
    }
}

struct Disk {
    std::string integrity;
    long long balance = -1;
};

Disk inspect(const fs::path& file) {
    Disk d;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, "unix") != SQLITE_OK) {
        d.integrity = std::string("cannot open: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return d;
    }
    auto one = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string v;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            v = t ? reinterpret_cast<const char*>(t) : "";
        } else {
            v = std::string("error: ") + sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        return v;
    };
    d.integrity = one("PRAGMA integrity_check");
    const std::string b = one("SELECT ival FROM settings WHERE key = 'counter'");
    d.balance = b.empty() || b.rfind("error", 0) == 0 ? -1 : std::atoll(b.c_str());
    sqlite3_close(db);
    return d;
}

// Reads what the child wrote so far (until EOF when `drain`), keeping the last whole line.
void readBalances(int fd, std::string& pending, long long& last, bool drain) {
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (!drain && poll(&p, 1, 0) <= 0) return;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) return;
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            last = std::atoll(pending.substr(0, nl).c_str());
            pending.erase(0, nl + 1);
        }
    }
}

TEST(SettingsKill, EveryKillKeepsEveryCoinShown) {
    const char* env = std::getenv("QUIBBET_KILLS");
    const int kills = env ? std::atoi(env) : 250;
    const unsigned seed = static_cast<unsigned>(std::random_device{}());
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> afterMs(0, 40);
    TempDir dir;
    const fs::path file = dir.path() / "settings.db";
    long long lastShown = 0;
    int survived = 0;
    for (int k = 0; k < kills; ++k) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            close(fds[0]);
            playAndReport(dir.path(), fds[1]);
        }
        close(fds[1]);
        // Wait for the first balance shown (the game is up), then kill it at a random moment.
        std::string pending;
        long long shown = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown < 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd p{fds[0], POLLIN, 100};
            if (poll(&p, 1, 100) > 0) readBalances(fds[0], pending, shown, false);
            int status = 0;
            if (shown < 0 && waitpid(child, &status, WNOHANG) == child) {
                close(fds[0]);
                FAIL() << "kill " << k << ": the game ended by itself, status " << status << " (seed " << seed << ")";
            }
        }
        ASSERT_GE(shown, 0) << "kill " << k << ": no balance shown";
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs(rng)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "kill " << k << ": status " << status;
        readBalances(fds[0], pending, shown, true);
        close(fds[0]);
        EXPECT_GE(shown, lastShown) << "kill " << k << ": the game showed fewer coins than before";
        lastShown = shown;

        const Disk d = inspect(file);
        ASSERT_EQ(d.integrity, "ok") << "kill " << k << " (seed " << seed << ")";
        ASSERT_GE(d.balance, shown) << "kill " << k << ": a coin shown was lost (seed " << seed << ")";
        ASSERT_LE(d.balance, shown + 1) << "kill " << k << ": more on disk than one award past the label";
        lastShown = d.balance;  // the next run starts from what is on disk
        ++survived;
    }
    std::printf("kill loop: %d kills survived, %lld coins on disk at the end (seed %u)\n", survived, lastShown, seed);
}

// A second game on the same folder is refused in one line while the first plays on; the first
// keeps every coin it awards.
TEST(SettingsKill, ASecondGameOnTheFolderIsRefusedAndNoCoinIsLost) {
    TempDir dir;
    const fs::path script = dir.path() / "play.txt";
    {
        std::FILE* f = std::fopen(script.c_str(), "w");
        ASSERT_TRUE(f);
        std::string text = "frames 1\n";
        for (int i = 0; i < 400; ++i) text += kRound;
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    const fs::path data = dir.path() / "data";
    const std::string first = std::string(QUIBBET_BINARY) + " --headless --scene ShapeBoard --script " +
                              script.string() + " --data-dir " + data.string() + " >/dev/null 2>&1";
    FILE* running = popen(first.c_str(), "r");
    ASSERT_TRUE(running);
    // The first holds the lock once it has made its file.
    for (int i = 0; i < 200 && !fs::exists(data / "settings.db"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto second = qbtest::runQuibbet("--headless --scene ShapeBoard --script " + script.string() +
                                           " --data-dir " + data.string());
    const int firstStatus = pclose(running);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0) << firstStatus;
    EXPECT_EQ(second.code, 1) << second.output;
    EXPECT_EQ(second.output, "quibbet: settings: the game is already running with the data folder " +
                                 data.string() + " (process " + second.output.substr(second.output.find("process ") + 8,
                                                                                    second.output.find(')') -
                                                                                        second.output.find("process ") - 8) +
                                 "); close it first or give another --data-dir\n");
    EXPECT_EQ(inspect(data / "settings.db").balance, 4000);
}

}  // namespace
