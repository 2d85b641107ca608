// The real window: the CPU share of the game left alone on every scene of the build list, one
// window at a time for 30 s each (QUIBBET_IDLE_SECONDS sets another span; goal: under 0.3% of
// a core, still stepping every game frame); the time from start to the scene's own first frame
// and to the first drawn frame (the loading panel) next to a bare SDL GLES window
// (`bare_window`, which links SDL and GLES only) that clears one frame (goals: the scene within
// 1.2x, the panel under 300 ms), both measured from outside on child processes; and, measured
// inside, the wall time of a dimple's 12-frame sink and the dimples a fast slide presses. All
// need a display:
//
//     xvfb-run -a -s "-screen 0 720x1280x24" build/window_bench
//
// The game binary is the `quibbet` next to this one, the bare window the `bare_window` there.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/app/Headless.h"
#include "platform/app/Program.h"
#include "quibbet/Physics.h"
#include "quibbet/Components.h"
#include "platform/render/Offscreen.h"
#include "quibbet/GameObject.h"

// Last: its macros (None, Status, ...) would clash with names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }
std::string game() { return (fs::path(self()).parent_path() / "quibbet").string(); }
std::string bareWindow() { return (fs::path(self()).parent_path() / "bare_window").string(); }

// User plus system CPU seconds of a running process.
double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(s.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field) f.push_back(field);
    if (f.size() < 13) return -1;
    // After the name: state is field 3, utime 14 and stime 15 of the whole line.
    return (std::stod(f[11]) + std::stod(f[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Child {
    pid_t pid = -1;
    int out = -1;  // its stdout
};

Child spawn(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Both streams: the game prints its timing line on stderr.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

// Waits for the child and returns everything it printed, on either stream.
std::string finish(Child& c, int& status) {
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(c.out, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(c.out);
    waitpid(c.pid, &status, 0);
    return text;
}

double firstFrameMs(const std::string& text) {
    const auto at = text.find("first frame ");
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + 12);
}
double sceneFrameMs(const std::string& text) {
    const std::string key = "the scene's first frame ";
    const auto at = text.find(key);
    return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
}

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
    state.SkipWithError("needs a display: run under xvfb-run -a -s \"-screen 0 720x1280x24\"");
    return false;
}

std::vector<std::string> buildList() {
    std::ifstream in(std::string(QUIBBET_CONTENT_DIR) + "/build.json");
    std::vector<std::string> out;
    for (const auto& s : nlohmann::json::parse(in, nullptr, false).value("scenes", nlohmann::json::array()))
        out.push_back(s.get<std::string>());
    return out;
}

// From the window's last line: game frames stepped a second, and frames dropped (by the first
// frame's cost, mostly: shaders and meshes).
double stepsPerSecond(const std::string& text) {
    const auto at = text.find("window: ");
    const auto in = text.find(" drawn in ", at);
    if (at == std::string::npos || in == std::string::npos) return -1;
    return std::atof(text.c_str() + at + 8) / std::atof(text.c_str() + in + 10);
}
double framesDropped(const std::string& text) {
    const auto at = text.find(" ms after start; ");
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 17);
}

double idleSeconds() {
    const char* v = std::getenv("QUIBBET_IDLE_SECONDS");
    const double s = v ? std::atof(v) : 30.0;
    return s > 0 ? s : 30.0;
}

// Every scene of the build list left alone, one window at a time (windows side by side share the
// X server and the cores, and each would be charged for the others' wakes), each its own
// process and data folder; measured from 4 s after start, when even a loaded machine has drawn
// the first frame.
void BM_WindowIdleCpuShare(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::vector<std::string> scenes = buildList();
    const fs::path data = fs::temp_directory_path() / "quibbet-window-bench";
    const double span = idleSeconds();
    for (auto _ : state) {
        double worst = 0, measured = 0;
        for (const std::string& scene : scenes) {
            Child kid = spawn({game(), "--scene", scene, "--data-dir", (data / scene).string(), "--ads", "none",
                               "--quit-after-seconds", std::to_string(static_cast<int>(span + 5.5))});
            std::this_thread::sleep_for(std::chrono::seconds(4));
            const double cpu0 = cpuSeconds(kid.pid);
            const auto t0 = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::duration<double>(span));
            const double cpu1 = cpuSeconds(kid.pid);
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            measured += wall;
            int status = 0;
            const std::string text = finish(kid, status);
            if (cpu0 < 0 || cpu1 < 0 || status != 0)
                return state.SkipWithError(("the window run of " + scene + " failed: " + text).c_str());
            const double share = (cpu1 - cpu0) / wall * 100.0;
            worst = std::max(worst, share);
            state.counters[scene + "_cpu_percent"] = share;
            state.counters[scene + "_steps_per_s"] = stepsPerSecond(text);
            state.counters[scene + "_dropped"] = framesDropped(text);
        }
        state.SetIterationTime(measured);
        state.counters["seconds_per_scene"] = span;
        state.counters["worst_cpu_percent"] = worst;
        state.counters["goal_percent"] = 0.3;
        state.counters["worst_ratio_to_goal"] = worst / 0.3;
    }
}
BENCHMARK(BM_WindowIdleCpuShare)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The wall time a child's first frame was on screen, from the launch: the bare window prints it,
// the game's timing line gives the program's start and the scene frame's time from there.
double unixNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }
double bareFromLaunchMs(const std::string& text, double launched) {
    const auto at = text.find("at unix ");
    return at == std::string::npos ? -1.0 : (std::atof(text.c_str() + at + 8) - launched) * 1000.0;
}
double sceneFromLaunchMs(const std::string& text, double launched) {
    const auto line = text.find("timing:");
    const auto scene = text.find(", scene frame ", line);
    const auto origin = text.find("start at unix ", line);
    if (line == std::string::npos || scene == std::string::npos || origin == std::string::npos) return -1.0;
    const double start = std::atof(text.c_str() + origin + 14);
    return (start - launched) * 1000.0 + std::atof(text.c_str() + scene + 14);
}

