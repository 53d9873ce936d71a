/*
 * Checks how a placement chooses among its controllers and when it refuses to load or show. A show
 * first passes the launch-time and switch gates, then isLoaded, then walks the controllers from a
 * start index set by the play model until one is ready. Rotation keeps its position in the
 * preference last_show_index_levelend_it, which outlives a placement object. Events raised by the
 * Unity script reach the placement and its listener after headless().step().
 */
#include <array>

#include "networks/unityads/UnityAdsScript.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::TARNUtil;

/// Placements of Unity interstitials: their readiness is the script's to set, and a show is
/// one recorded "show" call.
class AdvertPlacementTest : public AdTest {
protected:
    // Units are named u1, u2 and so on, while controller indexes start at 0, so index 2 is u3. A
    // loadSecond above zero gives each cache an expiry; with the default 0 the script's readiness
    // is enough for a show.
    AdvertPlacement& placement(const std::string& model, size_t controllers, int launchTime = 0,
                               bool show = true, int loadSecond = 0) {
        Json adList = Json::array();
        for (size_t i = 0; i < controllers; ++i)
            adList.push_back(unit("Unity", "u" + std::to_string(i + 1), loadSecond));
        auto& m = manager(
            config(Json::array({place("levelend_it", "Interstitial", model, adList, launchTime, show)})));
        return *m.getPlacement(std::string("levelend_it"));
    }
    // The first flag belongs to u1; units beyond the end of the mask keep their state.
    void ready(std::initializer_list<bool> mask) {
        int i = 1;
        for (bool r : mask)
            unityads::script::setReady("u" + std::to_string(i++), r);
    }
    std::vector<std::string> shown() const { return callArgs("unityads", "show"); }
    // Returns -1 while nothing has been stored, which the rotation tests rely on.
    int32_t storedRotation() const { return TARNUtil::getPreferenceInt("last_show_index_levelend_it"); }
};

// Rotation starts one past the stored index and wraps around. With 1 stored and three controllers
// it starts at 2, goes on to 0 and ends at 1, the only one ready. An unknown model ignores the
// stored index and starts at 0.
TEST_F(AdvertPlacementTest, ShowWalksFromTheShowTypesStartAndSkipsControllersNotReady) {
    struct Row {
        const char* model;
        std::vector<bool> ready;
        int32_t stored; // -1: nothing stored
        int32_t start;
        int32_t picked;
        std::vector<int32_t> skipped;
    };
    // The Random row has a single controller, so its start index is certain.
    const std::array<Row, 6> rows{{
        {"Priority", {false, false, true}, -1, 0, 2, {0, 1}},
        {"Rotate", {true, true, true}, 0, 1, 1, {}},
        {"Rotate", {true, true, true}, 5, 0, 0, {}}, // the configuration shrank
        {"Rotate", {false, true, false}, 1, 2, 1, {2, 0}},
        {"Random", {true}, -1, 0, 0, {}},
        {"Anything", {true, true}, 1, 0, 0, {}}, // unknown play model: priority
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " stored " + std::to_string(row.stored));
        restart();
        if (row.stored >= 0) TARNUtil::setPreferenceInt("last_show_index_levelend_it", row.stored);
        AdvertPlacement& p = placement(row.model, row.ready.size());
        for (size_t i = 0; i < row.ready.size(); ++i)
            unityads::script::setReady("u" + std::to_string(i + 1), row.ready[i]);
        // Drops the lines written while building the placement, so the counts below concern the
        // show alone.
        log().clear();

        EXPECT_TRUE(p.show({}, nullptr));
        // The picked index counts from 0 and the unit names from 1, hence the added one.
        EXPECT_EQ(shown(), std::vector<std::string>{"u" + std::to_string(row.picked + 1)});
        EXPECT_EQ(p.lastIndex(), row.picked);
        EXPECT_TRUE(log().contains("AdvertPlacement show get show index " + std::to_string(row.start)));
        // The count excludes skips beyond those listed; the loop after it checks that each listed
        // index was skipped, but not their order.
        EXPECT_EQ(log().count(" Loaded false"), row.skipped.size());
        for (int32_t s : row.skipped)
            EXPECT_TRUE(log().contains("AdvertPlacement show index " + std::to_string(s) + " Loaded false"));
    }
}

// Each show first stores the pick of the show before it. The first leaves -1, the second stores 0,
// the third 1 and the fourth 2, so the stored value trails the latest pick by one.
TEST_F(AdvertPlacementTest, RotationStoresEachPickWhenTheNextShowStarts) {
    AdvertPlacement& p = placement("Rotate", 3);
    ready({true, true, true});
    std::vector<int32_t> storedBefore;
    for (int i = 0; i < 4; ++i) {
        ready({true, true, true}); // a shown unit is not ready until the client refills it
        EXPECT_TRUE(p.show({}, nullptr));
        storedBefore.push_back(storedRotation());
    }
    EXPECT_EQ(shown(), (std::vector<std::string>{"u1", "u2", "u3", "u1"}));
    EXPECT_EQ(storedBefore, (std::vector<int32_t>{-1, 0, 1, 2}));
}

