#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "services/collector/CollectorServer.h"
#include "services/collector/Gzip.h"
#include "services/collector/Signature.h"
#include "services/collector/SqliteEventSink.h"

namespace ghost::servicestest {

inline constexpr const char* TEST_KEY = "test-write-key";

/// A 32-hex install id made from a small number, so each test's devices differ.
inline std::string installId(int n) {
    char text[33];
    snprintf(text, sizeof text, "%032x", n);
    return text;
}

/// A well-formed batch of count events from one install, row ids from firstSeq on.
inline nlohmann::json batchJson(const std::string& install, int count, uint64_t firstSeq = 1) {
    nlohmann::json events = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        const uint64_t seq = firstSeq + static_cast<uint64_t>(i);
        events.push_back({{"id", install + "-" + std::to_string(seq)},
                          {"seq", seq},
                          {"run", 3},
                          {"utc_ms", int64_t{1'700'000'000'000} + i},
                          {"local_time", "2023-11-14 22:13:20"},
                          {"vendor", "umeng"},
                          {"name", "um_plus_game_level"},
                          {"params", "reporter,unity|game_level,3|game_status,1"}});
    }
    return {{"schema", 1},
            {"install_id", install},
            {"app", "com.moltrix.ghost"},
            {"version", "1.0.0"},
            {"events", events}};
}

struct Sent {
    int status = 0; ///< 0: no answer
    std::string body;
    std::string allow;
};

/// Posts body bytes as sent (already gzip, or not) with the given signature header.
inline Sent postRaw(int port, const std::string& body, const std::string& signature,
                    const std::string& encoding = "gzip") {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(20, 0);
    client.set_decompress(false);
    httplib::Headers headers;
    if (!encoding.empty()) headers.emplace("Content-Encoding", encoding);
    if (!signature.empty()) headers.emplace("X-Ghost-Signature", signature);
    const auto res = client.Post("/v1/batch", headers, body, "application/json");
    if (!res) return {};
    return {res->status, res->body, res->get_header_value("Allow")};
}

/// Gzips and signs a JSON text, as a device does.
inline Sent postBatch(int port, const std::string& json, const std::string& key = TEST_KEY) {
    const std::string body = services::collector::Gzip::deflate(json);
    return postRaw(port, body, services::collector::Signature::sign(key, body));
}

/// A collector on 127.0.0.1 in this process, on a port the system picks, until the object goes.
class RunningCollector {
public:
    RunningCollector(services::collector::EventSink& sink, services::collector::BatchLimits batchLimits = {},
                     services::collector::ServerLimits serverLimits = {})
        : m_server(sink, TEST_KEY, batchLimits, serverLimits) {
        m_port = m_server.bind("127.0.0.1", 0);
        // bind() already listens: a request made before serve() accepts waits in the backlog.
        m_thread = std::thread([this] { m_server.serve(); });
    }
    ~RunningCollector() {
        m_server.stop();
        m_thread.join();
    }
    int port() const { return m_port; }

private:
    services::collector::CollectorServer m_server;
    int m_port = -1;
    std::thread m_thread;
};

/// One number from a SQLite file, read as the report would (a second connection).
inline int64_t sqliteCount(const std::filesystem::path& file,
                           const std::string& sql = "SELECT count(*) FROM events") {
    sqlite3* db = nullptr;
    int64_t value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

} // namespace ghost::servicestest
