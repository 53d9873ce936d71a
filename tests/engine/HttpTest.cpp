/*
 * Runs HttpClient against real servers on the loopback address and checks bodies, statuses, error
 * texts and limits. A request is started by get, postForm or getAsset and moves on when the test
 * calls poll, so the tests loop over poll until isDone, with a bound on real time. Handlers run on
 * the server's thread; a test that needs a slow answer parks its handler in hold() and lets it go
 * with release(). The redirect, encoding and decoding rules are also checked as plain functions
 * over tables of rows, with no server.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/Application.h"
#include "engine/Clock.h"
#include "engine/Http.h"
#include "testing/HeadlessEngine.h"
#include "tests/LocalHttpServer.h"

namespace {

using ghost::HttpClient;
using ghost::HttpRequestPtr;

/// A server on 127.0.0.1 with an OS-chosen port, run on its own thread for one test.
class LocalServer {
public:
    LocalServer() { m_http.start(); }
    // Stopped here, before the lock and signal a held handler waits on are gone.
    ~LocalServer() {
        // Goes first, so that a handler still in hold() returns now instead of sitting out its ten
        // seconds while the server stops.
        release();
        m_http.stop();
    }
    httplib::Server& server() { return m_http.routes(); }
    std::string url(const std::string& path) const { return m_http.url(path); }

    /// Blocks a handler until release() (or a generous bound), to hold a request open.
    void hold() {
        std::unique_lock lock(m_mutex);
        // The predicate covers a release() that came before the wait and a spurious wake-up; since
        // m_released is never set back, later calls return at once.
        m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

private:
    // Being the first member it is destroyed last, after the mutex and the signal, so the
    // destructor has to stop it by hand.
    ghost::testsupport::LocalHttpServer m_http;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

/// The network is a real other party: poll until done, bounded generously.
bool pollUntilDone(HttpClient& client, const HttpRequestPtr& request) {
    // Uses the real clock even when the client was given a ManualClock, whose time would not move
    // by itself in this loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!request->isDone() && std::chrono::steady_clock::now() < deadline) {
        client.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks the request again instead of reporting the deadline, so one that finished in the last
    // poll still counts as done.
    return request->isDone();
}

int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then reads back which one it was.
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd); // nothing listens there now
    return ntohs(addr.sin_port);
}

TEST(Http, GetSucceedsWithBodyAndStatus) {
    LocalServer s;
    s.server().Get("/cfg", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"a\":1}", "application/json");
    });
    HttpClient client;
    auto r = client.get(s.url("/cfg"));
    // Starting a request does not complete it: the result comes through poll().
    EXPECT_FALSE(r->isDone());
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_FALSE(r->failed()) << r->error();
    EXPECT_EQ(r->status(), 200);
    EXPECT_EQ(r->body(), "{\"a\":1}");
    EXPECT_EQ(client.inFlight(), 0u);
}

TEST(Http, PostSendsTheFormEncodedInOrder) {
    LocalServer s;
    std::string received, contentType;
    s.server().Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
        received = req.body;
        contentType = req.get_header_value("Content-Type");
        res.set_content("ok", "text/plain");
    });
    HttpClient client;
    auto r = client.postForm(s.url("/form"), {{"b", "x y"}, {"a", "1&2=3"}, {"name", "\xe4\xb8\xad"}});
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_FALSE(r->failed()) << r->error();
    // The fields keep the order given, b before a, and a space becomes %20, not a plus sign. In
    // the value 1&2=3 the separators are escaped to %26 and %3D, so they can't be taken for the
    // form's own, and the Chinese character goes out as its three UTF-8 bytes.
    EXPECT_EQ(received, "b=x%20y&a=1%262%3D3&name=%E4%B8%AD");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
}

TEST(Http, ServerErrorIsAFailureWithItsBody) {
    LocalServer s;
    s.server().Get("/boom", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("down", "text/plain");
    });
    HttpClient client;
    auto r = client.get(s.url("/boom"));
    ASSERT_TRUE(pollUntilDone(client, r));
    // A 500 counts as failed although the exchange itself worked; status and body stay readable so
    // that the caller can see what the server said.
    EXPECT_TRUE(r->failed());
    EXPECT_EQ(r->status(), 500);
    EXPECT_EQ(r->error(), "HTTP 500");
    EXPECT_EQ(r->body(), "down");
}

TEST(Http, SlowServerTimesOut) {
    LocalServer s;
    s.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        s.hold();
        res.set_content("late", "text/plain");
    });
    ghost::HttpSettings settings;
    // Far below the ten seconds of hold(), so the client gives up before the handler answers.
    settings.totalTimeoutMs = 200;
    HttpClient client(settings);
    auto r = client.get(s.url("/slow"));
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_TRUE(r->failed());
    // Leaves out the first letter to match the text with either a capital or a small t.
    EXPECT_NE(r->error().find("imed out"), std::string::npos) << r->error();
    s.release();
}

TEST(Http, WithAClockTheTotalTimeOutIsThatClocksTime) {
    LocalServer s;
    std::atomic<bool> arrived{false};
    s.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        arrived = true;
        s.hold();
        res.set_content("late", "text/plain");
    });
    ghost::ManualClock clock;
    ghost::HttpSettings settings;
    settings.totalTimeoutMs = 200;
    HttpClient client(settings, &clock);
    auto r = client.get(s.url("/slow"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits until the handler has the request, so that the time-out below hits a transfer which is
    // really under way. The real time spent here doesn't count, because the client measures its
    // total on the manual clock.
    while (!arrived && std::chrono::steady_clock::now() < deadline)
        client.poll();
    ASSERT_TRUE(arrived);

    // 0.199 s is one millisecond short of the 200 ms limit; the next 0.001 s reaches it exactly,
    // and that is already enough to time out.
    clock.advance(0.199);
    client.poll();
    EXPECT_FALSE(r->isDone()) << "199 ms on the clock is not yet the time-out";
    clock.advance(0.001);
    client.poll();
    ASSERT_TRUE(r->isDone());
    EXPECT_TRUE(r->failed());
    // Zero bytes received, because the handler is still in hold() and has sent nothing.
    EXPECT_EQ(r->error(), "Operation timed out after 200 milliseconds with 0 bytes received");
    EXPECT_EQ(client.inFlight(), 0u);
    s.release();
}

TEST(Http, RefusedConnectionFails) {
    HttpClient client;
    auto r = client.get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_TRUE(r->failed());
    EXPECT_FALSE(r->error().empty());
    // No response came, so there is no HTTP status and it stays 0; callers have to look at
    // failed() and error().
    EXPECT_EQ(r->status(), 0);
}

TEST(Http, BodyOverTheCapIsAFailureNotAnAllocation) {
    LocalServer s;
    s.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(64 * 1024, 'x'), "text/plain");
    });
    ghost::HttpSettings settings;
    // The server sends 64 KiB, 64 times this cap.
    settings.maxBodyBytes = 1024;
    HttpClient client(settings);
    auto r = client.get(s.url("/big"));
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_TRUE(r->failed());
    EXPECT_EQ(r->error(), "response body exceeds 1024 bytes");
    // What arrived before the cap was hit is not handed out, so a cut-off body can't be mistaken
    // for a whole one.
    EXPECT_TRUE(r->body().empty());
}

TEST(Http, OnlyTheAssetReadReachesFileLocations) {
    ghost::testing::HeadlessEngine h;
    const auto file = h.dataDir() / "gbcfg.json";
    ASSERT_TRUE(ghost::writeFileAtomically(file, "{\"k\":\"v\"}"));
    HttpClient client;
    auto ok = client.getAsset("file://" + file.string());
    auto missing = client.getAsset("file://" + (h.dataDir() / "absent.json").string());
    // The same existing file that getAsset reads, so a failure here comes from the scheme and not
    // from a missing file.
    auto web = client.get("file://" + file.string());
    auto form = client.postForm("file://" + file.string(), {{"did", "x"}});
    for (const auto& r : {ok, missing, web, form})
        ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_FALSE(ok->failed()) << ok->error();
    EXPECT_EQ(ok->body(), "{\"k\":\"v\"}");
    EXPECT_TRUE(missing->failed());
    EXPECT_FALSE(missing->error().empty());
    for (const auto& r : {web, form}) {
        EXPECT_TRUE(r->failed());
        EXPECT_TRUE(r->body().empty());
    }
}

TEST(Http, RedirectsAreFollowedOnlyWithinTheOrigin) {
    LocalServer home;
    LocalServer elsewhere;
    std::atomic<int> elsewhereHits{0};
    elsewhere.server().Post("/steal", [&](const httplib::Request&, httplib::Response& res) {
        ++elsewhereHits;
        res.set_content("stolen", "text/plain");
    });
    home.server().Post("/away", [&](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere.url("/steal"), 307);
    });
    home.server().Post(
        "/same", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/landed", 307); });
    home.server().Post("/landed", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("form " + req.body, "text/plain");
    });
    home.server().Post("/see-other", [](const httplib::Request&, httplib::Response& res) {
        // 303 asks for a GET of the new place, so the form is not sent on and the Get route below
        // answers.
        res.set_redirect("/fetched", 303);
    });
    home.server().Get("/fetched", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("fetched", "text/plain");
    });
    home.server().Get("/loop",
                      [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });

    HttpClient client;
    const ghost::FormFields form{{"did", "device"}, {"package_name", "com.example"}};
    auto away = client.postForm(home.url("/away"), form);
    auto same = client.postForm(home.url("/same"), form);
    auto seeOther = client.postForm(home.url("/see-other"), form);
    auto loop = client.get(home.url("/loop"));
    for (const auto& r : {away, same, seeOther, loop})
        ASSERT_TRUE(pollUntilDone(client, r));

    EXPECT_TRUE(away->failed());
    EXPECT_NE(away->error().find("refused"), std::string::npos) << away->error();
    // The refusal has to come before the request is sent: an error after the hit would be too late
    // for the form's data.
    EXPECT_EQ(elsewhereHits.load(), 0) << "the form must not reach another origin";
    EXPECT_FALSE(same->failed()) << same->error();
    // The relative target "/landed" was resolved against the home server, and the form arrived
    // there unchanged.
    EXPECT_EQ(same->body(), "form did=device&package_name=com.example");
    EXPECT_FALSE(seeOther->failed()) << seeOther->error();
    EXPECT_EQ(seeOther->body(), "fetched");
    EXPECT_TRUE(loop->failed());
    EXPECT_EQ(loop->error(), "more than 5 redirects");
}

TEST(Http, ARedirectMayNotLeaveTheOriginOrDropTls) {
    struct Row {
        const char* from;
        const char* to;
        bool allowed;
    };
    // An origin is scheme, host and port. Host names compare without regard to case, and :443
    // equals no port for https. Going from http to https on the same host is the one change of
    // scheme allowed; the way back is refused. The host must match as a whole: cfg.example.evil
    // merely begins with the right name.
    const std::array rows{
        Row{"https://cfg.example/a", "https://cfg.example/b?x=1", true},
        Row{"https://cfg.example/a", "https://CFG.example:443/b", true},
        Row{"http://cfg.example/a", "https://cfg.example/a", true},
        Row{"https://cfg.example/a", "http://cfg.example/a", false},
        Row{"https://cfg.example/a", "https://other.example/a", false},
        Row{"https://cfg.example/a", "https://cfg.example.evil/a", false},
        Row{"http://127.0.0.1:8000/a", "http://127.0.0.1:8001/a", false},
        Row{"http://cfg.example/a", "https://other.example/a", false},
        Row{"http://cfg.example/a", "file:///etc/passwd", false},
        Row{"http://cfg.example/a", "not a url", false},
    };
    // redirectRefusal returns the reason for refusing, so an empty string means the redirect may
    // be followed.
    for (const auto& row : rows)
        EXPECT_EQ(HttpClient::redirectRefusal(row.from, row.to).empty(), row.allowed)
            << row.from << " -> " << row.to;
}

TEST(Http, OtherSchemesAreRefused) {
    HttpClient client;
    auto r = client.get("ftp://127.0.0.1/x");
    ASSERT_TRUE(pollUntilDone(client, r));
    EXPECT_TRUE(r->failed());
}

TEST(Http, PercentEncodingKeepsOnlyUnreservedCharacters) {
    struct Row {
        const char* in;
        const char* out;
    };
    const std::array<Row, 5> rows{{
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"\n/?#", "%0A%2F%3F%23"},
        {"", ""},
    }};
    for (const auto& row : rows)
        EXPECT_EQ(HttpClient::percentEncode(row.in), row.out) << row.in;
    // The second argument names extra characters to leave as they are: a path keeps its slashes
    // while the space and the # are still escaped.
    EXPECT_EQ(HttpClient::percentEncode("/a b/c#d", "/"), "/a%20b/c%23d");
    EXPECT_EQ(HttpClient::encodeForm({{"a", "1"}, {"b", "x y"}}), "a=1&b=x%20y");
}

TEST(Http, PercentDecodingUndoesTheEncodingAndLeavesBrokenEscapesAlone) {
    struct Row {
        const char* in;
        bool plusIsSpace;
        // A std::string and not a const char*, because the last row expects a zero byte, at which
        // a C string would end.
        std::string out;
    };
    // A plus sign becomes a space only on request, as form data needs it. An escape that is cut
    // short or has no hex digits is copied as it stands and decoding goes on behind it: %zz%41
    // gives %zzA.
    const std::array<Row, 7> rows{{
        {"a%20b%2Bc%2f", false, "a b+c/"},
        {"a+b", false, "a+b"},
        {"a+b", true, "a b"},
        {"100%", false, "100%"},
        {"%4", false, "%4"},
        {"%zz%41", false, "%zzA"},
        {"%00x", false, std::string("\0x", 2)},
    }};
    for (const auto& row : rows)
        EXPECT_EQ(HttpClient::percentDecode(row.in, row.plusIsSpace), row.out) << row.in;
    // Holds a control character, a space, a plus, a percent sign, a slash and a byte that is not
    // valid UTF-8, to show that the round trip works on bytes and not on text.
    const std::string bytes = "\x01 +%/\xff";
    EXPECT_EQ(HttpClient::percentDecode(HttpClient::percentEncode(bytes)), bytes);
}

} // namespace
