// The game as a whole program beside its floors, run in turn in the same benchmark: start
// to first frame, headless and in a window, against the same program asked only its version
// (the same libraries loaded and started) and a plain window program on the same libraries,
// and the share of a core a menu left alone takes where vsync is not honoured.
// Windows use SDL's off-screen driver, which honours no vsync.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

#if defined(GHOST_EXE) && defined(GHOST_SDL_FLOOR_EXE)

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Pairs of runs each figure takes the median of. [Units: runs]
constexpr int RUNS = 7;

struct Run {
    double wall = 0.0;
    double cpu = 0.0; ///< user and system seconds of the process
    std::string out;
    bool ok = false;
};

/// Runs argv with the off-screen window drivers, its standard output kept.
Run run(const std::vector<std::string>& argv) {
    Run r;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return r;
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        dup2(pipeFds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(pipeFds[0]);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return r;
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        r.out.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
    r.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/// The number after key in text (as "key: 1.23"), if there is one.
std::optional<double> figure(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    double value = 0.0;
    if (std::sscanf(text.c_str() + at + key.size(), "%lf", &value) != 1) return std::nullopt;
    return value;
}

struct DataDir {
    fs::path path = fs::temp_directory_path() / ("ghost-bench-launch-" + std::to_string(getpid()));
    DataDir() { fs::create_directories(path); }
    ~DataDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A launch on a data folder an earlier run made, as every launch after the first is.
void startToFirstFrame(benchmark::State& state, std::vector<std::string> game,
                       std::vector<std::string> floor) {
    DataDir data;
    game.insert(game.end(), {"--data-dir", data.path.string()});
    std::vector<double> a, b;
    for (auto _ : state) {
        run(game); // the data folder made, the files in the page cache
        run(floor);
        for (int i = 0; i < RUNS; ++i) {
            const Run g = run(game), f = run(floor);
            if (!g.ok || !f.ok) {
                state.SkipWithError("a launch failed");
                return;
            }
            a.push_back(g.wall);
            b.push_back(f.wall);
        }
    }
    const double ga = median(a), fb = median(b);
    state.counters["ghost_ms"] = ga * 1e3;
    state.counters["floor_ms"] = fb * 1e3;
    state.counters["ratio_to_floor"] = fb > 0.0 ? ga / fb : 0.0;
}

void BM_StartToFirstFrameHeadless(benchmark::State& state) {
    startToFirstFrame(state, {GHOST_EXE, "--headless", "--frames", "1"}, {GHOST_EXE, "--version"});
}
BENCHMARK(BM_StartToFirstFrameHeadless)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StartToFirstFrameWindowed(benchmark::State& state) {
    startToFirstFrame(state, {GHOST_EXE, "--window", "1280x720", "--frames", "1"},
                      {GHOST_SDL_FLOOR_EXE, "--size", "1280x720", "--frames", "1"});
}
BENCHMARK(BM_StartToFirstFrameWindowed)->Iterations(1)->Unit(benchmark::kMillisecond);

// The menu in a window whose present never waits. Its first seconds are drawn every frame at
// 60 Hz; left alone past the idle time (PicturePacing::IDLE_AFTER, 4 s, about 260 frames with
// the fade in) its frames run at 10 Hz and it shows 2 pictures a second. Each figure is the difference of a
// longer and a shorter run, so start and end are left out: the share of one core and the frames and pictures
// a second (from --frame-stats) of the menu left alone, and the pictures a second of its first seconds.
void BM_IdleMenuCpu(benchmark::State& state) {
    DataDir data;
    auto argv = [&](int frames) {
        return std::vector<std::string>{
            GHOST_EXE, "--data-dir", data.path.string(),     "--window",     "1280x720", "--scene",
            "Menu",    "--frames",   std::to_string(frames), "--frame-stats"};
    };
    struct Span {
        int from, to; ///< frames of the shorter and the longer run
    };
    const Span active{30, 180}, idle{320, 380};
    std::vector<double> shares, rates, idlePictures, activePictures;
    auto measure = [&](Span span, double& share, double& frameRate, double& pictureRate) {
        const Run shortRun = run(argv(span.from));
        const Run longRun = run(argv(span.to));
        const double wall = longRun.wall - shortRun.wall;
        const auto shortFrames = figure(shortRun.out, "frames: "),
                   longFrames = figure(longRun.out, "frames: ");
        const auto shortPictures = figure(shortRun.out, "pictures: ");
        const auto longPictures = figure(longRun.out, "pictures: ");
        if (!shortRun.ok || !longRun.ok || !shortFrames || !longFrames || !shortPictures || !longPictures ||
            wall <= 0.0)
            return false;
        share = (longRun.cpu - shortRun.cpu) / wall;
        frameRate = (*longFrames - *shortFrames) / wall;
        pictureRate = (*longPictures - *shortPictures) / wall;
        return true;
    };
    for (auto _ : state) {
        for (int i = 0; i < 3; ++i) {
            double share = 0.0, frameRate = 0.0, pictureRate = 0.0, unused = 0.0, activeRate = 0.0;
            if (!measure(idle, share, frameRate, pictureRate) ||
                !measure(active, unused, unused, activeRate)) {
                state.SkipWithError("the menu did not run its frames");
                return;
            }
            shares.push_back(share);
            rates.push_back(frameRate);
            idlePictures.push_back(pictureRate);
            activePictures.push_back(activeRate);
        }
    }
    state.counters["core_share"] = median(shares);
    state.counters["frames_per_s"] = median(rates);
    state.counters["pictures_per_s"] = median(idlePictures);
    state.counters["active_pictures_per_s"] = median(activePictures);
}
BENCHMARK(BM_IdleMenuCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

} // namespace
