#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ghost::servicestest {

/// A private clickhouse-server in a folder of its own, started and stopped by
/// scripts/clickhouse-test-server (127.0.0.1, ports the system picks). Stopped when the object
/// goes. Shared by the tests and the benchmarks.
class ClickHouseTestServer {
public:
    /// What the script said when it could not start one; "not installed" when it is missing.
    std::string failure;

    /// Starts the server in dir; with a cluster name, the server also knows a cluster of one
    /// shard per server: itself, then each of shards (already started).
    bool start(const std::filesystem::path& dir, const std::string& cluster = {},
               const std::vector<const ClickHouseTestServer*>& shards = {}) {
        std::string command = script();
        command += " start ";
        command += dir.string();
        if (!cluster.empty()) {
            command += " --cluster ";
            command += cluster;
            for (const auto* shard : shards) {
                command += ' ';
                command += shard->m_dir.string();
            }
        }
        const auto [status, out] = run(command + " 2>&1");
        if (status == 3) {
            failure = "not installed";
            return false;
        }
        if (status != 0 || out.rfind("http://", 0) != 0) {
            failure = out;
            return false;
        }
        m_dir = dir;
        m_url = out.substr(0, out.find('\n'));
        return true;
    }

    void stop() {
        if (m_url.empty()) return;
        run(script() + " stop " + m_dir.string() + " 2>&1");
        m_url.clear();
    }

    ~ClickHouseTestServer() { stop(); }

    /// http://127.0.0.1:PORT
    const std::string& url() const { return m_url; }

private:
    static std::string script() { return std::string(GHOST_SOURCE_DIR) + "/scripts/clickhouse-test-server"; }

    static std::pair<int, std::string> run(const std::string& command) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, "cannot run " + command};
        std::string out;
        char buffer[512];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        const int status = pclose(pipe);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
    }

    std::filesystem::path m_dir;
    std::string m_url;
};

} // namespace ghost::servicestest
