/*
 * Runs the remote configuration refresh and a file download against a real local HTTP server and
 * checks what is applied, stored, logged and passed to the bridge. A refresh asks for the global
 * configuration first and the advertising configuration second; the tests script these answers as
 * number 0 and number 1. What the first answer brings can already change the second request, and
 * its kind decides whether the second request is made at all. Requests move on only while the
 * engine runs frames, and the server answers on its own thread, so the waits have a limit in real
 * time. The world always has to go before the server.
 */
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "tests/LocalHttpServer.h"
#include "tests/sdk/ConfigServiceSupport.h"
#include "tests/sdk/FlowSupport.h"

namespace {

using flowtest::AD_PATH;
using flowtest::ConfigService;
using flowtest::Fields;
using flowtest::FlowWorld;
using flowtest::GB_PATH;
using Tarn::TARNManager;
using Tarn::TARNUtil;

const std::string PACKAGED = R"({"appname":"Ghost","appdesc":"packaged","channel":"test"})";
// Differs from the packaged text in the application name, so m_appname tells which configuration
// is in force.
const std::string REMOTE_GB = R"({"appname":"Remote Ghost","appdesc":"remote","channel":"test"})";

// Its one placement, gethint_rv, is what the tests look up to see that the advertising
// configuration was really applied.
const char* AD_ANSWER = R"({
  "vendorList": [ { "name": "Unity", "appid": "7654321" } ],
  "placeList": [
    { "name": "gethint_rv", "type": "RewardVideo", "launchTime": 0, "show": true,
      "adList": [ { "source": "Unity", "adid": "unit_rv", "loadSecond": 0, "showTimes": 0 } ] }
  ]
})";

class RemoteRefresh : public ::testing::Test {
protected:
    // The service address has to be in place before any refresh builds its URLs. EXPECT is used
    // because the ASSERT macros return from the function, which a constructor does not allow.
    RemoteRefresh() : world(PACKAGED) {
        Tarn::SdkSettings::setOverrides(service.base(), std::nullopt);
        EXPECT_TRUE(TARNManager::init());
    }

    /// Runs the global refresh to its end while frames go on; bounded in real time because
    /// a real server thread is on the other side.
    int refresh() { return flowtest::runToEnd(world, TARNManager::updateRemoteConfig()); }

    // The form both requests must send. Only the package name varies between the tests, and the os
    // is Android even though the world is headless.
    Fields expectedForm(const std::string& packageName) {
        return {{"did", TARNUtil::DeviceID()},
                {"package_name", packageName},
                {"channel", "test"},
                {"os", "Android"}};
    }

    // Members are destroyed in reverse order, so the world and its open connections go first and
    // the service stops after them. The constructor also needs the service to hand out its
    // address.
    ConfigService service;
    FlowWorld world;
};

TEST_F(RemoteRefresh, FirstRefreshAppliesAndStoresBothConfigurations) {
    service.answer(0, {200, REMOTE_GB});
    service.answer(1, {200, AD_ANSWER});

    refresh();

    EXPECT_EQ(TARNManager::m_appname, "Remote Ghost");
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), REMOTE_GB);
    const auto sent = world.bridge->callsOf("setGBConfig");
    ASSERT_EQ(sent.size(), 1u);
    // The bridge receives the answer's text unchanged, the same text that was stored.
    EXPECT_EQ(sent[0].texts(), (std::vector<std::string>{"<null>", REMOTE_GB}));
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG), std::string(AD_ANSWER));
    EXPECT_NE(TARNManager::m_adManager->getPlacement("gethint_rv"), nullptr);

    const auto identifier = world.engine().app().identifier();
    EXPECT_EQ(service.forms(0), std::vector<Fields>{expectedForm(identifier)});
    EXPECT_EQ(service.forms(1), std::vector<Fields>{expectedForm(identifier)});
    auto& log = world.headless().log();
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver updateRemoteConfig " + service.base() + GB_PATH));
    EXPECT_TRUE(log.contains("TARNMSG AdvertManager updateRemoteConfig " + service.base() + AD_PATH));
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver get remote config " + REMOTE_GB));
}

TEST_F(RemoteRefresh, AnUnchangedAnswerChangesNothing) {
    service.answer(0, {200, REMOTE_GB});
    service.answer(1, {200, AD_ANSWER});
    refresh();
    // Only the log is emptied. The bridge calls stay recorded, so the single setGBConfig call
    // expected at the end is the one from the first refresh.
    world.headless().log().clear();

    refresh();

    auto& log = world.headless().log();
    EXPECT_TRUE(log.contains("TARNMSG TARNManager adver get remote config same with local"));
    EXPECT_TRUE(log.contains("TARNMSG AdvertManager get remote config same with local"));
    // The advertising library must not be set up a second time for a configuration it already has.
    EXPECT_FALSE(log.contains("libInitByJConfig"));
    EXPECT_EQ(world.bridge->callsOf("setGBConfig").size(), 1u);
}

