/*
 * Tests the logic that the network controllers share, using a fake controller that contacts no
 * network and counts its requests and shows. The tests call the base's entry points, such as
 * baseOnLoaded() and baseOnShowed(), in place of a network and move the clock by hand. They cover
 * when a cached ad expires, when the number of shows forces a reload, the order of listener calls,
 * cleared fields and analytics, loadAndShow(), the choice of unit id, and the validation of a
 * configuration entry.
 */
#include <array>
#include <functional>

#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::OptString;
using Tarn::advertisement::AdvertBaseController;
using Tarn::advertisement::AdvertControllerListener;

/// A network-free controller that follows the vendor pattern: one request at a time.
class FakeController : public AdvertBaseController {
public:
    // Fills in what a network's controller would set for itself. Source and type together make the
    // analytics name, such as "Admob-Interstitial" for type 3, and the controller name appears in
    // each line the base writes.
    FakeController(Json cfg, int32_t type, bool ifDebug = false, OptString testid = std::nullopt)
        : AdvertBaseController(std::move(cfg), std::string("app"), std::string("desc"), ifDebug) {
        m_type = type;
        m_source = "Admob";
        m_controllerName = "FakeController";
        m_testid = std::move(testid);
    }
    bool load(ObjectRef gameObject, AdvertControllerListener* listener) override {
        // The base runs before the pending check, so even a load that sends no request passes
        // through it and is logged as called.
        AdvertBaseController::load(std::move(gameObject), listener);
        if (m_state == STATE_LOADING) return true;
        m_state = STATE_LOADING;
        ++requests;
        baseOnRequest();
        return true;
    }
    bool show(ObjectRef gameObject, AdvertControllerListener* listener) override {
        // The base decides whether an ad may be shown. A refusal returns here, so shows counts
        // only those that were let through.
        if (!AdvertBaseController::show(std::move(gameObject), listener)) return false;
        ++shows;
        return true;
    }
    // Counts loads that really went out; calls made while one is pending do not add to it. Tests
    // read reloads from it, 2 meaning one reload.
    int requests = 0;
    int shows = 0;
};

/// Records the controller's callbacks and what the controller held at that moment.
class ControllerSpy : public AdvertControllerListener {
public:
    void onAdLoaded(AdvertBaseController* c) override { add("loaded", c); }
    void onAdShowed(AdvertBaseController* c) override { add("showed", c); }
    void onAdClicked(AdvertBaseController* c) override { add("clicked", c); }
    void onAdRewarded(AdvertBaseController* c, const OptString& m) override {
        add("rewarded " + m.value_or("-"), c);
    }
    void onAdError(AdvertBaseController* c, const OptString& e) override {
        add("error " + e.value_or("-"), c);
    }
    void onAdFinish(AdvertBaseController* c) override { add("finish", c); }
    std::vector<std::string> calls;
    // Runs parallel to calls: entry i tells whether the controller still held its owner object
    // during callback i.
    std::vector<bool> ownerHeld;

private:
    void add(std::string what, AdvertBaseController* c) {
        calls.push_back(std::move(what));
        ownerHeld.push_back(static_cast<bool>(c->gameObject()));
    }
};

class AdvertBaseControllerTest : public AdTest {
protected:
    Json cfg(int loadSecond, int showTimes) {
        return Json{{"adid", "unit-1"}, {"loadSecond", loadSecond}, {"showTimes", showTimes}};
    }
    // Makes a new engine object on each call, so two calls give two different owners.
    ObjectRef owner() { return headless().engine().createObject("owner").ref(); }
    ControllerSpy spy;
};