// The board itself on screen, from the launch of the process (exec and the libraries count),
// next to the bare window's one cleared frame, alternating; the loading panel's time is the
// game's first frame. Goals: the board within 1.2x, the panel under 300 ms.
void BM_WindowFirstFrameNextToBareWindow(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::string data = (fs::temp_directory_path() / "quibbet-window-bench").string();
    setenv("QUIBBET_TIMING", "1", 1);
    double bare = 0, full = 0, scene = 0;
    int n = 0;
    for (auto _ : state) {
        int status = 0;
        double launched = unixNow();
        Child b = spawn({bareWindow()});
        const double bareMs = bareFromLaunchMs(finish(b, status), launched);
        launched = unixNow();
        Child g = spawn({game(), "--scene", "ShapeBoard", "--data-dir", data, "--ads", "none", "--quit-after-frames", "1"});
        const std::string text = finish(g, status);
        const double sceneMs = sceneFromLaunchMs(text, launched);
        const double fullMs = firstFrameMs(text) + (sceneMs - sceneFrameMs(text));  // the same origin
        if (bareMs <= 0 || fullMs <= 0 || sceneMs <= 0) return state.SkipWithError("a window run printed no first-frame time");
        bare += bareMs;
        full += fullMs;
        scene += sceneMs;
        ++n;
    }
    unsetenv("QUIBBET_TIMING");
    state.counters["bare_ms"] = bare / n;
    state.counters["game_ms"] = full / n;     // the loading panel
    state.counters["scene_ms"] = scene / n;  // the board itself, drawn behind the loading panel
    state.counters["ratio"] = scene / bare;
    state.counters["goal"] = 1.2;
    // The loading panel on screen within 300 ms of start, whatever the scene costs.
    state.counters["under_300ms_ratio"] = full / n / 300.0;
    state.counters["under_300ms_goal"] = 1.0;
}
BENCHMARK(BM_WindowFirstFrameNextToBareWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

// The middle of the screen as the X server shows it, read from outside any window.
class ScreenWatch {
public:
    ScreenWatch() : dpy_(XOpenDisplay(nullptr)) {}
    ~ScreenWatch() {
        if (dpy_) XCloseDisplay(dpy_);
    }
    bool ok() const { return dpy_ != nullptr; }
    std::vector<char> middle() {
        const int w = DisplayWidth(dpy_, DefaultScreen(dpy_)), h = DisplayHeight(dpy_, DefaultScreen(dpy_));
        XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), w / 2 - 8, h / 2 - 8, 16, 16, AllPlanes, ZPixmap);
        if (!img) return {};
        std::vector<char> px(img->data, img->data + static_cast<std::size_t>(img->bytes_per_line) * img->height);
        XDestroyImage(img);
        return px;
    }

private:
    Display* dpy_;
};

// Milliseconds from starting `args` until the middle of the screen first shows something drawn
// (changed from what it showed before, and not a black window), or -1.
double firstPixelsMs(ScreenWatch& watch, const std::vector<std::string>& args) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the last window is gone
    const std::vector<char> before = watch.middle();
    const auto t0 = std::chrono::steady_clock::now();
    Child c = spawn(args);
    double ms = -1;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
        const std::vector<char> now = watch.middle();
        const bool black = std::all_of(now.begin(), now.end(), [](char b) { return b == 0; });
        if (!now.empty() && now != before && !black) {
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = 0;
    finish(c, status);
    return ms;
}

