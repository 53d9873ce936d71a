/*
 * Drives the configuration service over HTTP on the loopback and checks what it serves, refuses
 * and logs. A typical test lays out files and links below root(), calls start() and then sends
 * requests, since the start-up check sees just what is there by then. Files written after start()
 * show that the service reads a changed file again. Well-formed requests go through post() or
 * httplib, while RawClient sends hand-written bytes where the exact request, the connection's life
 * or a malformed message matters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <httplib.h>
#include <string>
#include <utility>
#include <vector>

#include "engine/Application.h"
#include "tests/services/ConfigServiceFixture.h"

namespace {

using namespace ghost::servicetest;

// Reads one of the assets in the source tree, which stand here for valid configurations. An asset
// that cannot be read becomes an empty text, so the failure shows up later, as a wrong status in
// the test that uses it.
std::string shippedAsset(const char* name) {
    return ghost::readTextFile(std::filesystem::path(GHOST_SOURCE_DIR) / "assets" / name).value_or("");
}

TEST_F(ConfigServiceTest, RefusesBrokenFilesAndNamesThatAreNotPlainIdentifiers) {
    write("game/default/gbcfg.json", R"({"channel":"default"})");
    // This file parses as JSON but breaks a rule on its content: the app id lacks its key half. It
    // tests the check of the content, not of the syntax.
    write("game/beta/adcfg.json", R"({"vendorList":[{"name":"TopOn","appid":"t"}]})");
    m_dir.write("gbcfg.json", R"({"appname":"outside the root"})");
    start();

    EXPECT_EQ(post(GB_PATH, "game", "beta"), 200) << "falls back to default/";
    // The beta folder has its own adcfg.json, so the broken file is reported as 500. The 404 below
    // is for a well-formed name with no such file in its folder.
    EXPECT_EQ(post(AD_PATH, "game", "beta"), 500);
    EXPECT_EQ(post(AD_PATH, "game", "default"), 404);
    // Climbing out through the package, climbing out through the channel, an empty name and a
    // space all get 400. That keeps a bad name apart from the 404 of a good name without a file.
    const std::vector<std::pair<std::string, std::string>> refused = {{"..", "default"},
                                                                      {"game/../..", "default"},
                                                                      {"game", "../default"},
                                                                      {"", "default"},
                                                                      {"game", "a b"}};
    for (const auto& [package, channel] : refused)
        EXPECT_EQ(post(GB_PATH, package, channel), 400) << package << " " << channel;

    // A file is read again once it changed: the fixed one is served.
    write("game/beta/adcfg.json", shippedAsset("adcfg.json"));
    EXPECT_EQ(post(AD_PATH, "game", "beta"), 200);

    stop();
    // Three posts at the start, five refused names and one post after the repair make 9, so
    // refused requests leave their line in the log too.
    EXPECT_EQ(m_log->count("config-service: 127.0.0.1 POST "), 9u);
}

// The tree is checked before the first request: each bad file is one line at start-up, the
// good ones are served, and a fixed file is served without a restart.
TEST_F(ConfigServiceTest, AtStartUpEveryFileItRefusesIsOneLine) {
    write("game/default/gbcfg.json", R"({"channel":"default"})");
    write("game/default/adcfg.json", shippedAsset("adcfg.json"));
    write("game/beta/adcfg.json", R"({"vendorList":[{"name":"TopOn","appid":"t"}]})");
    write("other/default/gbcfg.json", "{not json");
    // A file of another name is neither counted nor refused, as the totals below show.
    write("other/default/notes.txt", "not a configuration");
    m_dir.write("outside/gbcfg.json", R"({"channel":"outside"})");
    // The link lies inside the root but its target does not, so a check of the path alone would
    // accept it.
    std::filesystem::create_directories(root() / "other" / "linked");
    std::filesystem::create_symlink(m_dir.path() / "outside" / "gbcfg.json",
                                    root() / "other" / "linked" / "gbcfg.json");
    start();

    // The lists are compared whole, so the order of the lines counts as well: sorted by path. A
    // file with several problems still gets one line, with the number of problems and the first of
    // them.
    const std::vector<std::string> refused{
        "config-service: refused game/beta/adcfg.json: 2 problem(s), first at /vendorList/0/appid: the TopOn "
        "app id is not \"APPID|APPKEY\": the app key is missing",
        "config-service: refused other/default/gbcfg.json: 1 problem(s), first at line 1, column 3: not "
        "valid "
        "JSON",
        "config-service: refused other/linked/gbcfg.json: it resolves outside the root"};
    EXPECT_EQ(m_log->linesContaining("config-service: refused "), refused);
    // The 5 are the two files in game/default, the one in game/beta, and the gbcfg.json of
    // other/default and of other/linked. The link is counted, notes.txt is not.
    EXPECT_TRUE(m_log->contains("(5 files checked, 3 refused)"));

    EXPECT_EQ(post(GB_PATH, "game", "default"), 200);
    write("game/beta/adcfg.json", shippedAsset("adcfg.json"));
    EXPECT_EQ(post(AD_PATH, "game", "beta"), 200);
}

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Shared by the tests below. One of them compares the answer's body with this text, so the service
// has to send the file byte for byte.
const char* const GLOBAL_FILE = R"({"appname":"Served Ghost","channel":"default"})";

TEST_F(ConfigServiceTest, ServesNothingWhoseRealPathLeavesTheRoot) {
    write("game/default/gbcfg.json", GLOBAL_FILE);
    m_dir.write("outside/default/gbcfg.json", R"({"appname":"outside the root"})");
    // Each outside link leads to a gbcfg.json that exists, so the 403 answers below come from
    // where the file really lies and not from a missing file. The first write has to come before
    // the links, because they are created inside the game folder.
    fs::create_directory_symlink(m_dir.path() / "outside" / "default", root() / "game" / "beta");
    fs::create_directory_symlink(m_dir.path() / "outside", root() / "elsewhere");
    fs::create_directory_symlink(root() / "game" / "default", root() / "game" / "alias");
    fs::create_directory(root() / "linked");
    fs::create_symlink(m_dir.path() / "outside" / "default" / "gbcfg.json", root() / "linked" / "gbcfg.json");
    fs::create_directory_symlink(root() / "linked", root() / "game" / "indirect");
    start();

    EXPECT_EQ(post(GB_PATH, "game", "alias"), 200) << "a link that stays inside is served";
    // game/default has a good file, yet a channel that leads outside is refused and does not fall
    // back to it.
    EXPECT_EQ(post(GB_PATH, "game", "beta"), 403) << "a channel folder linked outside";
    EXPECT_EQ(post(GB_PATH, "elsewhere", "default"), 403) << "a package folder linked outside";
    EXPECT_EQ(post(GB_PATH, "game", "indirect"), 403) << "a file linked outside, through an inside link";
    EXPECT_TRUE(m_log->contains("outside the root")) << "the refusal says why";
}

TEST_F(ConfigServiceTest, OtherMethodsOnTheConfigurationEndpointsAre405WithAllow) {
    write("game/default/gbcfg.json", GLOBAL_FILE);
    start();
    for (const std::string& path : {GB_PATH, AD_PATH}) {
        for (const char* method : {"GET", "HEAD", "DELETE", "OPTIONS", "PUT"}) {
            // Each method gets a new connection, so one answer cannot be mistaken for the next.
            // HEAD is read without waiting for a body, because an answer to HEAD has none even
            // when its headers give a length.
            RawClient client(port());
            ASSERT_TRUE(client.send(std::string(method) + " " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"));
            // No body was declared: the answer comes at once, not after a read time-out.
            const std::string answer = client.readAnswer(3s, std::string_view(method) != "HEAD");
            // rfind with position 0 looks at the start of the text alone, so a result of 0 means
            // "begins with". The raw-socket tests here use it for the status line.
            EXPECT_EQ(answer.rfind("HTTP/1.1 405 ", 0), 0u) << method << " " << path << ": " << answer;
            EXPECT_NE(answer.find("\r\nAllow: POST\r\n"), std::string::npos) << answer;
        }
    }
    // A path that is no endpoint is 404 whatever the method; 405 is for known paths.
    RawClient other(port());
    ASSERT_TRUE(other.send("GET /appserver/index.php/Other HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(other.readAnswer(3s).rfind("HTTP/1.1 404 ", 0), 0u);
}

TEST_F(ConfigServiceTest, AnIfNoneMatchOfTheServedFileIs304UntilTheFileChanges) {
    write("game/default/gbcfg.json", GLOBAL_FILE);
    start();
    httplib::Client client("127.0.0.1", port());
    const auto first = client.Post(GB_PATH.c_str(), FORM, "application/x-www-form-urlencoded");
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string etag = first->get_header_value("ETag");
    // The tag must be quoted and not empty between the quotes. Starting with a quote also means it
    // is a strong tag, without the W/ prefix.
    ASSERT_EQ(etag.size() > 2 && etag.front() == '"' && etag.back() == '"', true) << etag;
    EXPECT_FALSE(first->get_header_value("Last-Modified").empty());
    EXPECT_EQ(first->body, GLOBAL_FILE);

    struct Case {
        std::string ifNoneMatch;
        int status;
    };
    // The accepted forms are the tag itself, the tag inside a list, its weak form and the
    // wildcard. A tag that does not match gets the full answer with 200.
    for (const Case& c : {Case{etag, 304}, Case{"\"other\", " + etag, 304}, Case{"W/" + etag, 304},
                          Case{"*", 304}, Case{"\"other\"", 200}}) {
        const auto res = client.Post(GB_PATH.c_str(), {{"If-None-Match", c.ifNoneMatch}}, FORM,
                                     "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << c.ifNoneMatch;
        EXPECT_EQ(res->status, c.status) << c.ifNoneMatch;
        if (c.status == 304) {
            EXPECT_TRUE(res->body.empty());
            EXPECT_EQ(res->get_header_value("ETag"), etag);
        }
    }

    // The new text has 40 bytes against the 46 of GLOBAL_FILE, so the two versions differ in size
    // as well as in content.
    write("game/default/gbcfg.json", R"({"appname":"Changed Ghost, same folder"})");
    const auto changed =
        client.Post(GB_PATH.c_str(), {{"If-None-Match", etag}}, FORM, "application/x-www-form-urlencoded");
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200) << "a changed file is a new answer";
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

TEST_F(ConfigServiceTest, OneKeptAliveConnectionCarriesManyRequests) {
    write("game/default/gbcfg.json", GLOBAL_FILE);
    start();
    RawClient client(port());
    for (int i = 0; i < 50; ++i) {
        // The loop uses ASSERT, since after one failed exchange the later answers on this
        // connection would mean nothing.
        ASSERT_TRUE(client.send(postRequest(GB_PATH))) << "request " << i;
        const std::string answer = client.readAnswer();
        ASSERT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << "request " << i << ": " << answer;
        ASSERT_FALSE(client.closed()) << "closed after request " << i;
    }
    // Two requests in one packet are both answered, in order.
    ASSERT_TRUE(client.send(postRequest(GB_PATH) + postRequest("/health")));
    // The two requests get different statuses, 200 and then 405, which is what makes the order of
    // the answers visible.
    EXPECT_EQ(client.readAnswer().rfind("HTTP/1.1 200 ", 0), 0u);
    const std::string health = client.readAnswer();
    EXPECT_EQ(health.rfind("HTTP/1.1 405 ", 0), 0u) << health;
    EXPECT_NE(health.find("\r\nAllow: GET, HEAD\r\n"), std::string::npos) << health;
}

TEST_F(ConfigServiceTest, MalformedRequestsAreRefusedAndTheConnectionClosed) {
    start();
    struct Case {
        std::string request;
        const char* status;
    };
    // Left open on purpose: there is no blank line yet, so each case adds its own headers and ends
    // the request itself. Inside this test the name hides the post() helper.
    const std::string post = "POST " + GB_PATH + " HTTP/1.1\r\nHost: x\r\n";
    // The cases cover a line that is no request, a method in lower case (methods are
    // case-sensitive), an unsupported version, a chunked body instead of a length, two lengths
    // that disagree, a length too large for 64 bits, a header line of over 9000 bytes and a header
    // continued on a line that starts with a space.
    const std::vector<Case> cases = {
        {"NOT A REQUEST LINE\r\n\r\n", "400"},
        {"get / HTTP/1.1\r\n\r\n", "400"},
        {"GET /health HTTP/2.0\r\n\r\n", "505"},
        {post + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "411"},
        {post + "Content-Length: 4\r\nContent-Length: 5\r\n\r\nabcde", "400"},
        {post + "Content-Length: 99999999999999999999999\r\n\r\n", "413"},
        {post + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n", "431"},
        {post + " folded\r\n\r\n", "400"},
    };
    for (const Case& c : cases) {
        RawClient client(port());
        ASSERT_TRUE(client.send(c.request));
        const std::string answer = client.readAnswer(10s);
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status + " ", 0), 0u) << c.request.substr(0, 60);
        // Closing matters because the rest of a malformed request could otherwise be read as a new
        // one, such as the chunk "5\r\nhello" after the 411.
        EXPECT_TRUE(client.waitUntilClosed(10s)) << c.request.substr(0, 60);
    }
    EXPECT_EQ(m_log->count(" refused -> "), cases.size()) << "one line for each";

    // The absolute form of a target names its path.
    write("game/default/gbcfg.json", GLOBAL_FILE);
    // The file is written just before this, so none of the refusals above depended on a
    // configuration being there.
    RawClient absolute(port());
    ASSERT_TRUE(absolute.send(postRequest("http://127.0.0.1" + GB_PATH)));
    EXPECT_EQ(absolute.readAnswer().rfind("HTTP/1.1 200 ", 0), 0u);
}

} // namespace