// Because the last pick is never stored, the next run starts from the one before it. Stored index
// 0 leads to index 1, so u2 is shown again instead of u3.
TEST_F(AdvertPlacementTest, RotationResumesOneBehindTheLastPickInTheNextRun) {
    AdvertPlacement& first = placement("Rotate", 3);
    ready({true, true, true});
    first.show({}, nullptr);
    ready({true, true, true});
    first.show({}, nullptr); // picks u1 then u2; only u1's index is stored
    EXPECT_EQ(storedRotation(), 0);

    // The next run builds the placement afresh over the same preferences.
    AdvertPlacement next(3, "levelend_it", AdvertPlacement::SHOWTYPE_ROTATE, 0, true, false);
    for (int i = 1; i <= 3; ++i)
        next.addAdvertController(unit("Unity", "u" + std::to_string(i)), std::string("Unity"));
    // Forgets the two shows of the first run, so shown() lists only what the new placement does.
    script().clear();
    ready({true, true, true});
    EXPECT_TRUE(next.show({}, nullptr));
    EXPECT_EQ(shown(), std::vector<std::string>{"u2"});
}

// With an expiry of 30 seconds, readiness in the script is not enough: a controller counts as
// loaded only after a ready notice has started its cache time.
TEST_F(AdvertPlacementTest, IsLoadedAsksEveryControllerSoEachExpiredOneReloads) {
    AdvertPlacement& p = placement("Priority", 3, 0, true, 30);
    ready({true, true, true});
    log().clear();
    EXPECT_FALSE(p.isLoaded()); // never got a ready notice: every cache counts as expired
    EXPECT_EQ(log().count("CacheTime touch, reload"), 3u);
    EXPECT_FALSE(p.show({}, nullptr));
    EXPECT_TRUE(log().contains("AdvertPlacement show isLoaded false"));

    // Only u2 gets a notice, so the show passes over u1 although Priority starts there and the
    // script has it ready.
    unityads::script::raiseReady("u2");
    headless().step();
    EXPECT_TRUE(p.isLoaded());
    EXPECT_TRUE(p.show({}, nullptr));
    EXPECT_EQ(shown(), std::vector<std::string>{"u2"});
}

TEST_F(AdvertPlacementTest, WalkThatFindsNothingReadyAsksEveryControllerToLoadAndFails) {
    // Readiness seen by isLoaded may be gone by the walk (an ad expiring in between).
    struct ReadyAtFirstSight : AdvertPlacement {
        using AdvertPlacement::AdvertPlacement;
        // Forces show past its first check and into the walk, although no unit was ever set ready.
        bool isLoaded() override { return true; }
    };
    manager(config(Json::array()));
    ReadyAtFirstSight p(3, "levelend_it", AdvertPlacement::SHOWTYPE_ROTATE, 0, true, false);
    for (int i = 1; i <= 3; ++i)
        p.addAdvertController(unit("Unity", "u" + std::to_string(i)), std::string("Unity"));
    // Written after the placement was constructed and still honoured: the walk starts at index 1,
    // so the stored index is not fixed at construction.
    TARNUtil::setPreferenceInt("last_show_index_levelend_it", 0);
    log().clear();

    EXPECT_FALSE(p.show({}, nullptr));
    EXPECT_TRUE(shown().empty());
    // A walk that finds nothing leaves the last index unset.
    EXPECT_EQ(p.lastIndex(), -1);
    std::vector<std::string> walk;
    // Keeps the walk's lines and the load requests in one list, so the comparison proves that each
    // controller is asked to load right after it is found not ready, before the next is tried. A
    // kept line without the TARNMSG marker would make substr throw.
    for (const auto& line : log().lines())
        if (line.find("AdvertPlacement show") != std::string::npos ||
            line.find(" load called") != std::string::npos)
            walk.push_back(line.substr(line.find("TARNMSG ")));
    EXPECT_EQ(walk,
              (std::vector<std::string>{
                  "TARNMSG AdvertPlacement adver AdvertPlacement show get show index 1",
                  "TARNMSG AdvertPlacement adver AdvertPlacement show index 1 Loaded false",
                  "TARNMSG AdvertBaseController UnityIntersController adver ID u2 source Unity load called",
                  "TARNMSG AdvertPlacement adver AdvertPlacement show index 2 Loaded false",
                  "TARNMSG AdvertBaseController UnityIntersController adver ID u3 source Unity load called",
                  "TARNMSG AdvertPlacement adver AdvertPlacement show index 0 Loaded false",
                  "TARNMSG AdvertBaseController UnityIntersController adver ID u1 source Unity load called",
                  "TARNMSG AdvertPlacement adver AdvertPlacement show isLoaded true but nothing isloaded, "
                  "maybe some cache timeout"}));
}

