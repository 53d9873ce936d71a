/*
 * Runs the AdvertDebugger actions against ad clients served by the sandbox and checks the line
 * each action returns as well as its effect on the controllers. The fixture installs the sandbox
 * in SetUp, placement() builds a two-unit waterfall, settle() runs frames until the clients'
 * answers have arrived, and unitAt() reads a controller through AdvertManager::inspect(). A test
 * therefore creates the placement, acts, settles and then inspects; inspecting before settling
 * would see a load still under way. The last test switches from the sandbox to the script and
 * expects the same actions to be refused.
 */
#include <array>

#include "networks/common/SandboxActions.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/AdvertDebugger.h"
#include "sdk/advertisement/AdvertObserver.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::advertisement::AdLoadFailure;
using Tarn::advertisement::AdvertDebugger;
using LoadFailure = AdvertDebugger::LoadFailure;

// Flattens each failure into one string, such as "TopOn 4001 No fill", so that a single vector
// comparison checks the content, the order and the absence of extra reports.
class FailureObserver : public Tarn::advertisement::AdvertObserver {
public:
    void onAdLoadFailed(const AdLoadFailure& f) override {
        calls.push_back(f.network + " " + f.code + " " + f.message);
    }
    std::vector<std::string> calls;
};

/// The sandbox behind the clients, with short fixed latencies and fixed seeds.
class AdvertDebuggerTest : public AdTest {
protected:
    void SetUp() override {
        AdTest::SetUp();
        networks::SandboxSettings s;
        for (const char* n : {"admob", "topon", "unityads"}) {
            s[n].seed = 7;
            // Equal bounds leave the latency no room to vary, so the number of frames a load needs
            // does not depend on the seed.
            s[n].minLatency = s[n].maxLatency = 0.2;
            s[n].showDuration = 0.5;
        }
        networks::useSandbox(s);
    }
    /// The level-end interstitial with TopOn first and AdMob second.
    AdvertPlacement& placement() {
        // With "Priority" the list order is the order of trying, which fixes index 0 as TopOn and
        // index 1 as AdMob for unitAt() and for the debugger's controller numbers.
        auto& m = manager(config(
            Json::array({place("levelend_it", "Interstitial", "Priority",
                               Json::array({unit("TopOn", "t1", 3600, 1), unit("Admob", "a1", 3600, 1)}))})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    /// Frames until the clients' events reached the controllers.
    void settle(double seconds = 1.0) {
        // The default of one second gives 60 passes; the cast truncates, so anything under 1/60
        // gives none. Each pass waits for the client deliveries before it steps, so that the frame
        // finds the events already queued.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            admob::script::waitForDelivery();
            topon::script::waitForDelivery();
            headless().step();
        }
    }
    // The returned reference points into m_inspection, which the next call overwrites. Copy a
    // value out before calling again if two moments are to be compared. An index out of range
    // throws from at().
    const Tarn::advertisement::ControllerInspection& unitAt(size_t i) {
        m_inspection = AdvertManager::inspect();
        return m_inspection.placements.at(0).controllers.at(i);
    }
    Tarn::advertisement::AdvertInspection m_inspection;
};

TEST_F(AdvertDebuggerTest, AForcedFailureMovesTheWaterfallToTheNextController) {
    struct Row {
        const char* rule;
        const char* error; // TopOn's message
        const char* code;  // TopOn's reason code, heard by the observer
    };
    // The rules also vary in form: the network name is accepted in either case, and the third one
    // names unit t1. The observer hears "TopOn" whichever spelling armed the failure.
    const std::array<Row, 3> rows{{
        {"topon:nofill", "No fill", "4001"},
        {"TopOn:timeout", "Request timed out", "2003"},
        {"topon:network:t1", "Network error", "2002"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rule);
        restart();
        FailureObserver observer;
        AdvertManager::addObserver(&observer);
        AdvertPlacement& p = placement();
        // Arming has to come before p.load(), since the rule applies to the next load that starts.
        const auto armed = AdvertDebugger::failNextLoad(row.rule);
        EXPECT_TRUE(armed.done) << armed.line;
        ASSERT_TRUE(p.load({}, nullptr));
        settle();
        EXPECT_EQ(unitAt(0).state, "error");
        EXPECT_EQ(unitAt(0).lastError, row.error);
        EXPECT_EQ(unitAt(1).state, "loaded");
        EXPECT_EQ(observer.calls,
                  std::vector<std::string>{std::string("TopOn ") + row.code + " " + row.error});
        // The show goes to the second controller: the first has no ad.
        ASSERT_TRUE(p.show({}, nullptr));
        EXPECT_EQ(p.lastIndex(), 1);
        settle();
        EXPECT_EQ(unitAt(1).shows, 1);
        // The failure held for one load only: the next one fills.
        EXPECT_TRUE(networks::actions::pendingFailures().empty());
        EXPECT_TRUE(AdvertDebugger::load("levelend_it", 0).done);
        settle();
        EXPECT_EQ(unitAt(0).state, "loaded");
        AdvertManager::removeObserver(&observer);
    }
}

TEST_F(AdvertDebuggerTest, EachActionOnAChosenUnit) {
    AdvertPlacement& p = placement();
    ASSERT_TRUE(p.load({}, nullptr));
    settle();
    ASSERT_EQ(unitAt(0).loads, 1);

    struct Row {
        const char* name;
        std::function<AdvertDebugger::Result()> act;
        bool done;
        const char* line;
    };
    // The rows run in order on one placement and build on each other. "fail a unit" arms t1, "load
    // the failing unit" uses that failure up, and "show the failed unit" is then refused because
    // no ad is loaded. Moving a row changes the results of later ones.
    const std::vector<Row> rows{
        {"load", [] { return AdvertDebugger::load("levelend_it", 1); }, true, "load levelend_it #1 Admob a1"},
        {"show", [] { return AdvertDebugger::show("levelend_it", 1); }, true, "show levelend_it #1 Admob a1"},
        {"expire", [] { return AdvertDebugger::expire("levelend_it", 0); }, true,
         "expire levelend_it #0 TopOn t1: its next check reloads"},
        {"fail a unit", [] { return AdvertDebugger::failNextLoad("topon", LoadFailure::NoFill, "t1"); }, true,
         "fail the next load of topon unit t1: nofill"},
        {"load the failing unit", [] { return AdvertDebugger::load("levelend_it", 0); }, true,
         "load levelend_it #0 TopOn t1"},
        {"show the failed unit", [] { return AdvertDebugger::show("levelend_it", 0); }, false,
         "show levelend_it #0 TopOn t1 refused: no ad is loaded"},
        {"fail", [] { return AdvertDebugger::failNextLoad("unity", LoadFailure::NoFill); }, true,
         "fail the next load of unityads: nofill"},
        {"fail unknown", [] { return AdvertDebugger::failNextLoad("vungle:nofill"); }, false,
         "fail refused: no network vungle"},
        {"fail bad kind", [] { return AdvertDebugger::failNextLoad("topon:later"); }, false,
         "fail refused: \"later\" is not nofill, timeout or network"},
        {"reset", [] { return AdvertDebugger::resetPacing("levelend_it"); }, true,
         "reset pacing levelend_it: interval counter, cooling time and cap counts"},
        {"no placement", [] { return AdvertDebugger::load("nowhere", 0); }, false,
         "load refused: no placement nowhere"},
        {"no controller", [] { return AdvertDebugger::expire("levelend_it", 5); }, false,
         "expire refused: placement levelend_it has no controller #5"},
    };
    // Gives the "reset" row a stored counter to remove; the -1 read at the end shows that the 3 is
    // gone.
    Tarn::TARNUtil::setPreferenceInt("advertparam_levelend_it_levelinterval", 3);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = row.act();
        EXPECT_EQ(result.done, row.done);
        EXPECT_EQ(result.line, row.line);
        settle();
    }
    // The show played; the failed load failed; the expired unit reloads at its next check;
    // the pacing counter is gone.
    EXPECT_EQ(unitAt(1).shows, 1);
    EXPECT_EQ(unitAt(0).lastError, "No fill");
    // Kept as a copy because the next unitAt() refreshes the inspection. isLoaded() is called for
    // its side effect: the check itself starts the reload, which raises the count by exactly one.
    const int32_t before = unitAt(0).loads;
    p.isLoaded();
    settle();
    EXPECT_EQ(unitAt(0).loads, before + 1);
    EXPECT_EQ(Tarn::TARNUtil::getPreferenceInt("advertparam_levelend_it_levelinterval"), -1);
    // Refused actions are logged too, so the twelve rows must leave twelve lines; find()
    // contributes 0 or 1 for each log line.
    size_t lines = 0;
    for (const auto& line : log().lines())
        lines += line.find("TARNMSG AdvertDebugger ") != std::string::npos;
    EXPECT_EQ(lines, rows.size());
}

TEST_F(AdvertDebuggerTest, NoActionWhileTheScriptServesTheAds) {
    networks::useScript();
    // The placement exists, so the refusals below come from the missing sandbox and not from an
    // unknown placement name.
    placement();
    EXPECT_FALSE(AdvertDebugger::available());
    for (const auto& result :
         {AdvertDebugger::load("levelend_it", 0), AdvertDebugger::show("levelend_it", 0),
          AdvertDebugger::expire("levelend_it", 0), AdvertDebugger::resetPacing("levelend_it"),
          AdvertDebugger::failNextLoad("topon:nofill")}) {
        EXPECT_FALSE(result.done);
        EXPECT_NE(result.line.find("refused: the sandbox does not serve the ads"), std::string::npos)
            << result.line;
    }
    EXPECT_TRUE(networks::actions::pendingFailures().empty());
}

} // namespace
} // namespace ghost::adtest
