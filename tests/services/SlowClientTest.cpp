/*
 * Holds raw connections open with unfinished requests and checks that the service still answers
 * others, ends slow requests at its deadline and shuts down on time. Each test sets its options
 * and files before start(), then drives the service through RawClient sockets, with ordinary
 * requests beside them where needed.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/services/ConfigServiceFixture.h"

namespace {

using namespace ghost::servicetest;
using namespace std::chrono_literals;

// The blank line that would end the headers is left out, so the server has to keep waiting for
// more.
const std::string HALF_REQUEST = "POST /appserver/index.php/GetGBConfig HTTP/1.1\r\nHost: 127.0.0.1\r\n";

class SlowClientTest : public ConfigServiceTest {
protected:
    /// count connections, each with half a request sent and nothing more.
    std::vector<std::unique_ptr<RawClient>> holdSlowClients(int count) {
        // The caller must keep the returned vector: the clients are owned by it, and the test
        // needs their connections open.
        std::vector<std::unique_ptr<RawClient>> slow;
        for (int i = 0; i < count; ++i) {
            slow.push_back(std::make_unique<RawClient>(port()));
            EXPECT_TRUE(slow.back()->connected() && slow.back()->send(HALF_REQUEST)) << i;
        }
        return slow;
    }
};

TEST_F(SlowClientTest, OthersAreAnsweredWhileManySlowClientsHoldConnections) {
    m_options.requestDeadline = 60s;
    write("game/default/gbcfg.json", R"({"channel":"default"})");
    start();
    const auto slow = holdSlowClients(100);

    httplib::Client health("127.0.0.1", port());
    // The 5 second limit is far below the 60 second deadline, so an answer can't be the result of
    // slow clients having timed out first.
    health.set_read_timeout(5, 0);
    const auto res = health.Get("/health");
    ASSERT_TRUE(res) << "health was not answered while slow clients waited";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(post(GB_PATH, "game", "default"), 200);
    for (const auto& client : slow)
        EXPECT_FALSE(client->closed()) << "a slow client within its deadline is left alone";
}

TEST_F(SlowClientTest, ATricklingClientIsCutOffByTheRequestDeadline) {
    m_options.requestDeadline = 300ms;
    start();
    RawClient slow(port());
    ASSERT_TRUE(slow.send(HALF_REQUEST));
    // A header line every 50 ms never lets a read time out; only a deadline on the whole
    // request ends it. 400 lines is 20 s, far beyond the deadline.
    int lines = 0;
    while (lines < 400 && !slow.closed()) {
        // Once the server has sent something, no more header lines go out and the loop only waits
        // for the close. At 50 ms a line, the 300 ms deadline should come after about six lines.
        if (slow.waitForData(50ms)) continue;
        if (!slow.send("X-Slow: " + std::to_string(lines++) + "\r\n")) break;
    }
    EXPECT_LT(lines, 400) << "the slow client was never cut off";
    EXPECT_TRUE(slow.waitUntilClosed(10s));
    // rfind with position 0 matches only at the start, so this is a prefix test on the status
    // line.
    EXPECT_EQ(slow.received().rfind("HTTP/1.1 408 ", 0), 0u) << slow.received();
}

TEST_F(SlowClientTest, AnOversizedBodyIsRefusedFromItsDeclaredLength) {
    start();
    RawClient client(port());
    // Unlike HALF_REQUEST, these headers are complete; only the declared body is missing.
    ASSERT_TRUE(client.send("POST /appserver/index.php/GetGBConfig HTTP/1.1\r\nHost: x\r\n"
                            "Content-Length: 1000000\r\n\r\n"));
    // Refused before any of the body is sent: no wait for a read time-out.
    const std::string answer = client.readAnswer(3s);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413 ", 0), 0u) << answer;
    EXPECT_TRUE(client.waitUntilClosed(10s));
}

TEST_F(SlowClientTest, SlowClientsDoNotHoldUpShutdown) {
    m_options.requestDeadline = 60s;
    start();
    const auto slow = holdSlowClients(5);
    // No configuration was written in this test, so 404 is the expected answer and proves that
    // requests are handled before stop is called.
    ASSERT_EQ(post(GB_PATH, "game", "default"), 404) << "the service is serving";
    EXPECT_TRUE(stop(3s)) << "stop waited on slow clients";
    // With a 60 second deadline, a close within 10 seconds comes from the shutdown, not from the
    // deadline.
    for (const auto& client : slow)
        EXPECT_TRUE(client->waitUntilClosed(10s));
}

} // namespace