TEST_F(RemoteRefresh, ABaseApplicationIdIsSentAsThePackageName) {
    // The id arrives inside the global answer, so the first global request cannot know it yet.
    service.answer(0, {200, R"({"channel":"test","base_application_id":"com.studio.base"})"});
    service.answer(1, {200, AD_ANSWER});

    refresh();
    refresh();

    const auto identifier = world.engine().app().identifier();
    // The first global request still carries the application's own identifier and the second one
    // the new id. The advertising request of the very first refresh follows the global answer and
    // so uses the new id already.
    EXPECT_EQ(service.forms(0),
              (std::vector<Fields>{expectedForm(identifier), expectedForm("com.studio.base")}));
    EXPECT_EQ(service.forms(1),
              (std::vector<Fields>{expectedForm("com.studio.base"), expectedForm("com.studio.base")}));
}

TEST(RequestForm, ThePackageNameIsTheBaseApplicationIdWhenOneIsGiven) {
    struct Row {
        const char* gbcfg;
        const char* packageName; ///< null: the application's own identifier
    };
    // An empty base id counts as none given, so the last row expects the application's own
    // identifier just like the first.
    const std::array<Row, 3> rows{{
        {R"({"channel":"c"})", nullptr},
        {R"({"channel":"c","base_application_id":"com.studio.base"})", "com.studio.base"},
        {R"({"channel":"c","base_application_id":""})", nullptr},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.gbcfg);
        FlowWorld world(row.gbcfg);
        ASSERT_TRUE(TARNManager::init());
        const std::string expected = row.packageName ? row.packageName : world.engine().app().identifier();
        const Fields form = TARNUtil::getWebRequestParam(TARNManager::channel());
        EXPECT_EQ(form, (Fields{{"did", TARNUtil::DeviceID()},
                                {"package_name", expected},
                                {"channel", "c"},
                                {"os", "Android"}}));
        EXPECT_TRUE(world.headless().log().contains("TARNMSG TARNUtil getWebRequestParam did " +
                                                    TARNUtil::DeviceID() + " package_name " + expected +
                                                    " channel c"));
    }
}

TEST_F(RemoteRefresh, AnEmptyGlobalAnswerIsStoredAsEmptyAndAppliesNothing) {
    // Written after init, so this text is not applied. It is there to show that the empty answer
    // really replaces what was stored.
    TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, REMOTE_GB);
    service.answer(0, {200, ""});
    service.answer(1, {200, AD_ANSWER});

    refresh();

    // An empty body with status 200 counts as an answer: it is stored and passed to the bridge,
    // but the configuration in force stays as it was.
    EXPECT_EQ(TARNManager::m_appname, "Ghost");
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), "");
    const auto sent = world.bridge->callsOf("setGBConfig");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].texts(), (std::vector<std::string>{"<null>", ""}));
    EXPECT_EQ(service.forms(1).size(), 1u);
}

TEST_F(RemoteRefresh, AServerErrorOnTheGlobalEndpointStillAsksForTheAdvertising) {
    service.answer(0, {500, "oops"});
    service.answer(1, {200, AD_ANSWER});

    refresh();

    EXPECT_TRUE(
        world.headless().log().contains("TARNMSG TARNManager adver get remote config netRequest error"));
    // Absent rather than empty: a failed request leaves the preference unwritten, unlike the empty
    // answer in the test above.
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
    EXPECT_TRUE(world.bridge->callsOf("setGBConfig").empty());
    EXPECT_EQ(service.forms(1).size(), 1u);
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG), std::string(AD_ANSWER));
    const auto& status = Tarn::RemoteRefreshStatus::last();
    // The two halves of the status are kept apart, so a failed global request does not hide that
    // the advertising configuration was stored.
    EXPECT_FALSE(status.global.answered);
    EXPECT_TRUE(status.advertising.stored);
}

TEST_F(RemoteRefresh, AGlobalAnswerThatIsNotJsonEndsTheRefresh) {
    // Status 200 with a body that is not JSON, as a maintenance page might send.
    service.answer(0, {200, "<html>maintenance</html>"});
    service.answer(1, {200, AD_ANSWER});

    refresh();

    EXPECT_EQ(TARNManager::m_appname, "Ghost");
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
    EXPECT_TRUE(world.bridge->callsOf("setGBConfig").empty());
    // Here the run stops before the second request, whereas a server error or a timeout still lets
    // it go out.
    EXPECT_TRUE(service.forms(1).empty());
}