TEST_F(AdvertBaseControllerTest, CacheExpiresOnlyAfterWholeSecondsBeyondLoadSecond) {
    struct Row {
        int32_t type;
        int loadSecond;
        double after;
        bool loaded;
    };
    const std::array<Row, 7> rows{{
        {3, 30, 30.9, true},  // 30 whole seconds: still young
        {3, 30, 31.0, false}, // expired: reload
        {5, 30, 31.0, false},
        {3, 0, 1e6, true}, // no expiry
        {3, -4, 1e6, true},
        {2, 30, 1e6, true}, // banners never expire
        {1, 30, 1e6, true},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.loadSecond) + "/" +
                     std::to_string(row.after));
        FakeController c(cfg(row.loadSecond, 0), row.type);
        c.load({}, &spy);
        // The cache age is measured from here, so the clock is advanced only afterwards.
        c.baseOnLoaded();
        headless().clock().advance(row.after);
        log().clear();
        // Loaded() is more than a query: finding the ad expired, it starts a new load itself. That
        // is why the request count goes from 1 to 2 with no load() call in the test.
        EXPECT_EQ(c.Loaded(), row.loaded);
        EXPECT_EQ(c.requests, row.loaded ? 1 : 2);
        EXPECT_EQ(log().count("FakeController ID unit-1 source Admob CacheTime touch, reload"),
                  row.loaded ? 0u : 1u);
    }
}

// Pins the exact log lines of each operation, with their order and severity. Since the operations
// call one another, the lines also record the call chain: show() asks Loaded() first, and an
// expired Loaded() goes on into load().
TEST_F(AdvertBaseControllerTest, EveryOperationWritesItsLinesInOrderAtItsLevel) {
    constexpr Severity M = Severity::Message;
    constexpr Severity E = Severity::Error;
    struct Row {
        const char* name;
        std::function<void(FakeController&)> op;
        std::vector<std::pair<std::string, Severity>> lines; // suffixes after "... source Admob"
    };
    const std::vector<Row> rows{
        {"load",
         [](FakeController& c) { c.load({}, nullptr); },
         {{" load called", M}, {" baseOnRequest", M}}},
        {"Loaded", [](FakeController& c) { c.Loaded(); }, {{" isload called", M}}},
        {"Loaded expired",
         [this](FakeController& c) {
             // One second past the limit of 30 set for all rows, so this is the only row whose ad
             // is out of date.
             headless().clock().advance(31.0);
             c.Loaded();
         },
         {{" isload called", M},
          {" CacheTime touch, reload", E},
          {" load called", M},
          {" baseOnRequest", M}}},
        {"show",
         [](FakeController& c) { c.show({}, nullptr); },
         {{" show called", M}, {" isload called", M}}},
        {"loadAndShow",
         [](FakeController& c) { c.loadAndShow({}, nullptr); },
         {{" loadandshow called", M}, {" isload called", M}, {" show called", M}, {" isload called", M}}},
        {"close", [](FakeController& c) { c.close(); }, {{" close called", M}}},
        {"hide", [](FakeController& c) { c.hide(); }, {{" hide called", M}}},
        {"baseOnLoaded", [](FakeController& c) { c.baseOnLoaded(); }, {{" baseOnLoaded ", M}}},
        {"baseOnShowed at the show limit",
         [](FakeController& c) { c.baseOnShowed(); },
         {{" baseOnShowed ", M}, {" showDate touch, reload", M}, {" load called", M}, {" baseOnRequest", M}}},
        {"baseOnClicked", [](FakeController& c) { c.baseOnClicked(); }, {{" baseOnClicked ", M}}},
        {"baseOnRewarded",
         [](FakeController& c) { c.baseOnRewarded(std::string("coins")); },
         {{" baseOnRewarded ", M}}},
        {"baseOnError",
         [](FakeController& c) { c.baseOnError(std::string("no fill")); },
         {{" baseOnError no fill", E}}},
        {"baseOnError without text",
         [](FakeController& c) { c.baseOnError(std::nullopt); },
         {{" baseOnError ", E}}},
        {"baseOnFinish",
         [](FakeController& c) { c.baseOnFinish(std::string("AdClosed")); },
         {{" baseOnFinish AdClosed", M}}},
        {"baseOnDislike",
         [](FakeController& c) { c.baseOnDislike(std::string("ugly")); },
         {{" baseOnDislike ugly", M}}},
        {"baseOnDislike without info",
         [](FakeController& c) { c.baseOnDislike(std::nullopt); },
         {{" baseOnDislike ", M}}},
    };
    // Ends without a space, so the compared remainder begins with one. For the same reason a
    // missing text still leaves the trailing space, as in " baseOnError ".
    const std::string head = "TARNMSG AdvertBaseController FakeController ID unit-1 source Admob";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A limit of 30 seconds and one show, type 3: the ad is valid for every row that leaves
        // the clock alone, and a single baseOnShowed() reaches the show limit.
        FakeController c(cfg(30, 1), 3);
        c.load({}, &spy);
        c.baseOnLoaded(); // young and loaded: nothing expires unless the row lets time pass
        log().clear();
        row.op(c);
        std::vector<std::pair<std::string, Severity>> written;
        // Lines without the head are passed over, which leaves out the analytics events that the
        // same operations write to this log.
        for (const auto& e : log().entries()) {
            const auto at = e.text.find(head);
            if (at != std::string::npos) written.emplace_back(e.text.substr(at + head.size()), e.severity);
        }
        EXPECT_EQ(written, row.lines);
    }
}

