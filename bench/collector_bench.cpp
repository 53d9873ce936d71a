// The analytics collector: events per second it accepts from many devices at once (signed gzip
// batches from several threads), into SQLite and into ClickHouse, each beside the floor of the
// same rows written straight into that store from this process.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>

#include "engine/Log.h"
#include "services/collector/BatchReader.h"
#include "services/collector/ClickHouseEventSink.h"
#include "services/collector/CollectorServer.h"
#include "services/collector/Gzip.h"
#include "services/collector/Signature.h"
#include "services/collector/SqliteEventSink.h"
#include "testing/TempDir.h"
#include "tests/services/ClickHouseTestServer.h"

namespace {

using namespace ghost::services;
using Clock = std::chrono::steady_clock;

constexpr const char* KEY = "bench-write-key";
constexpr int DEVICES = 64;
constexpr int BATCHES_PER_DEVICE = 10;
constexpr int EVENTS_PER_BATCH = 500;

std::string installOf(int device, int batch) {
    char text[33];
    snprintf(text, sizeof text, "%016x%016x", device + 1, batch + 1);
    return text;
}

/// A well-behaved device's batch: 500 events of the game's usual size, their ids its own.
std::string batchJson(const std::string& install) {
    std::string events;
    for (int i = 1; i <= EVENTS_PER_BATCH; ++i) {
        if (!events.empty()) events += ',';
        events += R"({"id":")" + install + "-" + std::to_string(i) + R"(","seq":)" + std::to_string(i) +
                  R"(,"run":4,"utc_ms":)" + std::to_string(int64_t{1'700'000'000'000} + i * 997) +
                  R"(,"local_time":"2023-11-14 22:13:20","vendor":"umeng","name":"um_plus_game_level",)"
                  R"("params":"reporter,unity|game_level,)" +
                  std::to_string(i % 40) + R"(|game_status,1|game_duration,42|game_user_level,3"})";
    }
    return R"({"schema":1,"install_id":")" + install +
           R"(","app":"com.moltrix.ghost","version":"1.0.0","events":[)" + events + "]}";
}

struct Upload {
    std::string body;
    std::string signature;
};

/// Every device's batches, gzipped and signed ahead of the clock.
std::vector<std::vector<Upload>> makeUploads() {
    std::vector<std::vector<Upload>> uploads(DEVICES);
    for (int d = 0; d < DEVICES; ++d)
        for (int b = 0; b < BATCHES_PER_DEVICE; ++b) {
            const std::string body = collector::Gzip::deflate(batchJson(installOf(d, b)));
            uploads[d].push_back({body, collector::Signature::sign(KEY, body)});
        }
    return uploads;
}

/// The same rows as the uploads, read back the collector's way, without the clock.
std::vector<collector::EventBatch> rowsOf(const std::vector<std::vector<Upload>>& uploads) {
    const collector::BatchReader reader(KEY);
    std::vector<collector::EventBatch> rows;
    for (const auto& device : uploads)
        for (const Upload& u : device)
            rows.push_back(reader.read(u.signature, "gzip", u.body, 0).events);
    return rows;
}

/// Seconds the collector took to answer every upload 200, sent from one thread per device; 0
/// when any answer was not 200.
double collectSeconds(collector::EventSink& sink, const std::vector<std::vector<Upload>>& uploads) {
    collector::CollectorServer server(sink, KEY);
    const int port = server.bind("127.0.0.1", 0);
    std::thread serving([&server] { server.serve(); });
    std::atomic<bool> allStored{true};
    const auto start = Clock::now();
    std::vector<std::thread> devices;
    for (const auto& batches : uploads)
        devices.emplace_back([&batches, port, &allStored] {
            for (const Upload& u : batches) {
                // The collector closes each connection after its answer, as a device expects.
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(60, 0);
                const httplib::Headers headers = {{"Content-Encoding", "gzip"},
                                                  {"X-Ghost-Signature", u.signature}};
                const auto res = client.Post("/v1/batch", headers, u.body, "application/json");
                if (!res || res->status != 200) {
                    if (allStored.exchange(false))
                        fprintf(stderr, "collector_bench: %s\n",
                                res ? (std::to_string(res->status) + " " + res->body).c_str()
                                    : httplib::to_string(res.error()).c_str());
                }
            }
        });
    for (auto& d : devices)
        d.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    server.stop();
    serving.join();
    return allStored ? seconds : 0.0;
}

