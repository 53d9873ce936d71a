#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "engine/Log.h"
#include "testing/TempDir.h"
#include "tests/services/CollectorSupport.h"

namespace ghost::servicestest {
namespace {

using nlohmann::json;
using services::collector::Gzip;
using services::collector::Signature;
using services::collector::SqliteEventSink;

/// A socket to the collector for requests no well-behaved client makes; closed when it goes.
class RawConnection {
public:
    // A failed connect is only remembered here; it shows when send() returns false, which the
    // tests assert on.
    explicit RawConnection(int port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Bounds each recv, so a server that neither answers nor closes makes the test fail
        // instead of hanging it.
        timeval wait{20, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(m_fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False when not connected or when only part of the bytes went out. MSG_NOSIGNAL turns a write
    // to a connection the peer has closed into an error; without it SIGPIPE would end the whole
    // test process.
    bool send(const std::string& bytes) {
        return m_connected &&
               ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    /// Everything until the server closes (or 20 s pass): the answer, if any.
    std::string receiveAll() {
        std::string out;
        char buffer[4096];
        ssize_t n = 0;
        while ((n = recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        // n still holds the result that ended the loop. Zero is an orderly close. A reset counts
        // too, because TCP may send one when a server closes with request bytes still unread. A
        // receive timeout is neither, so the flag stays false.
        m_closedByServer = n == 0 || (n < 0 && errno == ECONNRESET);
        return out;
    }
    bool closedByServer() const { return m_closedByServer; }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closedByServer = false;
};

// The prefix is nine characters long, so "HTTP/1.1 413 ..." gives 413. An empty or foreign answer
// gives 0, which matches no expected status.
int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

// Member order matters: the file path is built from the folder and the sink from the path, and
// destruction runs in reverse, so the sink goes before its folder. A collector declared inside a
// test body is destroyed earlier still, while the sink it uses exists.
class CollectorServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(m_sink.open(error)) << error;
    }
    // Yields -1 when the file cannot be read, so a broken database is not mistaken for an empty
    // one.
    int64_t stored() const { return sqliteCount(m_file); }

    testing::TempDir m_dir;
    std::filesystem::path m_file = m_dir.path() / "analytics.db";
    SqliteEventSink m_sink{m_file};
};

/// Signs the body as sent; the tests that sign something else say so.
Sent signedRaw(int port, const std::string& body, const std::string& encoding = "gzip") {
    return postRaw(port, body, Signature::sign(TEST_KEY, body), encoding);
}

// Returns the changed two-event batch as plain JSON text; postBatch() then compresses and signs
// it, so the signature is right and only the content can be refused. Bad UTF-8 has to be inserted
// into this text afterwards, at index 1 just behind the opening brace, because dump() throws on
// invalid UTF-8.
std::string withEvent(const std::function<void(json&)>& change) {
    json batch = batchJson(installId(900), 2);
    change(batch);
    return batch.dump();
}

TEST_F(CollectorServerTest, RefusedBatchesStoreNothingAndOthersAreStillServed) {
    RunningCollector collector(m_sink);
    const int port = collector.port();
    const std::string good = Gzip::deflate(batchJson(installId(900), 2).dump());
    std::string deep = R"({"schema":1,"install_id":")" + installId(900) + R"(","deep":)";
    // The brackets balance, so the text is valid JSON and its depth of 100,000 is what must be
    // refused.
    deep += std::string(100'000, '[') + std::string(100'000, ']') + "}";

    struct Case {
        const char* what;
        std::function<Sent()> send;
        int status;
        const char* reason;
    };
    // The lambdas capture by reference and run only in the loop below, so building the table sends
    // nothing. Each reason is a fragment looked for in the answer's body, which shows the batch
    // failed on the intended check and not on another one with the same status.
    const std::vector<Case> cases = {
        {"signed with another key", [&] { return postRaw(port, good, Signature::sign("other-key", good)); },
         401, "bad signature"},
        {"no signature", [&] { return postRaw(port, good, ""); }, 401, "missing signature"},
        {"signature of the JSON, not of the bytes sent",
         [&] { return postRaw(port, good, Signature::sign(TEST_KEY, batchJson(installId(900), 2).dump())); },
         401, "bad signature"},
        {"signature in upper case hex",
         [&] {
             std::string upper = Signature::sign(TEST_KEY, good);
             // The first seven characters stay as sign() returned them; only what follows is
             // changed. The cast to unsigned char is needed because toupper is undefined for
             // negative values.
             for (size_t i = 7; i < upper.size(); ++i)
                 upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
             return postRaw(port, good, upper);
         },
         401, "bad signature"},
        {"plain JSON said to be gzip", [&] { return signedRaw(port, batchJson(installId(900), 2).dump()); },
         400, "not gzip"},
        {"not said to be gzip", [&] { return signedRaw(port, good, "identity"); }, 400, "Content-Encoding"},
        {"Content-Encoding given twice",
         [&] {
             httplib::Client client("127.0.0.1", port);
             // Headers is a multimap, so both entries are sent; postRaw() can add the header only
             // once, hence the client of its own. The signature is correct, which leaves the
             // repeated header as the reason to refuse.
             const httplib::Headers headers = {{"Content-Encoding", "gzip"},
                                               {"Content-Encoding", "gzip"},
                                               {"X-Ghost-Signature", Signature::sign(TEST_KEY, good)}};
             const auto res = client.Post("/v1/batch", headers, good, "application/json");
             return res ? Sent{res->status, res->body, ""} : Sent{};
         },
         400, "Content-Encoding"},
        {"truncated gzip", [&] { return signedRaw(port, good.substr(0, good.size() / 2)); }, 400,
         "truncated"},
        {"bytes after the gzip member", [&] { return signedRaw(port, good + "extra"); }, 400, "not gzip"},
        {"a gzip bomb", [&] { return signedRaw(port, Gzip::deflate(std::string(size_t{64} << 20, ' '))); },
         413, "inflates past"},
        {"deeply nested JSON", [&] { return postBatch(port, deep); }, 400, "nested too deeply"},
        {"not JSON", [&] { return postBatch(port, "{\"schema\":1,"); }, 400, "not JSON"},
        {"invalid UTF-8",
         [&] { return postBatch(port, withEvent([](json&) {}).insert(1, "\"x\":\"\xff\",")); }, 400, "UTF-8"},
        {"overlong UTF-8",
         [&] { return postBatch(port, withEvent([](json&) {}).insert(1, "\"x\":\"\xc0\xaf\",")); }, 400,
         "UTF-8"},
        {"UTF-16 surrogate in UTF-8",
         [&] { return postBatch(port, withEvent([](json&) {}).insert(1, "\"x\":\"\xed\xa0\x80\",")); }, 400,
         "UTF-8"},
        {"missing event name",
         [&] { return postBatch(port, withEvent([](json& b) { b["events"][1].erase("name"); })); }, 400,
         "missing field events[1].name"},
        {"missing install_id",
         [&] { return postBatch(port, withEvent([](json& b) { b.erase("install_id"); })); }, 400,
         "missing field install_id"},
        {"missing events", [&] { return postBatch(port, withEvent([](json& b) { b.erase("events"); })); },
         400, "missing field events"},
        {"schema 2", [&] { return postBatch(port, withEvent([](json& b) { b["schema"] = 2; })); }, 400,
         "schema"},
        {"install_id not hex",
         [&] { return postBatch(port, withEvent([](json& b) { b["install_id"] = std::string(32, 'z'); })); },
         400, "install_id"},
        {"id that is not install_id-seq",
         [&] {
             // The install part is right and the form is valid, but the event's seq is 1, so the
             // suffix 7 contradicts it.
             return postBatch(port, withEvent([](json& b) { b["events"][0]["id"] = installId(900) + "-7"; }));
         },
         400, "events[0].id"},
        {"negative seq",
         [&] { return postBatch(port, withEvent([](json& b) { b["events"][0]["seq"] = -1; })); }, 400,
         "events[0].seq"},
        {"utc_ms as text",
         [&] { return postBatch(port, withEvent([](json& b) { b["events"][0]["utc_ms"] = "1"; })); }, 400,
         "events[0].utc_ms"},
        {"name over 128 bytes",
         [&] {
             // One byte over the limit of 128.
             return postBatch(port,
                              withEvent([](json& b) { b["events"][0]["name"] = std::string(129, 'n'); }));
         },
         400, "longer than 128"},
        {"params over 8 KiB",
         [&] {
             // 8 KiB is 8192 bytes, so this is one byte over.
             return postBatch(port,
                              withEvent([](json& b) { b["events"][0]["params"] = std::string(8193, 'p'); }));
         },
         400, "longer than 8192"},
        {"1001 events", [&] { return postBatch(port, batchJson(installId(900), 1001).dump()); }, 400,
         "more than 1000"},
        {"events as an object",
         [&] { return postBatch(port, withEvent([](json& b) { b["events"] = json::object(); })); }, 400,
         "events must be an array"},
        {"an event that is a number",
         [&] { return postBatch(port, withEvent([](json& b) { b["events"][1] = 5; })); }, 400,
         "events[1] must be an object"},
        {"a name that is an object",
         [&] { return postBatch(port, withEvent([](json& b) {
                                    b["events"][0]["name"] = {{"a", 1}};
                                })); },
         400, "events[0].name must be text"},
        {"a batch that is an array", [&] { return postBatch(port, "[1,2]"); }, 400, "must be a JSON object"},
    };

    // Rows that should be in the database so far. Only the good batch after each case raises it,
    // by three, so it is 3 after the first case and 6 after the second.
    int64_t expected = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Sent answer = cases[i].send();
        EXPECT_EQ(answer.status, cases[i].status);
        EXPECT_NE(answer.body.find(cases[i].reason), std::string::npos) << answer.body;
        // Checked before the good batch goes out, so a row leaked by the refused one is pinned to
        // this case. The good batches use install ids counted from 1, well below the 900 of the
        // refused ones, so none is taken for a duplicate.
        EXPECT_EQ(stored(), expected);
        // Another device's batch right after is stored whole.
        const Sent next = postBatch(port, batchJson(installId(static_cast<int>(i) + 1), 3).dump());
        EXPECT_EQ(next.status, 200) << next.body;
        expected += 3;
        EXPECT_EQ(stored(), expected);
    }
}

// None of these requests carries a signature, yet each expects a status about its method, path or
// length, so those checks must come before the signature check.
TEST_F(CollectorServerTest, RequestsRefusedBeforeTheirBodyIsRead) {
    RunningCollector collector(m_sink);
    const int port = collector.port();
    struct Case {
        const char* what;
        std::string request;
        int status;
        const char* header; ///< a header the answer must carry, if any
    };
    // The first case sends 3 of 104857600 declared bytes. A server that waited for the rest before
    // answering would not give its 413 for the size.
    const std::array<Case, 5> cases = {{
        {"100 MB declared, a few bytes sent",
         "POST /v1/batch HTTP/1.1\r\nHost: t\r\nContent-Encoding: gzip\r\nContent-Length: "
         "104857600\r\n\r\nabc",
         413, nullptr},
        {"100 MB declared, asking to continue",
         "POST /v1/batch HTTP/1.1\r\nHost: t\r\nContent-Length: 104857600\r\nExpect: 100-continue\r\n\r\n",
         413, nullptr},
        {"chunked, no length",
         "POST /v1/batch HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n", 411,
         nullptr},
        {"GET on the batch endpoint", "GET /v1/batch HTTP/1.1\r\nHost: t\r\n\r\n", 405, "Allow: POST"},
        {"another path with a gzip body",
         "POST /v2/other HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nabc", 404, nullptr},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection connection(port);
        ASSERT_TRUE(connection.send(c.request));
        // Returns only once the server closes or stays silent for 20 s, so a connection kept open
        // after the answer shows up in the closedByServer() check below.
        const std::string answer = connection.receiveAll();
        EXPECT_EQ(statusOf(answer), c.status) << answer;
        if (c.header != nullptr) {
            EXPECT_NE(answer.find(c.header), std::string::npos) << answer;
        }
        EXPECT_TRUE(connection.closedByServer());
    }
    EXPECT_EQ(stored(), 0);
    // A good batch and the health check show that the refused connections left the collector
    // working.
    EXPECT_EQ(postBatch(port, batchJson(installId(1), 2).dump()).status, 200);
    httplib::Client client("127.0.0.1", port);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok\n");
}

TEST_F(CollectorServerTest, ReplayedBatchIsStoredOnceAndAnsweredWithDuplicates) {
    RunningCollector collector(m_sink);
    const std::string install = installId(7);
    const Sent first = postBatch(collector.port(), batchJson(install, 3).dump());
    const Sent again = postBatch(collector.port(), batchJson(install, 3).dump());
    // Carries seq 2 to 4: 2 and 3 are already stored and 4 is new, hence one accepted, two
    // duplicates and four rows in all.
    const Sent overlapping = postBatch(collector.port(), batchJson(install, 3, 2).dump());

    EXPECT_EQ(first.status, 200);
    // Compared as parsed JSON, so key order and spacing in the answer do not matter.
    EXPECT_EQ(json::parse(first.body), json({{"accepted", 3}, {"duplicates", 0}}));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(json::parse(again.body), json({{"accepted", 0}, {"duplicates", 3}}));
    EXPECT_EQ(json::parse(overlapping.body), json({{"accepted", 1}, {"duplicates", 2}}));
    EXPECT_EQ(stored(), 4);
}

TEST_F(CollectorServerTest, StoredEventKeepsEveryFieldAsSent) {
    RunningCollector collector(m_sink);
    json batch = batchJson(installId(8), 1);
    // Holds multi-byte UTF-8, a quote and a tab, which JSON must escape, and the text's own
    // separators; all of it has to come back byte for byte.
    const std::string params = "reporter,unity|name,\xe5\xb9\xbd\xe7\x81\xb5|quote,\"|tab,\t|pipe,a|b";
    batch["events"][0]["params"] = params;
    // A negative time is accepted, unlike a negative seq.
    batch["events"][0]["utc_ms"] = -5;
    // Fields of a later device are passed over, whatever they hold.
    batch["events"][0]["future"] = {{"name", "not this one"}, {"list", {1, 2}}};
    // Reuses the key "events" one level down, as "name" is reused above, so a reader that matched
    // keys at any depth would take the wrong value.
    batch["extra"] = {{"events", json::array()}};
    ASSERT_EQ(postBatch(collector.port(), batch.dump()).status, 200);

    sqlite3* db = nullptr;
    // The collector is still running, so the row must already be visible to another connection
    // once the 200 has been received.
    ASSERT_EQ(sqlite3_open_v2(m_file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* row = nullptr;
    ASSERT_EQ(
        sqlite3_prepare_v2(db,
                           "SELECT event_id, install_id, seq, run, utc_ms, local_time, app, version, vendor, "
                           "name, params, received_ms FROM events",
                           -1, &row, nullptr),
        SQLITE_OK);
    ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
    // For columns that are not NULL: a std::string cannot be built from a null pointer.
    const auto text = [row](int i) {
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, i)));
    };
    EXPECT_EQ(text(0), installId(8) + "-1");
    EXPECT_EQ(text(1), installId(8));
    EXPECT_EQ(sqlite3_column_int64(row, 2), 1);
    EXPECT_EQ(sqlite3_column_int64(row, 3), 3);
    EXPECT_EQ(sqlite3_column_int64(row, 4), -5);
    // Stays as sent although utc_ms was changed to -5: the two are stored independently.
    EXPECT_EQ(text(5), "2023-11-14 22:13:20");
    EXPECT_EQ(text(6), "com.moltrix.ghost");
    EXPECT_EQ(text(7), "1.0.0");
    EXPECT_EQ(text(8), "umeng");
    EXPECT_EQ(text(9), "um_plus_game_level");
    EXPECT_EQ(text(10), params);
    // The batch has no such field, so the collector supplies it; the exact value is unknown and
    // only a lower bound can be checked.
    EXPECT_GT(sqlite3_column_int64(row, 11), int64_t{1'700'000'000'000});
    // The statement must be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(row);
    sqlite3_close(db);
}

TEST_F(CollectorServerTest, ManyDevicesConnectingAtOnceAreAllStored) {
    RunningCollector collector(m_sink);
    constexpr int DEVICES = 48;
    // Sized up front so that each thread writes an element of its own and no lock is needed; it is
    // read only after all threads are joined.
    std::vector<int> statuses(DEVICES);
    std::vector<std::thread> devices;
    for (int d = 0; d < DEVICES; ++d)
        devices.emplace_back([&, d] {
            // d is captured by value because the loop goes on changing it. The ids 200 to 247 keep
            // the devices apart, so 48 times 20 gives 960 distinct rows.
            statuses[d] = postBatch(collector.port(), batchJson(installId(200 + d), 20).dump()).status;
        });
    for (auto& device : devices)
        device.join();
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), DEVICES);
    EXPECT_EQ(stored(), DEVICES * 20);
}

TEST_F(CollectorServerTest, SlowClientsAreDroppedWhileOthersAreServed) {
    services::collector::ServerLimits limits;
    // Short, so that the stalled connections are dropped well within the 20 s the raw socket
    // waits.
    limits.ioTimeoutSeconds = 1;
    // Six stalled connections leave two threads for the good batches.
    limits.connectionThreads = 8;
    RunningCollector collector(m_sink, {}, limits);
    const int port = collector.port();
    // Fewer than the threads: each holds one until its read times out.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 3; ++i) {
        // Held by pointer because RawConnection can be neither copied nor moved.
        slow.push_back(std::make_unique<RawConnection>(port));
        // No blank line follows, so the server is left waiting for more headers.
        ASSERT_TRUE(slow.back()->send("POST /v1/batch HTTP/1.1\r\nHost: t\r\n"));
    }
    for (int i = 0; i < 3; ++i) {
        slow.push_back(std::make_unique<RawConnection>(port));
        // Here the headers are complete and the body stalls after 12 of 1000 bytes, which
        // exercises the other read.
        ASSERT_TRUE(slow.back()->send("POST /v1/batch HTTP/1.1\r\nHost: t\r\nContent-Encoding: gzip\r\n"
                                      "Content-Length: 1000\r\n\r\nonly a start"));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(postBatch(port, batchJson(installId(100 + i), 2).dump()).status, 200);
    for (auto& connection : slow) {
        // Any answer is ignored; the call is needed because it sets what closedByServer() reports.
        connection->receiveAll();
        EXPECT_TRUE(connection->closedByServer());
    }
    // Five good batches of two events; the stalled requests added nothing.
    EXPECT_EQ(stored(), 10);
}

TEST_F(CollectorServerTest, LogNamesNeitherInstallIdNorKey) {
    auto capture = std::make_shared<CaptureSink>();
    Log::addSink(capture);
    {
        // The inner scope ends the collector, which joins its server thread, before the capture is
        // removed, so lines logged late are still seen.
        RunningCollector collector(m_sink);
        const std::string install = installId(0xabcdef);
        postBatch(collector.port(), batchJson(install, 2).dump());
        postBatch(collector.port(), batchJson(install, 2).dump(), "another-key");
        // The id ends in 99 while seq is 1, so this batch is refused over a field that contains
        // the install id, where an error message could easily quote it.
        postBatch(collector.port(), withEvent([&](json& b) {
                      b["install_id"] = install;
                      b["events"][0]["id"] = install + "-99";
                  }));
    }
    Log::removeSink(capture);
    // One line for each of the three posts, accepted or refused. This also keeps the two checks
    // below from passing merely because nothing was logged.
    EXPECT_EQ(capture->count("collect: "), 3u);
    EXPECT_FALSE(capture->contains(installId(0xabcdef)));
    EXPECT_FALSE(capture->contains(TEST_KEY));
}

} // namespace
} // namespace ghost::servicestest