// A controller that has never loaded is treated like one whose ad is too old: Loaded() answers
// false, logs the expiry as an error and sends the first request.
TEST_F(AdvertBaseControllerTest, NeverLoadedFullScreenControllerIsExpiredAndStartsALoad) {
    FakeController c(cfg(30, 0), 5);
    EXPECT_FALSE(c.Loaded());
    EXPECT_EQ(c.requests, 1);
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_LOADING);
    size_t errors = 0;
    for (const auto& e : log().entries())
        if (e.text.find("CacheTime touch, reload") != std::string::npos && e.severity == Severity::Error)
            ++errors;
    EXPECT_EQ(errors, 1u);
}

TEST_F(AdvertBaseControllerTest, ShowCountTriggersReloadOnlyForFullScreenWithPositiveLimit) {
    struct Row {
        int32_t type;
        int showTimes;
        int shows;
        int reloads;
    };
    // The reload comes when the count reaches the limit: with a limit of 2 one show does nothing
    // and the second asks for a new ad. A limit of 0 or -1 turns it off even after five shows, and
    // a banner, type 2, does not reload despite its limit of 1.
    const std::array<Row, 6> rows{{
        {3, 2, 1, 0},
        {3, 2, 2, 1},
        {5, 1, 1, 1},
        {3, 0, 5, 0},
        {3, -1, 5, 0},
        {2, 1, 3, 0},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + "/" + std::to_string(row.showTimes) + "/" +
                     std::to_string(row.shows));
        FakeController c(cfg(0, row.showTimes), row.type);
        c.load({}, &spy);
        c.baseOnLoaded();
        for (int i = 0; i < row.shows; ++i)
            c.baseOnShowed();
        EXPECT_EQ(c.requests, 1 + row.reloads);
        // The count is still the full number of shows after a reload has been requested. Only the
        // arrival of the new ad, in baseOnLoaded(), sets it back.
        EXPECT_EQ(c.showTimes(), row.shows);
    }
}

// With a limit of 2 the count goes 1, back to 0 at the second baseOnLoaded(), then 1 and 2. Three
// shows therefore cause one reload, at the third; without the reset it would have come at the
// second.
TEST_F(AdvertBaseControllerTest, LoadedResetsShowCountSoEveryLoadServesShowTimesShows) {
    FakeController c(cfg(0, 2), 3);
    c.load({}, &spy);
    c.baseOnLoaded();
    c.baseOnShowed();
    c.baseOnLoaded();
    c.baseOnShowed();
    EXPECT_EQ(c.requests, 1);
    c.baseOnShowed();
    EXPECT_EQ(c.requests, 2);
    EXPECT_EQ(log().count(" showDate touch, reload"), 1u);
}

