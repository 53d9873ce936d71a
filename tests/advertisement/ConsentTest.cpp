/*
 * Checks which privacy calls three ad networks get from the player's consent answer, and that
 * these come before the networks start. Global configuration and stored answers go in first;
 * building the interstitial placement then starts the networks, or holds their start back while an
 * answer is awaited. The scripted networks keep their calls in one list, so order is compared by
 * position in it. Answers are kept in preferences, so they are still there after the process state
 * is reset.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

#include "sdk/Consent.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertObserver.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::Consent;
using Tarn::ConsentAnswer;
using Tarn::ConsentState;

// One operation per network: AdMob, TopOn and Unity Ads in this order. Calls are matched by
// operation name alone, without the network, so another network's operation of the same name would
// count as a consent call too.
const std::array<const char*, 3> CONSENT_CALLS = {"setRequestConfiguration", "setGDPRLevel", "setMetaData"};

bool isConsentCall(const networks::CallRecord& call) {
    for (const char* op : CONSENT_CALLS)
        if (call.operation == op) return true;
    return false;
}

// Keeps a copy of each state it is told, so a test can count the notices and read the last one. It
// is registered by address and has to be removed before it leaves scope.
class RecordingObserver : public Tarn::advertisement::AdvertObserver {
public:
    void onConsentChanged(const ConsentState& state) override { states.push_back(state); }
    std::vector<ConsentState> states;
};

class ConsentTest : public AdTest {
protected:
    /// The global configuration with the consent keys given (none: the key is absent).
    static void globalConfig(std::optional<bool> required, bool childDirected = false) {
        Json cfg = {{"appname", "Ghost"}, {"channel", "desktop"}};
        // An empty optional and false give different configurations: the first leaves the key out,
        // the second writes it as false.
        if (required) cfg[Consent::CFG_REQUIRED] = *required;
        if (childDirected) cfg[Consent::CFG_CHILD] = true;
        Tarn::TARNManager::readGbConfig(cfg.dump());
    }
    // Unknown is expressed by writing nothing. An answer already in the preferences is therefore
    // not cleared here, and a row that wants Unknown needs to start from preferences without one.
    static void stored(ConsentAnswer ads, ConsentAnswer analytics) {
        if (ads != ConsentAnswer::Unknown)
            Tarn::TARNUtil::setPreferenceInt(Consent::PREF_ADS, static_cast<int32_t>(ads));
        if (analytics != ConsentAnswer::Unknown)
            Tarn::TARNUtil::setPreferenceInt(Consent::PREF_ANALYTICS, static_cast<int32_t>(analytics));
    }
    // Building the manager is what starts the networks or puts their start on hold, so
    // globalConfig() and stored() have to run before this.
    AdvertPlacement& interstitial() {
        auto& m =
            manager(config(Json::array({place("levelend_it", "Interstitial", "Priority",
                                              Json::array({unit("TopOn", "t1"), unit("Admob", "a1")}))})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    /// Every call of the run as "network.operation(args)", in order.
    std::vector<std::string> record(bool withConsentCalls = true) {
        std::vector<std::string> out;
        for (const auto& c : script().calls()) {
            if (!withConsentCalls && isConsentCall(c)) continue;
            std::string args;
            // The comma depends on whether text has been gathered yet: "t1" and "x" give "t1,x",
            // while an empty first argument leaves no comma behind it.
            for (const auto& a : c.args)
                args += (args.empty() ? "" : ",") + a;
            out.push_back(c.network + "." + c.operation + "(" + args + ")");
        }
        return out;
    }
};

TEST_F(ConsentTest, EachNetworkHearsTheStateThroughItsOwnCallBeforeItStarts) {
    struct Row {
        const char* name;
        std::optional<bool> required;
        ConsentAnswer ads;
        bool child;
        // In these three lists an empty one means that the call must not be made at all, not that
        // it is made without arguments.
        std::vector<std::string> admob; ///< setRequestConfiguration
        std::vector<std::string> topon; ///< setGDPRLevel
        std::vector<std::string> unity; ///< setMetaData
    };
    // The child flag outweighs a granted answer: the "granted for a child" row expects npa=1 and
    // consent=false, as a denial does. Without the required key, a stored denial or the child flag
    // is each enough to make the calls go out.
    const std::vector<Row> rows{
        {"key absent, nothing answered: no network hears of consent",
         std::nullopt,
         ConsentAnswer::Unknown,
         false,
         {},
         {},
         {}},
        {"not required, nothing answered", false, ConsentAnswer::Unknown, false, {}, {}, {}},
        {"required and granted",
         true,
         ConsentAnswer::Granted,
         false,
         {"npa=0,child=unspecified"},
         {"personalized"},
         {"gdpr,consent=true", "user,nonbehavioral=false"}},
        {"required and denied",
         true,
         ConsentAnswer::Denied,
         false,
         {"npa=1,child=unspecified"},
         {"nonpersonalized"},
         {"gdpr,consent=false", "user,nonbehavioral=false"}},
        {"granted for a child",
         true,
         ConsentAnswer::Granted,
         true,
         {"npa=1,child=true"},
         {"nonpersonalized"},
         {"gdpr,consent=false", "user,nonbehavioral=true"}},
        {"key absent, denied earlier in privacy options",
         std::nullopt,
         ConsentAnswer::Denied,
         false,
         {"npa=1,child=unspecified"},
         {"nonpersonalized"},
         {"gdpr,consent=false", "user,nonbehavioral=false"}},
        {"key absent, a child",
         std::nullopt,
         ConsentAnswer::Unknown,
         true,
         {"npa=1,child=true"},
         {"nonpersonalized"},
         {"gdpr,consent=false", "user,nonbehavioral=true"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        globalConfig(row.required, row.child);
        stored(row.ads, ConsentAnswer::Unknown);
        interstitial();
        EXPECT_EQ(callArgs("admob", "setRequestConfiguration"), row.admob);
        EXPECT_EQ(callArgs("topon", "setGDPRLevel"), row.topon);
        EXPECT_EQ(callArgs("unityads", "setMetaData"), row.unity);
        // Handed over before the network starts, so its first request already carries it.
        const auto calls = record();
        // Gives the index of the first call that starts with the head. Without a match it gives
        // calls.size(), which is below no index, so a missing consent call fails the comparisons
        // below.
        const auto first = [&calls](const std::string& head) {
            return std::find_if(calls.begin(), calls.end(),
                                [&head](const std::string& c) { return c.rfind(head, 0) == 0; }) -
                   calls.begin();
        };
        // Order is compared just for rows that expect a consent call; in the others the head has
        // no match and the comparison could not hold.
        if (!row.topon.empty()) {
            EXPECT_LT(first("topon.setGDPRLevel"), first("topon.initSDK"));
        }
        if (!row.admob.empty()) {
            EXPECT_LT(first("admob.setRequestConfiguration"), first("admob.initialize"));
        }
        if (!row.unity.empty()) {
            EXPECT_LT(first("unityads.setMetaData"), first("unityads.initialize"));
        }
        // Rows that require consent also store an answer, so nothing is held back in them either.
        EXPECT_EQ(Consent::adsWaiting(), false);
    }
}

TEST_F(ConsentTest, WithTheKeyAbsentTheCallsAndLinesAreThoseOfAnAnsweredRunWithoutTheConsentCalls) {
    // One full run from a clean start, returned as: calls without the consent ones, analytics
    // events, log lines without the consent tag, the number of tagged lines, and the full list of
    // calls.
    const auto run = [this](std::optional<bool> required) {
        restart();
        globalConfig(required);
        // Both answers are granted, so neither ad requests nor analytics are held back and the run
        // can match the one without the key.
        if (required) stored(ConsentAnswer::Granted, ConsentAnswer::Granted);
        AdvertPlacement& p = interstitial();
        p.load({}, nullptr);
        topon::script::raiseInterstitial(
            [](topon::ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
        deliver();
        std::vector<std::string> lines;
        for (const auto& line : log().lines())
            if (line.find(Consent::TAG) == std::string::npos) lines.push_back(line);
        return std::make_tuple(record(false), analytics(), lines, log().count(Consent::TAG), record());
    };
    const auto [absentCalls, absentEvents, absentLines, absentConsentLines, absentAll] = run(std::nullopt);
    const auto [answeredCalls, answeredEvents, answeredLines, answeredConsentLines, answeredAll] = run(true);
    // The full and the filtered list are equal exactly when the filter found nothing to drop.
    EXPECT_EQ(absentAll, absentCalls) << "no consent call without the key";
    EXPECT_EQ(absentConsentLines, 0u);
    // Shows that the answered run did make consent calls, so the equality on the next line
    // compares lists from which something was taken out.
    EXPECT_GT(answeredAll.size(), answeredCalls.size());
    EXPECT_EQ(absentCalls, answeredCalls);
    EXPECT_EQ(absentEvents, answeredEvents);
    // Keeps the equality above from holding merely because both runs sent no events.
    EXPECT_FALSE(absentEvents.empty());
    // The global configuration's own lines differ by the key; everything after them is the same.
    const auto fromManager = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& line : lines)
            if (line.find("read gbcfg") == std::string::npos) out.push_back(line);
        return out;
    };
    EXPECT_EQ(fromManager(absentLines), fromManager(answeredLines));
}

TEST_F(ConsentTest, LoadsWaitForTheAnswerWithOneLineThenGoAfterTheStateReachedTheNetworks) {
    globalConfig(true);
    RecordingObserver observer;
    AdvertManager::addObserver(&observer);
    AdvertPlacement& p = interstitial();
    EXPECT_TRUE(Consent::needsAnswer());
    // Two loads while the answer is missing, yet the waiting line is expected once in the log.
    p.load({}, nullptr);
    p.load({}, nullptr);
    EXPECT_EQ(calls("topon", "initSDK"), 0u);
    EXPECT_EQ(calls("admob", "initialize"), 0u);
    EXPECT_EQ(calls("unityads", "initialize"), 0u);
    EXPECT_EQ(calls("topon", "loadInterstitialAd"), 0u);
    EXPECT_EQ(calls("admob", "loadAd"), 0u);
    EXPECT_EQ(log().count("TARNMSG TarnConsent ad requests wait for the player's answer"), 1u);
    const auto inspection = AdvertManager::inspect();
    EXPECT_TRUE(inspection.consent.required);
    EXPECT_EQ(inspection.consent.personalisedAds, "unknown");
    EXPECT_GE(inspection.consent.waitingRequests, 4) << "three start-ups and a load";

    // Empties the record so that the positions below cover just what the answer sets off.
    script().clear();
    // The held start-ups and the load go out inside this call: the record is read right after it,
    // with no further load() or deliver().
    Consent::answer(ConsentAnswer::Denied, ConsentAnswer::Granted);
    const auto calls = record();
    const auto at = [&calls](const std::string& head) {
        return std::find_if(calls.begin(), calls.end(),
                            [&head](const std::string& c) { return c.rfind(head, 0) == 0; }) -
               calls.begin();
    };
    // at() gives calls.size() for a head without a match, so this proves the call was made before
    // its position is used.
    ASSERT_LT(at("topon.setGDPRLevel(nonpersonalized)"), static_cast<long>(calls.size()));
    EXPECT_LT(at("topon.setGDPRLevel(nonpersonalized)"), at("topon.initSDK(topon-app,topon-key-0042)"));
    // The load's head stops after the unit, so it matches whatever arguments follow.
    EXPECT_LT(at("topon.initSDK(topon-app,topon-key-0042)"), at("topon.loadInterstitialAd(t1"));
    // npa=1 follows the denied ads answer; the granted analytics answer has no part in it.
    EXPECT_LT(at("admob.setRequestConfiguration(npa=1,child=unspecified)"), at("admob.initialize()"));
    EXPECT_LT(at("unityads.setMetaData(gdpr,consent=false)"), at("unityads.initialize(unity-game,false)"));
    EXPECT_FALSE(Consent::adsWaiting());
    EXPECT_EQ(Consent::waitingRequests(), 0);
    EXPECT_EQ(observer.states.size(), 1u);
    EXPECT_EQ(observer.states.back().personalisedAds, ConsentAnswer::Denied);
    EXPECT_EQ(observer.states.back().analytics, ConsentAnswer::Granted);

    // Privacy options: a new answer reaches every client before its next request; the same
    // answer again changes nothing and tells no one.
    script().clear();
    Consent::answer(ConsentAnswer::Granted, ConsentAnswer::Granted);
    EXPECT_EQ(callArgs("topon", "setGDPRLevel"), std::vector<std::string>{"personalized"});
    EXPECT_EQ(callArgs("admob", "setRequestConfiguration"),
              std::vector<std::string>{"npa=0,child=unspecified"});
    EXPECT_EQ(observer.states.size(), 2u);
    script().clear();
    Consent::answer(ConsentAnswer::Granted, ConsentAnswer::Granted);
    EXPECT_TRUE(record().empty());
    EXPECT_EQ(observer.states.size(), 2u);
    // The observer is a local variable, so it is taken off before its address becomes invalid.
    AdvertManager::removeObserver(&observer);
}

TEST_F(ConsentTest, AnAnswerKeepsForTheDataFolderAcrossRuns) {
    globalConfig(true);
    interstitial().load({}, nullptr);
    Consent::answer(ConsentAnswer::Granted, ConsentAnswer::Denied);
    // The next run of the SDK in the same data folder asks nothing and sends at once.
    testing::resetProcessState();
    networks::useScript();
    // The configuration is process state and has to be read again; the answers come back from the
    // data folder.
    globalConfig(true);
    // The key still requires consent, so false here can come only from the stored answers.
    EXPECT_FALSE(Consent::needsAnswer());
    EXPECT_EQ(Consent::state().personalisedAds, ConsentAnswer::Granted);
    EXPECT_EQ(Consent::state().analytics, ConsentAnswer::Denied);
    EXPECT_FALSE(Consent::analyticsAllowed());
    EXPECT_TRUE(Consent::personalisedAdsAllowed());
    interstitial().load({}, nullptr);
    // Counts the second run alone: the first run's load went out on its answer, into the record
    // used before useScript().
    EXPECT_EQ(calls("topon", "loadInterstitialAd"), 1u);
    EXPECT_EQ(callArgs("topon", "setGDPRLevel"), std::vector<std::string>{"personalized"});
}

} // namespace
} // namespace ghost::adtest