/// Seconds to write rows straight into the sink's store in writes of `perWrite` batches.
double floorSeconds(collector::EventSink& sink, const std::vector<collector::EventBatch>& rows,
                    size_t perWrite) {
    const auto start = Clock::now();
    std::vector<collector::WriteCounts> counts;
    std::string error;
    for (size_t i = 0; i < rows.size(); i += perWrite) {
        std::vector<const collector::EventBatch*> write;
        for (size_t k = i; k < std::min(rows.size(), i + perWrite); ++k)
            write.push_back(&rows[k]);
        if (!sink.write(write, counts, error)) return 0.0;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, double collected, double floor) {
    const double events = double{DEVICES} * BATCHES_PER_DEVICE * EVENTS_PER_BATCH;
    if (collected <= 0.0 || floor <= 0.0) {
        state.SkipWithError("a batch was not stored");
        return;
    }
    state.counters["events_per_s"] = events / collected;
    state.counters["floor_events_per_s"] = events / floor;
    state.counters["ratio_to_floor"] = floor / collected;
}

void BM_CollectorSqlite(benchmark::State& state) {
    ghost::Log::clearSinks();
    const auto uploads = makeUploads();
    const auto rows = rowsOf(uploads);
    for (auto _ : state) {
        ghost::testing::TempDir dir;
        std::string error;
        collector::SqliteEventSink viaCollector(dir.path() / "collected.db");
        collector::SqliteEventSink straight(dir.path() / "straight.db");
        if (!viaCollector.open(error) || !straight.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The floor: one transaction per 40 batches (20 000 rows), the collector's largest write.
        report(state, collectSeconds(viaCollector, uploads), floorSeconds(straight, rows, 40));
    }
    ghost::Log::reset();
}
BENCHMARK(BM_CollectorSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_CollectorClickHouse(benchmark::State& state) {
    ghost::Log::clearSinks();
    // One server for every repetition, stopped when the program ends.
    static ghost::testing::TempDir dir;
    static ghost::servicestest::ClickHouseTestServer server;
    if (server.url().empty() && !server.start(dir.path() / "clickhouse")) {
        state.SkipWithError(("clickhouse-server did not start: " + server.failure).c_str());
        return;
    }
    const auto uploads = makeUploads();
    const auto rows = rowsOf(uploads);
    for (auto _ : state) {
        std::string error;
        auto viaClient = store::ClickHouseClient::fromUrl(server.url() + "/?database=collected", error);
        auto straightClient = store::ClickHouseClient::fromUrl(server.url() + "/?database=straight", error);
        viaClient->execute("DROP DATABASE IF EXISTS collected");
        straightClient->execute("DROP DATABASE IF EXISTS straight");
        collector::ClickHouseEventSink viaCollector(std::move(viaClient));
        collector::ClickHouseEventSink straight(std::move(straightClient));
        if (!viaCollector.open(error) || !straight.open(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // The floor: ClickHouse's own HTTP insert of the same rows, 100 000 a statement.
        report(state, collectSeconds(viaCollector, uploads), floorSeconds(straight, rows, 200));
    }
    ghost::Log::reset();
}
BENCHMARK(BM_CollectorClickHouse)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
namespace {

/// Checking one well-behaved batch (signature, inflating, JSON, every field), for scale.
void BM_CollectorCheckBatch(benchmark::State& state) {
    const std::string body = collector::Gzip::deflate(batchJson(installOf(1, 1)));
    const std::string signature = collector::Signature::sign(KEY, body);
    const collector::BatchReader reader(KEY);
    for (auto _ : state)
        benchmark::DoNotOptimize(reader.read(signature, "gzip", body, 0));
}
BENCHMARK(BM_CollectorCheckBatch)->Unit(benchmark::kMicrosecond);

} // namespace