TEST_F(AdvertBaseControllerTest, EntriesCallListenerThenClearFieldsThenReport) {
    FakeController c(cfg(0, 0), 3);
    c.load(owner(), &spy);
    c.baseOnLoaded();
    c.baseOnShowed();
    c.baseOnClicked();
    c.baseOnRewarded(std::string("coins"));
    c.baseOnFinish(std::string("AdClosed"));
    // A second load hands over a new owner and the listener again, because the finish above has
    // ended the first round. It also explains the second "request" among the events below.
    c.load(owner(), &spy);
    c.baseOnError(std::string("no fill"));

    EXPECT_EQ(spy.calls, (std::vector<std::string>{"loaded", "showed", "clicked", "rewarded coins", "finish",
                                                   "error no fill"}));
    // The owner object is still held while the listener runs and dropped after.
    EXPECT_EQ(spy.ownerHeld, (std::vector<bool>{true, true, true, true, true, true}));
    EXPECT_FALSE(c.gameObject());
    EXPECT_EQ(c.state(), AdvertBaseController::STATE_ERROR);

    const std::string head = "Admob-Interstitial reporter,unity|ad-id,unit-1|event-name,";
    // Each entry point reports one event, and the text given to finish or error becomes its value.
    // The reward's "coins" reaches the listener but not the report.
    EXPECT_EQ(analytics(), (std::vector<std::string>{
                               head + "request", head + "onAdReady", head + "onAdShow", head + "onAdClick",
                               head + "onAdRewarded", head + "onAdClosed|event-value,AdClosed",
                               head + "request", head + "onAdFailed|event-value,no fill"}));
    EXPECT_TRUE(log().contains(
        "TARNMSG AdvertBaseController FakeController ID unit-1 source Admob baseOnError no fill"));
}

// Neither load() nor a listener came before, so the entry points must cope with a null listener
// and still report. An error without text leaves the "event-value" part out altogether.
TEST_F(AdvertBaseControllerTest, EventsAreReportedWithoutListener) {
    FakeController c(cfg(0, 0), 5);
    c.baseOnLoaded();
    c.baseOnError(std::nullopt);
    EXPECT_EQ(analytics(), (std::vector<std::string>{
                               "Admob-RewardVideo reporter,unity|ad-id,unit-1|event-name,onAdReady",
                               "Admob-RewardVideo reporter,unity|ad-id,unit-1|event-name,onAdFailed"}));
}

// Without info the dislike changes nothing for the caller: no callback, and the owner is kept.
// With a reason it ends the ad the way a finish does, calling the listener's finish and dropping
// the owner, but it reports "onSelected dislike" with the reason as the value.
TEST_F(AdvertBaseControllerTest, DislikeWithoutInfoKeepsOwnerAndSkipsListener) {
    FakeController c(cfg(0, 0), 3);
    c.load(owner(), &spy);
    c.baseOnDislike(std::nullopt);
    EXPECT_TRUE(spy.calls.empty());
    EXPECT_TRUE(c.gameObject());
    c.baseOnDislike(std::string("ugly"));
    EXPECT_EQ(spy.calls, std::vector<std::string>{"finish"});
    EXPECT_FALSE(c.gameObject());
    EXPECT_EQ(
        analytics().back(),
        "Admob-Interstitial reporter,unity|ad-id,unit-1|event-name,onSelected dislike|event-value,ugly");
}

