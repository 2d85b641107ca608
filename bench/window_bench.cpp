// The real window, measured from outside: the CPU share of the game left alone on the shape
// board for 10 s (goal: 1% of a core or less), and the time from start to the first drawn frame
// next to a bare SDL window with a GLES 3.0 context that clears one frame (goal: within 1.5x).
// Both run the programs as child processes, so they need a display:
//
//     xvfb-run -a -s "-screen 0 720x1280x24" build/window_bench
//
// The game binary is the `quibbet` next to this one. Run with --bare-window, this program is
// the bare window itself.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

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

namespace {

namespace fs = std::filesystem;

std::string self() { return fs::read_symlink("/proc/self/exe").string(); }
std::string game() { return (fs::path(self()).parent_path() / "quibbet").string(); }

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
        dup2(fds[1], 1);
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

// Waits for the child and returns everything it printed.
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

bool haveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
    state.SkipWithError("needs a display: run under xvfb-run -a -s \"-screen 0 720x1280x24\"");
    return false;
}

const char* const kIdleScenes[] = {"ShapeBoard", "QuibbetMainMenu"};

void BM_WindowIdleCpuShare(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::string scene = kIdleScenes[state.range(0)];
    state.SetLabel(scene);
    const std::string data = (fs::temp_directory_path() / "quibbet-window-bench").string();
    for (auto _ : state) {
        Child c = spawn({game(), "--scene", scene, "--data-dir", data, "--ads", "none", "--quit-after-seconds", "14"});
        if (c.pid < 0) return state.SkipWithError("cannot start quibbet");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // started and drawn
        const double cpu0 = cpuSeconds(c.pid);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu1 = cpuSeconds(c.pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int status = 0;
        const std::string text = finish(c, status);
        if (cpu0 < 0 || cpu1 < 0 || status != 0) return state.SkipWithError(("the window run failed: " + text).c_str());
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_a_core"] = (cpu1 - cpu0) / wall * 100.0;
        state.counters["cpu_ms"] = (cpu1 - cpu0) * 1000.0;
    }
}
BENCHMARK(BM_WindowIdleCpuShare)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_WindowFirstFrameNextToBareWindow(benchmark::State& state) {
    if (!haveDisplay(state)) return;
    const std::string data = (fs::temp_directory_path() / "quibbet-window-bench").string();
    double bare = 0, full = 0;
    int n = 0;
    for (auto _ : state) {
        int status = 0;
        Child b = spawn({self(), "--bare-window"});
        const double bareMs = firstFrameMs(finish(b, status));
        Child g = spawn({game(), "--scene", "ShapeBoard", "--data-dir", data, "--quit-after-frames", "1"});
        const double fullMs = firstFrameMs(finish(g, status));
        if (bareMs <= 0 || fullMs <= 0) return state.SkipWithError("a window run printed no first-frame time");
        bare += bareMs;
        full += fullMs;
        ++n;
    }
    state.counters["bare_ms"] = bare / n;
    state.counters["game_ms"] = full / n;
    state.counters["ratio"] = full / bare;
}
BENCHMARK(BM_WindowFirstFrameNextToBareWindow)->Iterations(5)->Unit(benchmark::kMillisecond);

// The bare window: the same window and context the game asks for, one cleared frame.
int bareWindow() {
    const auto start = std::chrono::steady_clock::now();
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 1280,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_GLContext gl = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!gl) return 1;
    SDL_GL_SetSwapInterval(1);
    glClearColor(0.8f, 0.85f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("bare window: first frame %.0f ms after start\n", ms);
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return bareWindow();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
