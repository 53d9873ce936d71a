/*
 * Gives a report test a ClickHouse server of its own and fills it with hand-made events over HTTP.
 * The constructor sets either port or why, so a test looks at port before it calls the other
 * methods. load() sends its three statements through run() and joins their answers; as ClickHouse
 * answers such statements with an empty body, an empty result means that all went well.
 */
#pragma once

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/services/ClickHouseTestServer.h"
#include "tests/services/ReportFixture.h"

namespace ghost::reporttest {

/// A private ClickHouse server for one test, started by scripts/clickhouse-test-server in a
/// folder of the test's and stopped with it. port is 0 when it did not start; why says why.
class ClickHouseTestServer {
public:
    explicit ClickHouseTestServer(const std::filesystem::path& dir) {
        if (m_server.start(dir)) {
            const std::string& url = m_server.url();
            port = std::stoi(url.substr(url.rfind(':') + 1));
        } else {
            why = m_server.failure.empty() ? "the start script failed" : m_server.failure;
        }
    }
    ClickHouseTestServer(const ClickHouseTestServer&) = delete;
    ClickHouseTestServer& operator=(const ClickHouseTestServer&) = delete;

    int port = 0;
    std::string why;

    // run() does not use this address or its database parameter, which is why load() writes the
    // database name in front of the table.
    std::string url(const std::string& database = "ghost") const {
        return "http://127.0.0.1:" + std::to_string(port) + "/?database=" + database;
    }

    /// Runs one statement; the answer's body, or "ERROR ..." when the server refused it.
    std::string run(const std::string& statement) const {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120, 0);
        const auto answer = client.Post("/", statement, "text/plain");
        // No answer means the connection failed or timed out, as opposed to a statement the server
        // refused.
        if (!answer) return "ERROR no answer";
        return answer->status == 200 ? answer->body : "ERROR " + answer->body;
    }

    /// The collector's table in database, filled with events.
    std::string load(const std::string& database, const std::vector<FixtureEvent>& events) const {
        std::string result = run("CREATE DATABASE IF NOT EXISTS " + database);
        result +=
            run("CREATE TABLE IF NOT EXISTS " + database +
                ".events (event_id String, install_id String, seq UInt64, run UInt64, utc_ms Int64,"
                " local_time String, app String, version String, vendor String, name String, params String,"
                " received_ms Int64, day Date DEFAULT toDate(intDiv(utc_ms, 1000)))"
                " ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(day) ORDER BY (name, day, install_id, "
                "event_id)");
        // The day column is left out, so the server works it out from utc_ms. In this format tabs
        // and line ends separate values, so names and params must not contain them.
        std::string rows =
            "INSERT INTO " + database +
            ".events (event_id, install_id, seq, run, utc_ms, local_time, app, version, vendor, "
            "name, params, received_ms) FORMAT TabSeparated\n";
        for (size_t i = 0; i < events.size(); ++i) {
            const auto& e = events[i];
            // The position in the list serves as seq and as part of the id: the first event of
            // install A becomes A-0. Loading the same list again repeats the whole sorting key,
            // and ReplacingMergeTree drops such duplicates at some later merge, not at once.
            rows += e.install + "-" + std::to_string(i) + "\t" + e.install + "\t" + std::to_string(i) + "\t" +
                    std::to_string(e.run) + "\t" + std::to_string(e.utcMs) +
                    "\t2026-01-05 10:00:00\tghost\t1.0.0\t"
                    "umeng\t" +
                    e.name + "\t" + e.params + "\t" + std::to_string(e.utcMs) + "\n";
        }
        return result + run(rows);
    }

private:
    servicestest::ClickHouseTestServer m_server;
};

} // namespace ghost::reporttest
