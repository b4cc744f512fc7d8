// Start-up time (process start until the main window is mapped on the X display) of the
// program against a bare window with the same controls (bare_window.cpp), in alternating runs;
// then the idle CPU of a running program with both timers. Needs an X display (Xvfb serves):
//   xvfb-run -a build/bench/startup_bench build/kd4410 build/bench/bare_window [runs] [idle seconds]
// (40 runs of each and 20 idle seconds unless given; 0 idle seconds leaves the idle CPU out)
// The figure is the start-up ratio, program over bare window: the median of the ratios of the
// alternating pairs (each pair ran under the same load), with the pairs' quartiles as its
// spread, against the aim of 1.15. Both programs run in a user of their own (temporary home,
// configuration and runtime folders), so that neither the user's settings nor a running copy
// of the program (its single-instance lock) changes what is measured.
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The aim: the program starts within this many times the bare window's start-up.
constexpr double Aim = 1.15;

// A temporary user (home, configuration, state, runtime folders) for the programs started,
// removed afterwards.
class TemporaryUser {
public:
    TemporaryUser() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kd4410-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        folder_ = pattern;
        const std::pair<const char*, const char*> folders[] = {
            {"HOME", "home"},         {"XDG_CONFIG_HOME", "config"}, {"XDG_STATE_HOME", "state"},
            {"XDG_DATA_HOME", "data"}, {"XDG_CACHE_HOME", "cache"},  {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& [variable, name] : folders) {
            const std::filesystem::path path = folder_ / name;
            std::filesystem::create_directories(path);
            std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            setenv(variable, path.c_str(), 1);
        }
    }
    ~TemporaryUser() {
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    TemporaryUser(const TemporaryUser&) = delete;
    TemporaryUser& operator=(const TemporaryUser&) = delete;
    bool made() const { return !folder_.empty(); }

private:
    std::filesystem::path folder_;
};

pid_t Launch(const char* program) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

// Waits for the next top-level window to be mapped; false after a 10 s bound.
bool WaitForMap(Display* display) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify) return true;
        }
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 100);
    }
    return false;
}

void Stop(pid_t pid) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The processor time (ms) all threads of a running process have used so far (schedstat, in ns).
double ProcessorMs(pid_t pid) {
    double ns = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onCpu = 0;
        if (schedstat >> onCpu) ns += onCpu;
    }
    return ns / 1e6;
}

// One start: the wall time until the window was mapped, and the processor time used by then.
struct Start {
    double wallMs = -1;  // -1: never mapped
    double processorMs = 0;
};

Start StartUp(Display* display, const char* program) {
    XSync(display, True);  // drop events of earlier runs
    const auto start = Clock::now();
    const pid_t pid = Launch(program);
    const bool mapped = WaitForMap(display);
    Start s;
    if (mapped) s.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.processorMs = ProcessorMs(pid);
    Stop(pid);
    return s;
}


// The value at fraction q (0..1) of the sorted values, interpolated between neighbours.
double Quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (at - static_cast<double>(below)) * (values[above] - values[below]);
}

double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE_WINDOW [RUNS] [IDLE_SECONDS]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(argc > 3 ? std::atoi(argv[3]) : 40, 1);
    const int idleSeconds = argc > 4 ? std::atoi(argv[4]) : 20;
    TemporaryUser user;
    if (!user.made()) {
        std::fprintf(stderr, "no temporary folder for the programs' user\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    std::vector<Start> program, bare;
    StartUp(display, argv[1]);  // warm the caches for both
    StartUp(display, argv[2]);
    for (int i = 0; i < runs; ++i) {
        program.push_back(StartUp(display, argv[1]));
        bare.push_back(StartUp(display, argv[2]));
    }
    auto unmapped = [](const Start& s) { return s.wallMs < 0; };
    if (std::any_of(program.begin(), program.end(), unmapped) || std::any_of(bare.begin(), bare.end(), unmapped)) {
        std::fprintf(stderr, "a window was never mapped\n");
        return 1;
    }
    std::vector<double> wall[2], processor[2], wallRatios, processorRatios;
    for (size_t i = 0; i < program.size(); ++i) {
        wall[0].push_back(program[i].wallMs);
        wall[1].push_back(bare[i].wallMs);
        processor[0].push_back(program[i].processorMs);
        processor[1].push_back(bare[i].processorMs);
        wallRatios.push_back(program[i].wallMs / bare[i].wallMs);
        processorRatios.push_back(program[i].processorMs / bare[i].processorMs);
    }
    std::printf("start-up median of %d runs: program %.1f ms, bare window %.1f ms (processor time %.1f ms, %.1f ms)\n",
                runs, Median(wall[0]), Median(wall[1]), Median(processor[0]), Median(processor[1]));
    std::printf("processor time ratio (program / bare window): %.3f, pairs' quartiles %.3f .. %.3f\n",
                Median(processorRatios), Quantile(processorRatios, 0.25), Quantile(processorRatios, 0.75));
    const double ratio = Median(wallRatios);
    std::printf("start-up ratio (program / bare window): %.3f, pairs' quartiles %.3f .. %.3f, aim %.2f: %s\n",
                ratio, Quantile(wallRatios, 0.25), Quantile(wallRatios, 0.75), Aim, ratio <= Aim ? "met" : "missed");

    if (idleSeconds > 0) {
        XSync(display, True);
        const pid_t pid = Launch(argv[1]);
        WaitForMap(display);
        sleep(2);  // past the one-shot start-up step
        const double before = ProcessorMs(pid);
        sleep(static_cast<unsigned>(idleSeconds));
        const double usedMs = ProcessorMs(pid) - before;
        Stop(pid);
        std::printf("idle CPU over %d s: %.3f %% of one core\n", idleSeconds, usedMs / 10.0 / idleSeconds);
    }
    XCloseDisplay(display);
    return 0;
}