// The first frame as the player sees it: from starting the process until its pixels are on the
// screen, polled from outside, for the game on the shape board (its loading panel comes first)
// and for the bare window (which keeps its frame up long enough to be seen). Goal: within 1.2x.
void BM_WindowFirstPixelsSeenFromOutside(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    ScreenWatch watch;
    if (!watch.ok()) return state.SkipWithError("cannot open the X display");
    const std::string data = (fs::temp_directory_path() / "quibbet-window-bench").string();
    double bare = 0, full = 0;
    int n = 0;
    for (auto _ : state) {
        const double b = firstPixelsMs(watch, {bareWindow(), "--hold"});
        const double g = firstPixelsMs(watch, {game(), "--scene", "ShapeBoard", "--data-dir", data, "--ads", "none",
                                               "--quit-after-seconds", "2"});
        if (b <= 0 || g <= 0) return state.SkipWithError("a window never showed on the screen");
        bare += b;
        full += g;
        ++n;
    }
    state.counters["bare_ms"] = bare / n;
    state.counters["game_ms"] = full / n;
    state.counters["ratio"] = full / bare;
    state.counters["goal"] = 1.2;
}
BENCHMARK(BM_WindowFirstPixelsSeenFromOutside)->Iterations(5)->Unit(benchmark::kMillisecond);

// The longest row of dimples the camera sees, left to right, with their screen points.
std::vector<std::pair<glm::vec2, qb::BoxCollider*>> visibleRow(qb::Engine& e) {
    qb::Camera* cam = qb::Camera::main();
    std::map<int, std::vector<std::pair<glm::vec2, qb::BoxCollider*>>> rows;  // by screen y
    for (qb::BoxCollider* c : e.liveColliders()) {
        if (!cam || !c->isActiveAndEnabled() || !c->gameObject().compareTag("hit")) continue;
        const glm::vec3 p = cam->worldToScreenPoint(c->worldCenter(), e.screenSize());
        qb::RaycastHit hit;
        if (p.z <= 0 || !qb::Physics::raycast(cam->screenPointToRay(glm::vec2(p), e.screenSize()), hit) ||
            hit.collider != c)
            continue;  // on the face turned away
        rows[static_cast<int>(std::lround(p.y / 20.0))].push_back({glm::vec2(p), c});
    }
    std::vector<std::pair<glm::vec2, qb::BoxCollider*>> best;
    for (auto& [y, r] : rows)
        if (r.size() > best.size()) best = r;
    std::sort(best.begin(), best.end(), [](auto& a, auto& b) { return a.first.x < b.first.x; });
    return best;
}

void pushMouse(Uint32 type, glm::vec2 at) {
    SDL_Event ev{};
    ev.type = type;
    if (type == SDL_MOUSEMOTION) {
        ev.motion.x = static_cast<int>(at.x);
        ev.motion.y = static_cast<int>(at.y);
    } else {
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.x = static_cast<int>(at.x);
        ev.button.y = static_cast<int>(at.y);
    }
    SDL_PushEvent(&ev);
}