TEST_F(RemoteRefresh, AnAdvertisingAnswerThatIsNotAConfigurationIsNotStored) {
    service.answer(0, {200, REMOTE_GB});
    // Valid JSON, but an array where an object is expected, so parsing alone is not enough to have
    // it stored.
    service.answer(1, {200, "[]"});

    refresh();

    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG), std::nullopt);
    EXPECT_FALSE(Tarn::RemoteRefreshStatus::last().advertising.applied);
}

TEST_F(RemoteRefresh, AServiceThatNeverAnswersTimesOutWhileFramesGoOn) {
    // The third value makes the service keep this answer back, which leaves the request to run
    // into its timeout.
    service.answer(0, {200, REMOTE_GB, true});
    service.answer(1, {200, AD_ANSWER});
    ghost::HttpSettings settings = world.engine().http().settings();
    // Measured on the manual clock, so the test decides to the millisecond when the limit is
    // reached.
    settings.totalTimeoutMs = 300;
    world.engine().http().setSettings(settings);
    ghost::Engine& engine = world.engine();
    auto& clock = world.headless().clock();

    // Frames run without moving the manual clock, so only the test says when 300 ms have
    // passed; the real deadline only bounds the wait for the server thread.
    const auto handle = engine.startTask(TARNManager::updateRemoteConfig());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is evaluated once more on return, so a result that came with the last frame
    // still counts, and false means the ten seconds ran out.
    const auto runFramesUntil = [&](const auto& done) {
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            engine.runFrame();
            std::this_thread::yield();
        }
        return done();
    };
    // The clock may move only once the request is with the server; otherwise the timeout would not
    // be tested on a request in flight.
    ASSERT_TRUE(runFramesUntil([&] { return service.forms(0).size() == 1; })) << "the request never arrived";
    // Twenty frames with the clock standing still show that frames alone do not use up the
    // timeout.
    for (int i = 0; i < 20; ++i)
        engine.runFrame();
    // One millisecond short of the limit: the task must still be running and no error may be
    // logged. The 0.001 added further down completes the 300 ms.
    clock.advance(0.299);
    engine.runFrame();
    EXPECT_TRUE(handle.running()) << "frames kept running while the request was in flight";
    EXPECT_FALSE(world.headless().log().contains("netRequest error")) << "timed out before its time";

    clock.advance(0.001);
    EXPECT_TRUE(runFramesUntil([&] { return !handle.running(); })) << "the refresh did not end";
    EXPECT_TRUE(
        world.headless().log().contains("TARNMSG TARNManager adver get remote config netRequest error"));
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG), std::nullopt);
    // After the timeout the refresh goes on to the advertising request, as it does after a server
    // error.
    EXPECT_EQ(service.forms(1).size(), 1u);
    EXPECT_EQ(TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG), std::string(AD_ANSWER));
}

/// A plain file server; declared before the world in the fixture so the engine, and the
/// connections it keeps open, are gone before the server stops.
struct FileServer {
    FileServer() {
        http.routes().Get("/file", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("new body", "text/plain");
        });
        http.routes().Get("/missing",
                          [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        // Started after both routes are registered, so no request can meet a half-built table. The
        // returned port goes into the URL in run.
        port = http.start();
    }
    ghost::testsupport::LocalHttpServer http;
    int port = 0;
};

class Download : public ::testing::Test {
protected:
    Download() : world(PACKAGED) {}

    // Downloads one path into the file and steps the world until the task has ended. It returns
    // void because ASSERT_FALSE can only be used in such functions.
    void run(const std::string& path, const std::filesystem::path& file) {
        auto handle = world.engine().startTask(
            TARNUtil::netRequest("http://127.0.0.1:" + std::to_string(files.port) + path, file.string()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (handle.running() && std::chrono::steady_clock::now() < deadline) {
            world.headless().step();
            // Gives the server thread time to answer instead of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(handle.running());
    }

    FileServer files;
    FlowWorld world;
};

TEST_F(Download, ASuccessReplacesTheFileWholeAndAFailureWritesNothing) {
    const auto file = world.headless().dataDir() / "download.txt";
    // Longer than the "new body" that follows, so a tail of the old text would show if the file
    // were overwritten without being cut.
    flowtest::writeFile(file, "old body that is longer");

    run("/missing", file);
    // The 404 must leave the earlier file untouched, neither emptied nor replaced.
    EXPECT_EQ(ghost::readTextFile(file), "old body that is longer");
    EXPECT_TRUE(world.headless().log().contains("TARNMSG TARNUtil VantroNetLoader netRequest error"));

    run("/file", file);
    EXPECT_EQ(ghost::readTextFile(file), "new body");
    EXPECT_TRUE(world.headless().log().contains("TARNMSG TARNUtil Download file save file " + file.string()));
    // One line per run, so the end of a download is reported after a failure as well as after a
    // success.
    EXPECT_EQ(world.headless().log().count("TARNMSG TARNUtil Download file return call"), 2u);
}

} // namespace
