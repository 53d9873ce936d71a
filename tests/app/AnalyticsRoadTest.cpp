/*
 * Checks the way of analytics events from playing devices to a collector's store when the
 * collector is killed in between. playThroughAKill() starts the collector and three devices as
 * child processes, kills the collector once the store has rows, starts it again on the same port
 * and lets the devices finish and send what was left. The tests then compare two sets of rows,
 * those in the devices' own databases and those in the store, once for SQLite and once for
 * ClickHouse. Because a set hides duplicates, the store's row count is compared as well.
 */
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/GhostProcess.h"
#include "tests/services/ClickHouseTestServer.h"
#include "tests/services/CollectorSupport.h"

namespace ghost::apptest {
namespace {

using servicestest::TEST_KEY;

/// One row a line: event id, name and parameter string, tab-separated.
using EventRows = std::set<std::string>;

// Joins the columns of each result row with tabs, NULL becoming an empty text. A file that cannot
// be opened or a statement that cannot be prepared gives an empty set, so callers must check for
// emptiness where it matters.
EventRows sqliteRows(const std::filesystem::path& file, const std::string& sql) {
    EventRows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                std::string row;
                for (int column = 0; column < sqlite3_column_count(stmt); ++column) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
                    row += (column > 0 ? "\t" : "") + std::string(text ? text : "");
                }
                rows.insert(row);
            }
        }
        sqlite3_finalize(stmt);
    }
    // Stands outside the success branch because sqlite3_open_v2 may hand out a handle even when it
    // fails, and that handle must be closed too. Closing a null handle does nothing.
    sqlite3_close(db);
    return rows;
}

/// The devices and the collector as separate processes, with a kill -9 of the collector while
/// the devices upload: afterwards the store holds exactly the events the devices recorded.
class AnalyticsRoad : public GhostProcessTest {
protected:
    static constexpr int DEVICES = 3;

    // After a normal run there is nothing left to stop. When an ASSERT has ended a test early,
    // this ends the children still running, before the base class tears down.
    void TearDown() override {
        if (m_collector > 0) stop(m_collector, SIGKILL);
        for (pid_t device : m_devices)
            stop(device, SIGKILL);
        GhostProcessTest::TearDown();
    }