// Down half a dimple before the row, along it at 100 ms per dimple, up half a dimple past it.
void slideAlong(const std::vector<std::pair<glm::vec2, qb::BoxCollider*>>& row) {
    if (row.size() < 2) return;
    const glm::vec2 step = (row.back().first - row.front().first) / static_cast<float>(row.size() - 1);
    const glm::vec2 from = row.front().first - 0.5f * step;
    const double seconds = 0.1 * static_cast<double>(row.size());
    const auto t0 = std::chrono::steady_clock::now();
    pushMouse(SDL_MOUSEBUTTONDOWN, from);
    for (double t = 0; t < seconds; t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()) {
        pushMouse(SDL_MOUSEMOTION, from + step * static_cast<float>(t / 0.1));
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    pushMouse(SDL_MOUSEBUTTONUP, from + step * static_cast<float>(row.size()));
}

// A dimple's 12-frame sink in the real window, from the game frame that sees the press to the
// one that has it fully down, in wall time (goal: under 250 ms; 12 frames are 200 ms of game
// time). The window runs in this process so the benchmark can press a dimple and watch it.
void BM_WindowSinkWallTime(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    state.SetLabel("rainbow board");
    qb::CommandLine cl;
    cl.scene = "Quibbet2";
    cl.dataDir = (fs::temp_directory_path() / "quibbet-window-bench").string();
    cl.ads = "none";
    cl.quitAfterSeconds = 3.0;
    double sinkMs = 0, frames = 0, perDraw = 0, dropped = 0;
    int n = 0;
    for (auto _ : state) {
        qb::SkinnedMeshRenderer* dimple = nullptr;
        glm::vec2 at{0.0f};
        int frame = 0, sinkFrames = 0;
        std::chrono::steady_clock::time_point began, ended;
        qb::WindowHooks hooks;
        hooks.started = [&](qb::Engine& e) {
            for (qb::BoxCollider* c : e.liveColliders()) {
                auto* s = c->gameObject().getComponent<qb::SkinnedMeshRenderer>();
                std::string why;
                qb::ScriptRunner run(e);
                if (s && c->isActiveAndEnabled() && run.screenPointOf(qb::pathOf(c->gameObject()), at, why)) {
                    dimple = s;
                    break;
                }
            }
        };
        auto push = [&](Uint32 type) {
            SDL_Event ev{};
            ev.type = type;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = static_cast<int>(at.x);
            ev.button.y = static_cast<int>(at.y);
            SDL_PushEvent(&ev);
        };
        hooks.stepped = [&](qb::Engine&) {
            ++frame;
            if (!dimple) return;
            if (frame == 60) push(SDL_MOUSEBUTTONDOWN);  // after the first frames' costs
            const float w = dimple->getBlendShapeWeight(0);
            if (w > 0 && sinkFrames == 0) {
                began = std::chrono::steady_clock::now();
                push(SDL_MOUSEBUTTONUP);
            }
            if (w > 0 && ended == std::chrono::steady_clock::time_point{}) ++sinkFrames;
            if (w >= 99.0f && ended == std::chrono::steady_clock::time_point{}) ended = std::chrono::steady_clock::now();
        };
        qb::WindowStats stats;
        hooks.stats = &stats;
        bool noDisplay = false;
        if (qb::runWindow(cl, noDisplay, hooks) != 0 || !dimple || ended == std::chrono::steady_clock::time_point{})
            return state.SkipWithError("the window run failed or no dimple sank");
        sinkMs += std::chrono::duration<double, std::milli>(ended - began).count();
        frames += sinkFrames;
        perDraw += static_cast<double>(stats.stepped) / std::max<std::uint64_t>(stats.drawn, 1);
        dropped += static_cast<double>(stats.dropped);
        ++n;
    }
    state.counters["sink_ms"] = sinkMs / n;
    state.counters["sink_frames"] = frames / n;
    state.counters["game_frames_per_drawn"] = perDraw / n;
    state.counters["frames_dropped"] = dropped / n;
    state.counters["goal_ms"] = 250;
    state.counters["ratio_to_goal"] = sinkMs / n / 250.0;
}
BENCHMARK(BM_WindowSinkWallTime)->Iterations(3)->Unit(benchmark::kSecond);

// A fast slide in the real window: the mouse held down and moved along a row of the squares
// board at 100 ms per dimple (a motion event every 4 ms, as a mouse sends them), from before
// the first dimple to past the last. Every dimple of the row must be pressed (goal: all 5).
void BM_WindowFastSlide(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    state.SetLabel("squares board, 100 ms per dimple");
    qb::CommandLine cl;
    cl.scene = "Quibbet3";
    cl.dataDir = (fs::temp_directory_path() / "quibbet-window-bench-slide").string();
    cl.ads = "none";
    cl.quitAfterSeconds = 3.0;
    double pressed = 0, rowSize = 0;
    int n = 0;
    for (auto _ : state) {
        fs::remove_all(cl.dataDir);
        std::vector<std::pair<glm::vec2, qb::BoxCollider*>> row;
        std::atomic<bool> go{false};
        std::thread slide;
        int frame = 0, most = 0;
        qb::WindowHooks hooks;
        hooks.started = [&](qb::Engine& e) {
            row = visibleRow(e);
            slide = std::thread([&] {
                while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                slideAlong(row);
            });
        };
        hooks.stepped = [&](qb::Engine&) {
            if (++frame == 60) go = true;
            int down = 0;
            for (auto& [at, c] : row) down += c->enabled() ? 0 : 1;
            most = std::max(most, down);
        };
        hooks.finished = [&](qb::Engine&) {  // before SDL's queue goes
            go = true;
            if (slide.joinable()) slide.join();
        };
        bool noDisplay = false;
        const int rc = qb::runWindow(cl, noDisplay, hooks);
        if (rc != 0 || row.size() < 3) return state.SkipWithError("the window run failed or found no row of dimples");
        pressed += most;
        rowSize += static_cast<double>(row.size());
        ++n;
    }
    state.counters["dimples_in_row"] = rowSize / n;
    state.counters["pressed"] = pressed / n;
    state.counters["missed"] = (rowSize - pressed) / n;
}
BENCHMARK(BM_WindowFastSlide)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