// The launch time is the first run on which ads are allowed: 3 refuses runs 1 and 2 and accepts
// run 3. Zero or a negative value allows even run 0, and a switched-off placement refuses whatever
// the count.
TEST_F(AdvertPlacementTest, LaunchTimeAndSwitchGateLoadAndShow) {
    struct Row {
        int launchTime;
        bool enabled;
        int32_t runCount;
        bool accepted;
        // Null where the call is accepted and no refusal is looked for. The first row's text names
        // loadAndShow, though the test calls only load and show.
        const char* line;
    };
    const std::array<Row, 6> rows{{
        {3, true, 1, false,
         "AdvertPlacement loadAndShow with invalid launch time, validtime 3 launchtimes 1"},
        {3, true, 2, false, "AdvertPlacement show with invalid launch time, validtime 3 launchtimes 2"},
        {3, true, 3, true, nullptr},
        {0, true, 0, true, nullptr},
        {-2, true, 0, true, nullptr},
        {0, false, 5, false, "AdvertPlacement show with ifShow false"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.launchTime) + " at launch " + std::to_string(row.runCount));
        restart();
        TARNUtil::AppRunCount(row.runCount);
        AdvertPlacement& p = placement("Priority", 1, row.launchTime, row.enabled);
        // With the unit ready, a refusal can come only from the gates.
        ready({true});
        EXPECT_EQ(p.load({}, nullptr), row.accepted);
        EXPECT_EQ(p.show({}, nullptr), row.accepted);
        if (row.line != nullptr) {
            EXPECT_TRUE(log().contains(row.line));
        }
    }
}

// Unlike show, which stops at the first ready controller, this goes on through all of them in
// order.
TEST_F(AdvertPlacementTest, LoadAndShowShowsEveryReadyController) {
    AdvertPlacement& p = placement("Priority", 2);
    ready({true, true});
    EXPECT_TRUE(p.loadAndShow({}, nullptr));
    EXPECT_EQ(shown(), (std::vector<std::string>{"u1", "u2"}));
}

// The listener receives the placement's type and name, not the Unity unit id. An error is kept in
// lastError and logged with error severity, but the listener hears nothing of it.
TEST_F(AdvertPlacementTest, ControllerEventsReachTheGameWithThePlacementsTypeButErrorsStayInside) {
    AdvertPlacement& p = placement("Priority", 1);
    RecordingListener game;
    ready({true});
    p.show({}, &game);
    unityads::script::raiseStart("u1");
    unityads::script::raiseFinish("u1", unityads::ShowResult::Finished);
    unityads::script::raiseError("network down");
    headless().step();
    EXPECT_EQ(game.calls,
              (std::vector<std::string>{"onAdShowed 3 levelend_it", "onAdFinished 3 levelend_it"}));
    EXPECT_EQ(p.lastError(), Tarn::OptString("network down"));
    std::vector<std::pair<std::string, Severity>> lines;
    for (const auto& e : log().entries()) {
        const auto at = e.text.find("TARNMSG AdvertPlacement adver  placement ");
        // The 30 characters skipped are "TARNMSG AdvertPlacement adver ", so the rest begins with
        // the second of the two spaces, as the expected texts do.
        if (at != std::string::npos) lines.emplace_back(e.text.substr(at + 30), e.severity);
    }
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, Severity>>{
                         {" placement levelend_it onAdShowed", Severity::Message},
                         {" placement levelend_it onAdFinish", Severity::Message},
                         {" placement levelend_it onAdError network down", Severity::Error}}));
}

// The caller owns the listener and may destroy it between the load and its notice; the placement
// then reports a null listener. The logged onAdLoaded proves that the event did arrive, so the
// missing call is not just a missing event.
TEST_F(AdvertPlacementTest, AListenerDestroyedMeanwhileIsNotCalled) {
    AdvertPlacement& p = placement("Priority", 1);
    ready({true});
    auto game = std::make_unique<RecordingListener>();
    p.load({}, game.get());
    game.reset();
    unityads::script::raiseReady("u1");
    headless().step();
    EXPECT_EQ(p.listener(), nullptr);
    EXPECT_TRUE(log().contains("placement levelend_it onAdLoaded"));
}

TEST_F(AdvertPlacementTest, PlacementWithoutControllersRefusesButClosesQuietly) {
    // The entry has no ad list at all, yet it must still produce a placement.
    auto& m = manager(config(
        Json::array({Json{{"name", "empty"}, {"type", "Banner"}, {"launchTime", 0}, {"show", true}}})));
    AdvertPlacement* p = m.getPlacement(std::string("empty"));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->load({}, nullptr));
    EXPECT_TRUE(log().contains("load no controller "));
    EXPECT_FALSE(p->isLoaded());
    EXPECT_TRUE(log().contains("isLoaded no controller "));
    // The refusals above have written lines, so the log is emptied to show that close and hide
    // succeed without writing any.
    log().clear();
    EXPECT_TRUE(p->close());
    EXPECT_TRUE(p->hide());
    EXPECT_TRUE(log().lines().empty());
}

} // namespace
} // namespace ghost::adtest