    // Returns the child's pid, or 0 if it could not be started. Output goes to name.out and
    // name.err in the test's directory, so the child cannot block on a full pipe and the text can
    // still be read after it was killed.
    pid_t spawn(std::vector<std::string> args, const std::string& name) {
        args.insert(args.begin(), GHOST_EXE);
        // The pointers are taken after the insert above, since inserting may move the strings.
        // args must stay alive and unchanged until posix_spawn returns.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (m_dir / (name + ".out")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (m_dir / (name + ".err")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        if (posix_spawn(&pid, GHOST_EXE, &actions, nullptr, argv.data(), environ) != 0) pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    /// Exit status, or 128 + the signal that ended it.
    static int stop(pid_t& pid, int signal) {
        // Signal 0 sends nothing, so the call just waits for the process to end by itself.
        if (signal != 0) kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        // The caller's variable is cleared because the pid has been reaped and may be given to
        // another process.
        pid = 0;
        // A process ended by SIGKILL, which is 9, gives 128 + 9 = 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    /// Starts the collector on port (0: the system picks) and waits for its first line.
    int startCollector(const std::vector<std::string>& store, int port) {
        std::vector<std::string> args = {"collect", "--port", std::to_string(port), "--key", TEST_KEY};
        args.insert(args.end(), store.begin(), store.end());
        // Each start gets its own output file, collect1 and then collect2, so the wait below
        // cannot take the first collector's line for the second's.
        const std::string name = "collect" + std::to_string(++m_collectorStarts);
        m_collector = spawn(args, name);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_collector > 0 && std::chrono::steady_clock::now() < giveUp) {
            const std::string out = readWhole(m_dir / (name + ".out"));
            const size_t end = out.find('\n');
            // Waits for the line break, as the file may be read while the line is half written and
            // the port would then be cut short.
            if (end != std::string::npos) {
                const std::string first = out.substr(0, end);
                // Takes the number after the last ':' that stands before the first ','. In
                // "x:8080, y:1" the comma is at 6 and the colon found at 1, so stoi starts at
                // "8080" and stops at the comma.
                return std::stoi(first.substr(first.rfind(':', first.find(',')) + 1));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    std::string deviceDir(int device) const { return (m_dir / ("device" + std::to_string(device))).string(); }

    // The seed is the device's number and the directory depends on it alone, so a second run of a
    // device continues with the install id and events of its first.
    std::vector<std::string> deviceRun(int device, int port, int levels) const {
        return {"--headless",
                "--autoplay",
                "--levels",
                std::to_string(levels),
                "--seed",
                std::to_string(device),
                "--data-dir",
                deviceDir(device),
                "--analytics-service",
                "http://127.0.0.1:" + std::to_string(port),
                "--analytics-key",
                TEST_KEY};
    }

    /// What the devices recorded, as the collector names each event.
    EventRows deviceRows() const {
        EventRows all;
        for (int device = 1; device <= DEVICES; ++device) {
            std::string install = readWhole(std::filesystem::path(deviceDir(device)) / "install_id");
            while (!install.empty() && (install.back() == '\n' || install.back() == '\r'))
                install.pop_back();
            EXPECT_EQ(install.size(), 32u) << "device " << device;
            // Row ids may be the same on different devices; the install id in front keeps them
            // apart, so row 7 becomes the install id followed by "-7". COALESCE makes missing
            // parameters an empty text.
            const EventRows rows =
                sqliteRows(std::filesystem::path(deviceDir(device)) / "events.db",
                           "SELECT '" + install + "-' || id, name, COALESCE(params, '') FROM events");
            EXPECT_FALSE(rows.empty()) << "device " << device;
            all.insert(rows.begin(), rows.end());
        }
        return all;
    }

    /// Plays the devices while the collector is killed and started again on the same port, then
    /// gives each device one more short run, which sends what the first left waiting.
    void playThroughAKill(const std::vector<std::string>& store,
                          const std::function<int64_t()>& storedCount) {
        const int port = startCollector(store, 0);
        ASSERT_GT(port, 0) << readWhole(m_dir / "collect1.err");
        for (int device = 1; device <= DEVICES; ++device)
            m_devices.push_back(spawn(deviceRun(device, port, 4), "device" + std::to_string(device)));

        // Kill it once some batches are in, while the devices are still playing.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (storedCount() <= 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The status 128 + SIGKILL also proves that the collector was still running until now and
        // had not ended by itself.
        EXPECT_EQ(stop(m_collector, SIGKILL), 128 + SIGKILL);
        // For this time nothing listens on the port, so uploads tried in the gap have to fail and
        // be sent again later.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The devices were given the port on their command line, so the new collector must take
        // the same one.
        ASSERT_EQ(startCollector(store, port), port) << readWhole(m_dir / "collect2.err");

        for (size_t i = 0; i < m_devices.size(); ++i)
            EXPECT_EQ(stop(m_devices[i], 0), 0)
                << readWhole(m_dir / ("device" + std::to_string(i + 1) + ".err"));
        // stop() has set the entries to 0, and kill() with pid 0 would signal the whole process
        // group. Emptying the list keeps TearDown from passing them on.
        m_devices.clear();
        for (int device = 1; device <= DEVICES; ++device) {
            const RunResult again = run(deviceRun(device, port, 1));
            EXPECT_EQ(again.status, 0) << again.err;
            const RunResult stats = run({"--data-dir", deviceDir(device), "events", "--stats", "--json"});
            const auto counts = nlohmann::json::parse(stats.out, nullptr, false);
            ASSERT_TRUE(counts.is_object()) << stats.out << stats.err;
            // Nothing may be waiting or set aside on the device. Otherwise the comparison of the
            // rows would fail for events that were never delivered.
            EXPECT_EQ(counts["waiting"], 0) << "device " << device;
            EXPECT_EQ(counts["kept_aside"], 0) << "device " << device;
        }
        EXPECT_EQ(stop(m_collector, SIGTERM), 0) << readWhole(m_dir / "collect2.err");
    }

    pid_t m_collector = 0;
    int m_collectorStarts = 0;
    std::vector<pid_t> m_devices;
};

TEST_F(AnalyticsRoad, AKilledSqliteCollectorLosesAndDoublesNoEvent) {
    const std::filesystem::path db = m_dir / "analytics.db";
    playThroughAKill({"--db", db.string()}, [&] { return servicestest::sqliteCount(db); });
    const EventRows stored = sqliteRows(db, "SELECT event_id, name, params FROM events");
    // If the store held 10 rows with one of them doubled, the set would have 9 and the counts
    // would differ. The next check finds missing and foreign events.
    EXPECT_EQ(servicestest::sqliteCount(db), static_cast<int64_t>(stored.size()));
    EXPECT_EQ(stored, deviceRows());
}

// Adds nothing to the fixture but gives the ClickHouse test a suite name of its own, by which it
// can be filtered.
class AnalyticsRoadClickHouse : public AnalyticsRoad {};

TEST_F(AnalyticsRoadClickHouse, AKilledClickHouseCollectorLosesAndDoublesNoEvent) {
    servicestest::ClickHouseTestServer server;
    if (!server.start(m_dir / "clickhouse")) {
        // A missing installation skips the test, while a server that is installed but does not
        // start fails it.
        if (server.failure == "not installed") GTEST_SKIP() << "clickhouse-server is not installed";
        FAIL() << "no ClickHouse server for the test: " << server.failure;
    }
    const std::string url = server.url();
    const auto query = [&](const std::string& sql) {
        httplib::Client client(url);
        client.set_read_timeout(60, 0);
        const auto answer = client.Post("/", sql, "text/plain");
        return answer && answer->status == 200 ? answer->body : std::string("ERROR");
    };
    // Counts without FINAL, so rows sent twice may be counted twice; that is enough here, as it
    // serves only to see that batches have arrived.
    const auto count = [&]() -> int64_t {
        const std::string body = query("SELECT count() FROM ghost.events");
        return body.empty() || body == "ERROR" ? -1 : std::stoll(body);
    };
    playThroughAKill({"--clickhouse", url + "/?database=ghost"}, count);

    EventRows stored;
    // FINAL merges rows with equal keys while reading, so a batch sent again after the kill counts
    // once even if the server has not merged it yet. TabSeparatedRaw leaves values unescaped,
    // which gives the same text as sqliteRows() builds.
    std::istringstream lines(
        query("SELECT event_id, name, params FROM ghost.events FINAL FORMAT TabSeparatedRaw"));
    for (std::string line; std::getline(lines, line);)
        stored.insert(line);
    EXPECT_EQ(std::stoll(query("SELECT count() FROM ghost.events FINAL")),
              static_cast<int64_t>(stored.size()));
    EXPECT_EQ(stored, deviceRows());
}

} // namespace
} // namespace ghost::apptest
