// `ghost config-service` beside nginx serving the same file for the same POST, both on
// loopback, driven by the same load: kept-alive clients, or a new connection per request.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Application.h"
#include "testing/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The leading slash lets the same text serve as the request target and, appended to "nginx/root",
// as the path of the file nginx serves.
const std::string PATH = "/appserver/index.php/GetADConfig";
// The package_name and channel values equal the two folder names under which Servers writes the
// ghost copy of the file, so change them together.
const std::string FORM = "did=bench-device&package_name=com.moltrix.ghost&channel=default&os=Android";

/// Seconds each server is driven per measurement; GHOST_BENCH_HTTP_SECONDS overrides.
double loadSeconds() {
    const char* text = std::getenv("GHOST_BENCH_HTTP_SECONDS");
    // atof gives 0 for text that is no number, so an unset, unreadable, zero or negative value
    // ends in the default of 1.5.
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0 ? seconds : 1.5;
}

// Binding to port 0 makes the kernel pick an unused port, which getsockname then reads back. The
// socket is closed before returning so that the server started next can bind that number itself.
int freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// The caller owns the returned descriptor and must close it; -1 means the connection failed and
// nothing is left open.
int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Without TCP_NODELAY the kernel may hold a small segment back until earlier data is
    // acknowledged, which would add its delay to the latencies.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// HTTP/1.1 connections persist by default, so only the one-request case needs a Connection header.