// The wish to show outlives the call: it is remembered until the ad arrives, and is given up when
// the ad has been shown or the load has failed.
TEST_F(AdvertBaseControllerTest, LoadAndShowCompletesOnLoadUnlessTheLoadFailed) {
    FakeController c(cfg(30, 0), 3);
    const ObjectRef o = owner();
    EXPECT_TRUE(c.loadAndShow(o, &spy)); // never loaded: expired, so a load
    EXPECT_TRUE(c.ifLoadAndShow());
    EXPECT_EQ(c.shows, 0);
    c.baseOnLoaded();
    // The test did not call show(): baseOnLoaded() did, with the owner that loadAndShow() was
    // given, as the next check confirms.
    EXPECT_EQ(c.shows, 1);
    EXPECT_TRUE(c.gameObject() == o);
    c.baseOnShowed();
    EXPECT_FALSE(c.ifLoadAndShow());

    FakeController failing(cfg(30, 0), 3);
    failing.loadAndShow(o, &spy);
    failing.baseOnError(std::string("timeout"));
    EXPECT_FALSE(failing.ifLoadAndShow());
    // An ordinary load after the failure. Had the error left the flag set, this fill would put an
    // ad on screen that nobody asked for.
    failing.load({}, &spy);
    failing.baseOnLoaded();
    EXPECT_EQ(failing.shows, 0);
}

// ID() gives the test unit only if debug is on and one exists; otherwise it gives the configured
// id, or nothing if there is none. Equality works on the configured id and the type, so a debug
// and a release controller of the same unit are equal although their ID() differs.
TEST_F(AdvertBaseControllerTest, TestUnitAppliesOnlyInDebugAndNeverToEquality) {
    const OptString test = std::string("test-unit");
    FakeController debug(cfg(0, 0), 3, true, test);
    FakeController release(cfg(0, 0), 3, false, test);
    FakeController debugNoTest(cfg(0, 0), 3, true);
    FakeController noId(Json{{"loadSecond", 0}, {"showTimes", 0}}, 3);
    EXPECT_EQ(debug.ID(), test);
    EXPECT_EQ(release.ID(), OptString("unit-1"));
    EXPECT_EQ(debugNoTest.ID(), OptString("unit-1"));
    EXPECT_EQ(noId.ID(), std::nullopt);
    EXPECT_TRUE(debug.Equals(release));
    EXPECT_FALSE(debug.Equals(noId));
    EXPECT_FALSE(debug.Equals(FakeController(cfg(0, 0), 5)));

    log().clear();
    noId.load({}, nullptr);
    // The two spaces after "ID" are where the missing id would stand.
    EXPECT_TRUE(log().contains("TARNMSG AdvertBaseController FakeController ID  source Admob load called"));
}

// The id may be left out, but if present it must be a string. Both numbers are required and must
// be integers: neither the text "30" nor 1.5 is converted. The problem text has to contain the
// offending key, so that a bad entry can be found in a long configuration.
TEST_F(AdvertBaseControllerTest, ConfigValidationNamesTheOffendingKey) {
    struct Row {
        Json cfg;
        bool valid;
        const char* key;
    };
    const std::array<Row, 6> rows{{
        {Json{{"adid", "a"}, {"loadSecond", 30}, {"showTimes", 1}}, true, ""},
        {Json{{"loadSecond", 30}, {"showTimes", 1}}, true, ""},
        {Json{{"adid", "a"}, {"showTimes", 1}}, false, "loadSecond"},
        {Json{{"adid", "a"}, {"loadSecond", "30"}, {"showTimes", 1}}, false, "loadSecond"},
        {Json{{"adid", "a"}, {"loadSecond", 30}, {"showTimes", 1.5}}, false, "showTimes"},
        {Json{{"adid", 7}, {"loadSecond", 30}, {"showTimes", 1}}, false, "adid"},
    }};
    for (const auto& row : rows) {
        std::string problem;
        EXPECT_EQ(AdvertBaseController::isValidConfig(row.cfg, problem), row.valid) << row.cfg.dump();
        EXPECT_NE(problem.find(row.key), std::string::npos) << problem;
    }
    std::string problem;
    // An entry that is not an object is refused as well, before any key could be looked up in it.
    EXPECT_FALSE(AdvertBaseController::isValidConfig(Json::array(), problem));
}

} // namespace
} // namespace ghost::adtest
