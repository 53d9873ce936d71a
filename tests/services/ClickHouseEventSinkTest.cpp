#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/Log.h"
#include "services/collector/ClickHouseEventSink.h"
#include "testing/TempDir.h"
#include "tests/services/ClickHouseTestServer.h"
#include "tests/services/CollectorSupport.h"

namespace ghost::servicestest {
namespace {

using nlohmann::json;
using services::collector::ClickHouseEventSink;
using services::store::ClickHouseClient;

constexpr const char* CLUSTER = "ghost_two_shards";

int closedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

/// Two private servers for the whole suite: "shard" alone, and "front", which knows a cluster
/// of itself and shard.
class ClickHouseEventSinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new testing::TempDir();
        s_shard = new ClickHouseTestServer();
        s_front = new ClickHouseTestServer();
        if (!s_shard->start(s_dir->path() / "shard")) {
            s_failure = s_shard->failure;
            return;
        }
        if (!s_front->start(s_dir->path() / "front", CLUSTER, {s_shard})) s_failure = s_front->failure;
    }
    static void TearDownTestSuite() {
        delete s_front;
        delete s_shard;
        delete s_dir;
    }
    void SetUp() override {
        if (s_failure == "not installed")
            GTEST_SKIP() << "clickhouse-server is not installed (scripts/install-deps test installs it)";
        ASSERT_TRUE(s_failure.empty()) << "clickhouse-server did not start: " << s_failure;
    }

    static std::unique_ptr<ClickHouseClient> client(const ClickHouseTestServer& server,
                                                    const std::string& db) {
        std::string error;
        auto made = ClickHouseClient::fromUrl(server.url() + "/?database=" + db, error);
        EXPECT_NE(made, nullptr) << error;
        return made;
    }
    /// The answer of a query, its trailing newline removed.
    static std::string query(const ClickHouseTestServer& server, const std::string& sql) {
        const auto answer = client(server, "default")->execute(sql);
        EXPECT_TRUE(answer.ok) << sql << ": " << answer.body << answer.error;
        std::string body = answer.body;
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        return body;
    }

    static inline testing::TempDir* s_dir = nullptr;
    static inline ClickHouseTestServer* s_shard = nullptr;
    static inline ClickHouseTestServer* s_front = nullptr;
    static inline std::string s_failure;
};

TEST_F(ClickHouseEventSinkTest, BatchIsStoredOnceWithItsFieldsAndDay) {
    ClickHouseEventSink sink(client(*s_front, "ghost_single"));
    std::string error;
    ASSERT_TRUE(sink.open(error)) << error;
    RunningCollector collector(sink);
    json batch = batchJson(installId(1), 3);
    const std::string params = "reporter,unity|name,\xe5\xb9\xbd\xe7\x81\xb5|quote,\"'|tab,\t|back,\\|nl,\n";
    batch["events"][0]["params"] = params;
    batch["events"][0]["utc_ms"] = int64_t{1'700'000'000'000}; // 2023-11-14 22:13:20 UTC

    const Sent first = postBatch(collector.port(), batch.dump());
    const Sent again = postBatch(collector.port(), batch.dump());

    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(json::parse(first.body), json({{"accepted", 3}, {"duplicates", 0}}));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(query(*s_front, "SELECT count() FROM ghost_single.events FINAL"), "3");
    EXPECT_EQ(query(*s_front, "SELECT count(DISTINCT event_id) FROM ghost_single.events"), "3");
    const json row = json::parse(query(*s_front, "SELECT * FROM ghost_single.events WHERE seq = 1 LIMIT 1 "
                                                 "FORMAT JSONEachRow"));
    EXPECT_EQ(row["params"], params);
    EXPECT_EQ(row["day"], "2023-11-14");
    EXPECT_EQ(row["install_id"], installId(1));
    EXPECT_EQ(row["name"], "um_plus_game_level");
}

TEST_F(ClickHouseEventSinkTest, StoreThatDoesNotAnswerGets503AndItsPasswordStaysOutOfTheLog) {
    // A port the system gave out and took back: nothing listens there.
    const int port = closedPort();
    const std::string url = "http://writer:s3cret@127.0.0.1:" + std::to_string(port) + "/";
    auto capture = std::make_shared<CaptureSink>();
    Log::addSink(capture);
    {
        std::string error;
        ClickHouseEventSink sink(ClickHouseClient::fromUrl(url, error));
        EXPECT_FALSE(sink.open(error));
        RunningCollector collector(sink);
        const Sent answer = postBatch(collector.port(), batchJson(installId(2), 2).dump());
        EXPECT_EQ(answer.status, 503);
        EXPECT_NE(answer.body.find("store unavailable"), std::string::npos);
        EXPECT_EQ(sink.describe().find("s3cret"), std::string::npos);
    }
    Log::removeSink(capture);
    EXPECT_TRUE(capture->contains("503"));
    EXPECT_FALSE(capture->contains("s3cret"));
}

TEST_F(ClickHouseEventSinkTest, DistributedTableOverTwoShardsSpreadsEventsAndKeepsEachOnce) {
    for (const ClickHouseTestServer* server : {s_front, s_shard}) {
        query(*server, "CREATE DATABASE IF NOT EXISTS ghost_sharded");
        query(*server,
              "CREATE TABLE IF NOT EXISTS ghost_sharded.events_local (event_id String, install_id String, "
              "seq UInt64, run Int64, utc_ms Int64, local_time String, app String, version String, vendor "
              "String, name String, params String, received_ms Int64, day Date DEFAULT "
              "toDate(intDiv(utc_ms, 1000))) ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(day) "
              "ORDER BY (name, day, install_id, event_id)");
    }
    query(*s_front,
          std::string("CREATE TABLE IF NOT EXISTS ghost_sharded.events AS ghost_sharded.events_local "
                      "ENGINE = Distributed(") +
              CLUSTER + ", ghost_sharded, events_local, cityHash64(install_id))");
    ClickHouseEventSink sink(client(*s_front, "ghost_sharded"));
    std::string error;
    ASSERT_TRUE(sink.open(error)) << error;
    RunningCollector collector(sink);
    for (int device = 1; device <= 8; ++device)
        ASSERT_EQ(postBatch(collector.port(), batchJson(installId(device), 5).dump()).status, 200);
    // A device that did not hear the answer sends the same batch again.
    ASSERT_EQ(postBatch(collector.port(), batchJson(installId(3), 5).dump()).status, 200);

    // The answer came after both shards held their rows.
    const int front = std::stoi(query(*s_front, "SELECT count() FROM ghost_sharded.events_local"));
    const int shard = std::stoi(query(*s_shard, "SELECT count() FROM ghost_sharded.events_local"));
    EXPECT_GT(front, 0);
    EXPECT_GT(shard, 0);
    EXPECT_EQ(front + shard, 45);
    EXPECT_EQ(query(*s_front, "SELECT count(DISTINCT event_id) FROM ghost_sharded.events"), "40");
    EXPECT_EQ(query(*s_front, "SELECT count() FROM ghost_sharded.events FINAL"), "40");
}

} // namespace
} // namespace ghost::servicestest