// Content-Length counts the bytes of FORM, 74 for the present text, and follows any change to it.
std::string request(int port, bool keepAlive) {
    return "POST " + PATH + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nAccept: */*\r\n" +
           (keepAlive ? "" : "Connection: close\r\n") +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(FORM.size()) + "\r\n\r\n" + FORM;
}

/// One answer read whole from fd into buffer (which may hold the start of the next); the
/// body when the status was 200, no value on any failure. closed: the server ends the
/// connection after it.
std::optional<std::string> readAnswer(int fd, std::string& buffer, bool& closed) {
    char chunk[16384];
    size_t headEnd = std::string::npos;
    // The buffer is searched before anything is received, since the previous call may have left a
    // whole head there. Searching it all again after each recv also finds a blank line split
    // between two chunks.
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Zero means the server closed the connection and a negative count an error; both leave
        // the answer incomplete.
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    std::string head = buffer.substr(0, headEnd);
    // Header names are case-insensitive, so the head is lowered once and the searches below use
    // lower-case text, even for the status line.
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    // The leading line break ties the match to the start of a header line, so a longer name ending
    // in the same words does not match.
    const size_t at = head.find("\r\ncontent-length:");
    // rfind with position 0 tests only the start of the head. An answer without Content-Length,
    // such as a chunked one, counts as a failure.
    if (head.rfind("http/1.1 200 ", 0) != 0 || at == std::string::npos) return std::nullopt;
    // 17 is the length of the searched text: 2 for the line break and 15 for "content-length:".
    // stoul skips the space after it and stops at the end of the line.
    const size_t length = std::stoul(head.substr(at + 17));
    // The server's answer decides here, replacing whatever value the caller passed in.
    closed = head.find("\r\nconnection: close") != std::string::npos;
    // The 4 is the blank line's "\r\n\r\n". With headEnd at 150 and a length of 1000, reading goes
    // on until the buffer holds 1154 bytes.
    while (buffer.size() < headEnd + 4 + length) {
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return std::nullopt;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    std::string body = buffer.substr(headEnd + 4, length);
    // Bytes beyond this answer stay in the buffer for the next call on the same connection.
    buffer.erase(0, headEnd + 4 + length);
    return body;
}

// Rate and median come only from answers whose body matched; errors counts failed connections as
// well as failed or differing answers.
struct LoadResult {
    double requestsPerSecond = 0;
    double medianMicroseconds = 0;
    long errors = 0;
};

/// clients threads, each one connection at a time, one request in flight, for seconds.
LoadResult drive(int port, int clients, bool keepAlive, const std::string& expected, double seconds) {
    const std::string bytes = request(port, keepAlive);
    std::atomic<bool> stop{false};
    // Each thread writes only its own slot of latencies and errors, so no lock is needed. Both
    // vectors get their full size before the threads start and must not be resized while they run.
    std::vector<std::vector<float>> latencies(static_cast<size_t>(clients));
    std::vector<long> errors(static_cast<size_t>(clients), 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            auto& mine = latencies[static_cast<size_t>(i)];
            // Room for 1,048,576 samples is taken up front, so the vector does not reallocate
            // between requests until that many are stored.
            mine.reserve(1 << 20);
            int fd = -1;
            std::string buffer;
            // Relaxed order is enough because the flag guards no other data; the joins below make
            // the samples visible to the main thread.
            while (!stop.load(std::memory_order_relaxed)) {
                if (fd < 0) {
                    fd = connectTo(port);
                    // Leftover bytes of the old connection would otherwise be read as the start of
                    // the first answer on the new one.
                    buffer.clear();
                    if (fd < 0) {
                        ++errors[static_cast<size_t>(i)];
                        continue;
                    }
                }
                // The connection is already open here, so the latency leaves out connecting, while
                // requests per second includes that time.
                const auto start = Clock::now();
                bool closed = !keepAlive;
                // MSG_NOSIGNAL turns a write to a closed connection into an error return; a
                // SIGPIPE would by default end the whole benchmark. A partial send counts as
                // failed.
                const bool sent =
                    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
                const auto body = sent ? readAnswer(fd, buffer, closed) : std::nullopt;
                if (body && *body == expected)
                    mine.push_back(std::chrono::duration<float, std::micro>(Clock::now() - start).count());
                else
                    ++errors[static_cast<size_t>(i)];
                // After a failed read the position in the stream is unknown, so the connection is
                // dropped and the next round opens a new one.
                if (closed || !body) {
                    close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0) close(fd);
        });
    }
    const auto began = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& t : threads)
        t.join();
    // Time is taken after the joins, because requests still in flight at the stop are counted too
    // and must have their time in the divisor.
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    std::vector<float> all;
    LoadResult result;
    for (size_t i = 0; i < latencies.size(); ++i) {
        all.insert(all.end(), latencies[i].begin(), latencies[i].end());
        result.errors += errors[i];
    }
    result.requestsPerSecond = static_cast<double>(all.size()) / elapsed;
    if (!all.empty()) {
        // nth_element puts just the middle value in place, which is cheaper than a full sort. With
        // an even count it is the upper middle: index 2 of 4 samples.
        std::nth_element(all.begin(), all.begin() + static_cast<long>(all.size() / 2), all.end());
        result.medianMicroseconds = all[all.size() / 2];
    }
    return result;
}

/// A child process that ends with the benchmark, even when the benchmark is killed.
class Child {
public:
    // Forks, then runs args[0] with both output streams sent to the file. If fork fails, m_pid is
    // -1 and the destructor does nothing.
    Child(std::vector<std::string> args, const fs::path& output) {
        const pid_t parent = getpid();
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have died between fork and prctl, in which case no death signal would
            // come; a changed parent id shows it.
            if (getppid() != parent) _exit(127);
            const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            // execv needs a null pointer at the end of the array.
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and static destructors
            // copied from the benchmark process.
            _exit(127);
        }
    }
    // Asks the process to end, then waits for it, so that it is gone and reaped before the
    // destructor returns.
    ~Child() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    // Two copies would signal and wait for the same process id.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

private:
    pid_t m_pid = -1;
};

// Retries for up to 10 seconds with a fresh connection each time, as the servers need a moment
// before they listen. Only a body equal to expected counts as ready.
bool answers(int port, const std::string& expected) {
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            const std::string bytes = request(port, false);
            std::string buffer;
            bool closed = true;
            const bool sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0;
            const auto body = sent ? readAnswer(fd, buffer, closed) : std::nullopt;
            close(fd);
            if (body && *body == expected) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::string findNginx() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (access(candidate, X_OK) == 0) return candidate;
    return {};
}

/// Both servers, started once for every row and stopped when the benchmark ends. They use
/// the same number of worker threads (processes, for nginx).
struct Servers {
    // Failures are recorded in error instead of thrown, and sideBySide checks it before each
    // measurement. The files and nginx's configuration must be written before the processes that
    // read them start.
    Servers() {
        expected = ghost::readTextFile(fs::path(GHOST_BUILD_ASSETS_DIR) / "adcfg.json").value_or("");
        const std::string nginx = findNginx();
        if (nginx.empty()) {
            error = "nginx not found: install Debian's nginx-light (scripts/install-deps test)";
            return;
        }
        const fs::path dir = folder.path();
        // nginx's workers may run as another user: they must be able to read the files.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
        folder.write("ghost/com.moltrix.ghost/default/adcfg.json", expected);
        folder.write("nginx/root" + PATH, expected);
        for (const char* tmp : {"body", "proxy", "fastcgi", "uwsgi", "scgi"})
            fs::create_directories(dir / "nginx" / "tmp" / tmp);
        // hardware_concurrency may return 0, which becomes 1; a machine with 64 threads gets 16.
        const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 16);
        nginxPort = freePort();
        const std::string n = (dir / "nginx").string();
        // A POST on a static file is a 405; error_page turns it into a GET of the same file.
        std::ofstream(dir / "nginx" / "nginx.conf")
            << "worker_processes " << workers << ";\ndaemon off;\npid " << n << "/nginx.pid;\nerror_log " << n
            << "/error.log warn;\nevents { worker_connections 4096; }\nhttp {\n    access_log " << n
            << "/access.log;\n    client_body_temp_path " << n << "/tmp/body;\n    proxy_temp_path " << n
            << "/tmp/proxy;\n    fastcgi_temp_path " << n << "/tmp/fastcgi;\n    uwsgi_temp_path " << n
            << "/tmp/uwsgi;\n    scgi_temp_path " << n
            << "/tmp/scgi;\n    default_type application/json;\n    server {\n        listen 127.0.0.1:"
            << nginxPort << ";\n        root " << n
            << "/root;\n        location / { error_page 405 =200 $uri; }\n    }\n}\n";
        // The temporary ofstream above closes at the end of its statement, so the configuration is
        // complete by now. "daemon off" keeps nginx in the forked process, so Child's signal and
        // wait reach its master.
        nginxProcess = std::make_unique<Child>(
            std::vector<std::string>{nginx, "-p", n, "-c", n + "/nginx.conf"}, dir / "nginx" / "out.txt");
        ghostPort = freePort();
        ghostProcess = std::make_unique<Child>(
            std::vector<std::string>{GHOST_EXE, "--data-dir", (dir / "data").string(), "config-service",
                                     "--root", (dir / "ghost").string(), "--port", std::to_string(ghostPort),
                                     "--threads", std::to_string(workers)},
            dir / "ghost-out.txt");
        if (!answers(nginxPort, expected))
            error = "nginx did not serve the file; see its error.log";
        else if (!answers(ghostPort, expected))
            error = "ghost config-service did not serve the file";
    }

    ghost::testing::TempDir folder;
    std::string expected;
    std::string error;
    int nginxPort = 0;
    int ghostPort = 0;
    // The processes go before their folder.
    std::unique_ptr<Child> nginxProcess;
    std::unique_ptr<Child> ghostProcess;
};

// The static is built at the first call, so a run whose filter leaves these rows out starts no
// server.
Servers& servers() {
    static Servers s;
    return s;
}

// The two servers are loaded one after the other, so neither measurement shares the processor with
// the other's load.
void sideBySide(benchmark::State& state, int clients, bool keepAlive) {
    Servers& s = servers();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const double seconds = loadSeconds();
    LoadResult ghostLoad;
    LoadResult nginxLoad;
    for (auto _ : state) {
        ghostLoad = drive(s.ghostPort, clients, keepAlive, s.expected, seconds);
        nginxLoad = drive(s.nginxPort, clients, keepAlive, s.expected, seconds);
    }
    // A single failed answer discards the whole row, since failures would distort the comparison.
    if (ghostLoad.errors + nginxLoad.errors > 0) {
        const std::string why = "failed answers: ghost " + std::to_string(ghostLoad.errors) + ", nginx " +
                                std::to_string(nginxLoad.errors);
        state.SkipWithError(why.c_str());
        return;
    }
    state.counters["ghost_requests_per_s"] = ghostLoad.requestsPerSecond;
    state.counters["nginx_requests_per_s"] = nginxLoad.requestsPerSecond;
    // The lower bound of 1.0 prevents division by zero. 30,000 requests per second against 40,000
    // gives 0.75.
    state.counters["ratio_to_nginx"] =
        ghostLoad.requestsPerSecond / std::max(1.0, nginxLoad.requestsPerSecond);
    state.counters["ghost_median_ms"] = ghostLoad.medianMicroseconds / 1000.0;
    state.counters["nginx_median_ms"] = nginxLoad.medianMicroseconds / 1000.0;
}

void BM_ConfigServiceOneClient(benchmark::State& state) {
    sideBySide(state, 1, true);
}
void BM_ConfigService32Clients(benchmark::State& state) {
    sideBySide(state, 32, true);
}
void BM_ConfigServiceNewConnections(benchmark::State& state) {
    sideBySide(state, 1, false);
}

// One iteration already lasts two full drives, about 3 seconds by default, so the library must not
// choose a count of its own.
BENCHMARK(BM_ConfigServiceOneClient)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigService32Clients)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConfigServiceNewConnections)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
