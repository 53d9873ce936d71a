/*
 * Checks how AdvertManager turns a JSON configuration into started vendors and placements with
 * controllers, and what becomes of them when a later configuration takes over. manager() applies a
 * first configuration and libInitByJConfig() a further one; the tests then look at the placements,
 * the recorded client calls and the log. Events raised through the network scripts reach
 * controllers and listeners once deliver() has run, so a test raises, delivers and then checks.
 * The manager is shared by the whole process, which is why table tests that need a fresh one call
 * restart() in each round.
 */
#include <array>
#include <filesystem>

#include "engine/Application.h"
#include "networks/unityads/UnityAdsScript.h"
#include "sdk/TARNManager.h"
#include "sdk/advertisement/Admob/AdvertAdmobInterstitialController.h"
#include "tests/advertisement/AdTestSupport.h"

namespace ghost::adtest {
namespace {

using Tarn::OptString;
using Tarn::TARNUtil;

class AdvertManagerTest : public AdTest {
protected:
    // Gives 0 for a missing placement as well as for one without controllers. A test that must
    // tell the two apart has to check getPlacement() itself.
    size_t controllers(AdvertManager& m, const char* name) {
        AdvertPlacement* p = m.getPlacement(std::string(name));
        return p == nullptr ? 0 : p->controllerCount();
    }
};

TEST_F(AdvertManagerTest, PackagedConfigurationIsReadWhenNothingIsStoredAndItsKeyIsMasked) {
    TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG, ""); // empty counts as absent
    AdvertManager* m = AdvertManager::getInstance(std::string("ghost"), std::nullopt, false);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager getPreferenceString from Resources"));
    EXPECT_EQ(log().count("TARNMSG AdvertManager Init config by {"), 1u);

    const auto packaged = readTextFile(testing::sourceAssetsDir() / "adcfg.json");
    ASSERT_TRUE(packaged);
    const Json cfg = Json::parse(*packaged);
    std::string key;
    // The app key is the part of the TopOn appid after the bar: "id|key" yields "key". It is taken
    // from the packaged file itself, so the test keeps working when that configuration changes.
    for (const auto& v : cfg["vendorList"])
        if (v["name"] == "TopOn")
            key = v["appid"].get<std::string>().substr(v["appid"].get<std::string>().find('|') + 1);
    // The masked log line shows the last four characters of the key. A key of four or fewer would
    // be shown whole, and the substr() below needs at least four to count back from the end.
    ASSERT_GT(key.size(), 4u);
    EXPECT_EQ(log().count(key), 0u) << "the TopOn app key must never reach the log";
    EXPECT_EQ(callArgs("topon", "initSDK").size(), 1u);
    EXPECT_TRUE(log().contains("appkey ****" + key.substr(key.size() - 4) + " ifdebug False"));

    // The game's three placements, the level-end one served by more than one network.
    AdvertPlacement* levelEnd = m->getPlacement(std::string("levelend_it"));
    ASSERT_NE(levelEnd, nullptr);
    EXPECT_EQ(levelEnd->Type(), AdvertManager::ADTYPE_INTERSTITIAL);
    ASSERT_GE(levelEnd->controllerCount(), 2u);
    EXPECT_NE(levelEnd->controller(0)->source(), levelEnd->controller(1)->source());
    ASSERT_NE(m->getPlacement(std::string("banner_position")), nullptr);
    EXPECT_EQ(m->getPlacement(std::string("banner_position"))->Type(), AdvertManager::ADTYPE_BANNER);
    ASSERT_NE(m->getPlacement(std::string("gethint_rv")), nullptr);
    EXPECT_EQ(m->getPlacement(std::string("gethint_rv"))->Type(), AdvertManager::ADTYPE_REWARDVIDEO);
    EXPECT_GE(m->getPlacement(std::string("gethint_rv"))->controllerCount(), 1u);

    EXPECT_TRUE(std::filesystem::is_directory(headless().dataDir() / "Tarn"));
    EXPECT_EQ(m->AppName(), "ghost");
    EXPECT_EQ(m->AppDesc(), "");
}

// Points the assets at a folder that does not exist, so that the packaged configuration, the
// fallback when no stored one is found, is missing as well.
class AdvertManagerWithoutAssetsTest : public AdTest {
protected:
    AdvertManagerWithoutAssetsTest()
        : AdTest(testing::HeadlessOptions{.assetsDir = "no-such-assets-folder"}) {}
};

// Having no configuration is not a failure to create: the manager exists and is what Instance()
// returns, but a lookup by name finds nothing.
TEST_F(AdvertManagerWithoutAssetsTest, NoConfigurationAnywhereServesNoPlacements) {
    AdvertManager* m = AdvertManager::getInstance(std::nullopt, std::nullopt, false);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager Init config can not find config"));
    EXPECT_EQ(m->getPlacement(std::string("levelend_it")), nullptr);
    EXPECT_EQ(AdvertManager::Instance(), m);
}

// Instance() does not create the manager on demand; it stays null until getInstance() has been
// called, so callers must be ready for null.
TEST_F(AdvertManagerTest, InstanceBeforeCreationIsNullWithAnErrorLine) {
    EXPECT_EQ(AdvertManager::Instance(), nullptr);
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager getInstance return null"));
}

// Each row is applied to a fresh manager. The result is false where the configuration as a whole
// cannot be used, as with a missing vendor list; a broken vendor, place or ad entry costs just
// that entry, and the result stays true.
TEST_F(AdvertManagerTest, MalformedConfigurationsApplyWhatIsSoundAndNeverThrow) {
    const Json good = unit("Admob", "a1");
    struct Row {
        const char* name;
        Json cfg;
        bool result;
        const char* line;
        size_t levelEndControllers; // ~0: no such placement
    };
    // Differs from 0, which stands for a placement that was created but got no controller.
    constexpr size_t NONE = ~size_t{0};
    const Json goodPlace = place("levelend_it", "Interstitial", "Priority", Json::array({good}));
    // Two of the six entries are usable, a1 and a4, hence the 2 expected below. The others have
    // loadSecond as text, no showTimes, a bare number instead of an object, and a source that is
    // not text. The good entry at the end shows that reading goes on after the bad ones.
    Json badEntries =
        Json::array({good, Json{{"source", "Admob"}, {"adid", "a2"}, {"loadSecond", "30"}, {"showTimes", 1}},
                     Json{{"source", "Admob"}, {"adid", "a3"}, {"loadSecond", 30}}, 42, Json{{"source", 7}},
                     unit("Admob", "a4")});
    // Some counts follow from a combination of entries. With a vendor list that is not an array no
    // vendor is recorded, so the place exists but its unit is refused, giving 0. In the "show not
    // bool" row the first levelend_it is skipped and goodPlace, which has the same name, still
    // creates it with 1.
    const std::array<Row, 12> rows{{
        {"not an object", Json::array({1, 2}), false, "libInitByJConfig param is not a JSON object", NONE},
        {"null", Json(), false, "libInitByJConfig param null", NONE},
        {"no vendors", Json{{"placeList", Json::array({goodPlace})}}, false,
         "libInitByJConfig vendorlist null", NONE},
        {"no places", Json{{"vendorList", allVendors()}}, false, "libInitByJConfig placelist null", NONE},
        {"places not array", Json{{"vendorList", allVendors()}, {"placeList", "x"}}, false,
         "libInitByJConfig placelist is not an array", NONE},
        {"vendors not array", Json{{"vendorList", 3}, {"placeList", Json::array({goodPlace})}}, true,
         "libInitByJConfig vendorlist is not an array", 0},
        {"bad entries skipped",
         config(Json::array({place("levelend_it", "Interstitial", "Priority", badEntries)})), true,
         "entry skipped: loadSecond missing or not an integer", 2},
        {"adList not array",
         config(Json::array({place("levelend_it", "Interstitial", "Priority", Json{{"a", 1}})})), true,
         "libInitByJConfig place levelend_it adlist is not an array", 0},
        {"place without launchTime",
         config(
             Json::array({Json{{"name", "levelend_it"}, {"show", true}, {"adList", Json::array({good})}}})),
         true, "libInitByJConfig place levelend_it skipped: launchTime missing", NONE},
        {"show not bool",
         config(Json::array({Json{{"name", "levelend_it"}, {"launchTime", 0}, {"show", "yes"}}, goodPlace})),
         true, "libInitByJConfig place levelend_it skipped: show missing or not a boolean", 1},
        {"TopOn id without key",
         config(Json::array({place("levelend_it", "Interstitial", "Priority",
                                   Json::array({unit("TopOn", "t1"), good}))}),
                Json::array({vendor("TopOn", "only-an-id"), vendor("Admob", "x")})),
         true, "initVendor TopOn appid needs app id and app key", 1},
        {"nameless place and vendor",
         config(Json::array({Json{{"type", "Banner"}, {"launchTime", 0}, {"show", true}}, goodPlace}),
                Json::array({Json{{"appid", "x"}}, vendor("Admob", "x")})),
         true, "createPlacement param error ", 1},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        AdvertManager& m = manager(config(Json::array(), Json::array())); // nothing recorded yet
        // Drops the lines written while the empty configuration was applied, so that the expected
        // line can come from this row alone.
        log().clear();
        bool result = false;
        EXPECT_NO_THROW(result = m.libInitByJConfig(row.cfg));
        EXPECT_EQ(result, row.result);
        EXPECT_TRUE(log().contains(row.line)) << row.line;
        AdvertPlacement* p = m.getPlacement(std::string("levelend_it"));
        if (row.levelEndControllers == NONE) {
            EXPECT_EQ(p, nullptr);
        } else {
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->controllerCount(), row.levelEndControllers);
        }
    }
}

TEST_F(AdvertManagerTest, EntriesTheLayerCannotServeAreRefusedOneByOne) {
    // The units cover the different grounds for refusal: GDT is listed as a vendor but unknown to
    // the layer, vivo is absent from the vendor list, one entry has no source, and the splash
    // place asks three known networks for a type they do not serve. For levelend_it this leaves a1
    // and u1, and the repeated place at the end adds t1.
    const Json places = Json::array({
        place("levelend_it", "Interstitial", "Priority",
              Json::array({unit("Admob", "a1"), unit("GDT", "g1"), unit("vivo", "v1"), Json{{"adid", "n"}},
                           unit("Unity", "u1")})),
        place("splash", "Splash", "Priority",
              Json::array({unit("Admob", "a2"), unit("TopOn", "t2"), unit("Unity", "u2")})),
        place("levelend_it", "Banner", "Rotate", Json::array({unit("TopOn", "t1")}), 9, false),
    });
    AdvertManager& m = manager(
        config(places, Json::array({vendor("Admob", "x"), vendor("Unity", "y"), vendor("TopOn", "id|key"),
                                    vendor("GDT", "z"), Json{{"appid", "nameless"}}})));
    // The double space after "source" is the empty name of the vendor entry that has just an
    // appid.
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager initVendor source  appId nameless notinit False"));
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager initVendor error source"));
    EXPECT_TRUE(log().contains("addAdvertController unknow source GDT"));
    EXPECT_TRUE(log().contains("initVendor unknow adname GDT"));
    EXPECT_TRUE(log().contains("addAdvertController not init"));      // vivo was never listed
    EXPECT_TRUE(log().contains("addAdvertController param invalid")); // no source
    for (const char* network : {"Admob", "TopOn", "Unity"})
        EXPECT_TRUE(log().contains(std::string("TARNMSG AdvertPlacement adver addAdvertController ") +
                                   network + " unknow type 1"));

    // A second place of the same name adds to the first and keeps its settings.
    AdvertPlacement* p = m.getPlacement(std::string("levelend_it"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Type(), AdvertManager::ADTYPE_INTERSTITIAL);
    // The second place of this name asks for launch time 9 and type Banner; the 0 here and the
    // interstitial type above belong to the first.
    EXPECT_EQ(p->ValidLaunchTime(), 0);
    ASSERT_EQ(p->controllerCount(), 3u);
    EXPECT_EQ(p->controller(0)->source(), "Admob");
    EXPECT_EQ(p->controller(1)->source(), "Unity");
    EXPECT_EQ(p->controller(2)->source(), "TopOn");
    // The three refusals logged above leave the splash place without a controller.
    EXPECT_EQ(controllers(m, "splash"), 0u);
}

TEST_F(AdvertManagerTest, PlaceWordsMapToCodesExactly) {
    struct Row {
        const char* type;
        const char* model;
        int32_t typeCode;
        int32_t showType;
    };
    // Matching is by exact spelling. Unrecognised types fall back to 1 and unrecognised models to
    // 0, so "banner" gives 1 where "Banner" gives 2, and "rotate" gives 0 where "Rotate" gives 1.
    const std::array<Row, 7> rows{{
        {"Banner", "Rotate", 2, 1},
        {"Interstitial", "Random", 3, 2},
        {"RewardVideo", "Priority", 5, 0},
        {"FullVideo", "rotate", 6, 0},
        {"Splash", "RANDOM", 1, 0},
        {"banner", "", 1, 0},
        {"Video", "Shuffle", 1, 0},
    }};
    Json places = Json::array();
    // The index makes each name unique (p0 to p6); places that shared a name would be merged into
    // the first one.
    for (size_t i = 0; i < rows.size(); ++i)
        places.push_back(place("p" + std::to_string(i), rows[i].type, rows[i].model, Json::array()));
    AdvertManager& m = manager(config(places));
    for (size_t i = 0; i < rows.size(); ++i) {
        AdvertPlacement* p = m.getPlacement("p" + std::to_string(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Type(), rows[i].typeCode) << rows[i].type;
        EXPECT_EQ(p->showType(), rows[i].showType) << rows[i].model;
    }
    // The way back from code to word. Codes 0, 4 and 7 have no word of their own. Code 1 reads
    // "Splash", so a place whose type was not recognised is named that way too.
    const std::array<const char*, 8> names{"UnknowType", "Splash",      "Banner",    "Interstitial",
                                           "UnknowType", "RewardVideo", "FullVideo", "UnknowType"};
    for (int32_t code = 0; code < 8; ++code)
        EXPECT_EQ(AdvertManager::getAdTtypeString(code), names[code]);
}

// There is room for the current set of placements and one backup. The second application moves the
// first set into the backup; with both taken, the third returns false and leaves the placements
// alone.
TEST_F(AdvertManagerTest, SecondApplicationReplacesThePlacementsAndAThirdChangesNothing) {
    const Json first = config(
        Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({unit("Admob", "a1")}))}));
    AdvertManager& m = manager(first);
    AdvertPlacement* original = m.getPlacement(std::string("levelend_it"));
    ASSERT_NE(original, nullptr);
    EXPECT_FALSE(m.hasBackupPlacements());

    const Json second = config(Json::array({place("levelend_it", "Interstitial", "Rotate",
                                                  Json::array({unit("Admob", "a1"), unit("Unity", "u1")})),
                                            place("gethint_rv", "RewardVideo", "Priority", Json::array())}));
    EXPECT_TRUE(m.libInitByJConfig(second));
    AdvertPlacement* replaced = m.getPlacement(std::string("levelend_it"));
    ASSERT_NE(replaced, nullptr);
    // Comparing addresses shows that a new object was built rather than the old one extended,
    // which is also why the count below is 2 and not 3.
    EXPECT_NE(replaced, original);
    EXPECT_EQ(replaced->controllerCount(), 2u);
    EXPECT_EQ(replaced->controller(0)->state(), Tarn::advertisement::AdvertBaseController::STATE_IDLE);
    EXPECT_TRUE(m.hasBackupPlacements());

    EXPECT_FALSE(m.libInitByJConfig(first));
    EXPECT_TRUE(log().contains("libInitByJConfig placelist and bk placelist all not null"));
    EXPECT_EQ(m.getPlacement(std::string("levelend_it")), replaced);
    // The refused configuration does not list gethint_rv, so finding it proves that the second set
    // is still in place.
    EXPECT_NE(m.getPlacement(std::string("gethint_rv")), nullptr);
    // One start for each of the three applications. The refused one counts as well, because the
    // vendors are started before the placements are turned down.
    EXPECT_EQ(calls("unityads", "initialize"), 3u); // vendors start again every time
}

// A vendor's recorded id does not outlive a broken entry for it in the next configuration. The
// same unit t1 that got a controller the first time is then refused as not initialised.
TEST_F(AdvertManagerTest, BrokenVendorEntryOfASecondConfigurationRefusesTheUnitsOfTheFirst) {
    struct Row {
        const char* name;
        Json topon;
        const char* line;
    };
    const std::array<Row, 2> rows{{
        {"TopOn id without key", vendor("TopOn", "only-an-id"), "initVendor TopOn appid needs app id"},
        {"appid not text", Json{{"name", "TopOn"}, {"appid", 42}}, "vendor TopOn skipped: appid is not"},
    }};
    const Json places =
        Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({unit("TopOn", "t1")}))});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        AdvertManager& m = manager(config(places));
        ASSERT_EQ(controllers(m, "levelend_it"), 1u);
        // The result is still true: a vendor that cannot be used costs its units, not the
        // configuration. The place is rebuilt, with 0 controllers in place of 1.
        EXPECT_TRUE(m.libInitByJConfig(config(places, Json::array({row.topon}))));
        EXPECT_TRUE(log().contains(row.line));
        EXPECT_EQ(m.getAppId(std::string("TopOn")), std::nullopt);
        EXPECT_EQ(controllers(m, "levelend_it"), 0u);
        EXPECT_TRUE(log().contains("addAdvertController not init"));
    }
}

/// One network's interstitial, driven through its script: make the placement's controller
/// ready, and raise the shown and closed events of the ad it shows.
struct ScriptedInterstitial {
    const char* name;
    Json unit;
    // Takes the placement because AdMob events are raised on the ad object its controller holds.
    // The Unity and TopOn versions go by unit id and ignore the argument.
    std::function<void(AdvertPlacement&)> ready;
    std::function<void(AdvertPlacement&)> shownAndClosed;
};

// Needs a placement whose first controller is the AdMob interstitial one; for another type the
// cast to a reference throws std::bad_cast. The lambdas below call it at the moment they raise an
// event, so they get the ad the controller holds then.
std::shared_ptr<admob::InterstitialAd> admobAdOf(AdvertPlacement& placement) {
    using Tarn::advertisement::Admob::AdvertAdmobInterstitialController;
    return dynamic_cast<AdvertAdmobInterstitialController&>(*placement.controller(0)).interstitial();
}

// Unity and TopOn events carry a unit id and no hint of which controller asked for the ad. After a
// replacement the old and the new controller share that id, so the tests below can tell whether an
// event reaches the right one.
std::array<ScriptedInterstitial, 3> scriptedInterstitials() {
    return {{
        {"Unity", unit("Unity", "u1"), [](AdvertPlacement&) { unityads::script::setReady("u1", true); },
         [](AdvertPlacement&) {
             unityads::script::raiseStart("u1");
             unityads::script::raiseFinish("u1", unityads::ShowResult::Finished);
         }},
        {"TopOn", unit("TopOn", "t1"),
         [](AdvertPlacement&) {
             topon::script::raiseInterstitial(
                 [](topon::ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
         },
         [](AdvertPlacement&) {
             topon::script::raiseInterstitial([](topon::ATInterstitialListener& l) {
                 l.onInterstitialShown("t1", {});
                 l.onInterstitialClosed("t1", {});
             });
         }},
        {"AdMob", unit("Admob", "a1"), [](AdvertPlacement& p) { admob::script::raiseLoaded(admobAdOf(p)); },
         [](AdvertPlacement& p) {
             admob::script::raiseOpening(admobAdOf(p));
             admob::script::raiseClosed(admobAdOf(p));
         }},
    }};
}

// The ad is shown by the first placement and the configuration is replaced before it closes. The
// old controller must keep listening until that close, and stop afterwards.
TEST_F(AdvertManagerTest, InterstitialOnScreenWhileTheConfigurationIsReplacedStillReportsItsClose) {
    // The 3 is the type code of an interstitial, followed by the placement name.
    const std::vector<std::string> shownAndClosed{"onAdShowed 3 levelend_it", "onAdFinished 3 levelend_it"};
    for (const auto& row : scriptedInterstitials()) {
        SCOPED_TRACE(row.name);
        restart();
        const Json cfg =
            config(Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({row.unit}))}));
        AdvertManager& m = manager(cfg);
        AdvertPlacement& first = *m.getPlacement(std::string("levelend_it"));
        RecordingListener firstGame;
        first.load({}, &firstGame);
        row.ready(first);
        deliver();
        ASSERT_TRUE(first.show({}, &firstGame));

        ASSERT_TRUE(m.libInitByJConfig(cfg));
        AdvertPlacement& second = *m.getPlacement(std::string("levelend_it"));
        RecordingListener secondGame;
        // Loading the second placement makes the new controller active on the same unit before the
        // old ad closes, which is when the two could be confused.
        second.load({}, &secondGame);
        // Clears what loading and showing reported, so that the comparison covers just the events
        // raised after the replacement.
        firstGame.calls.clear();
        row.shownAndClosed(first);
        deliver();
        EXPECT_EQ(firstGame.calls, shownAndClosed) << "the game waiting for the close hears it";

        // Once its ad has closed, the replaced controller hears nothing of the new one's shows.
        row.ready(second);
        deliver();
        ASSERT_TRUE(second.show({}, &secondGame));
        firstGame.calls.clear();
        secondGame.calls.clear();
        log().clear();
        row.shownAndClosed(second);
        deliver();
        EXPECT_TRUE(firstGame.calls.empty());
        EXPECT_EQ(secondGame.calls, shownAndClosed);
        // One event for shown and one for closed. If the replaced controller were still counting,
        // there would be more than two.
        EXPECT_EQ(analytics().size(), 2u) << "each event counted once";
    }
}

// The counterpart of the previous test: the first placement was loaded but never shown, so its
// controller has no close to wait for and must be deaf as soon as the configuration is replaced.
TEST_F(AdvertManagerTest, ReplacedControllersWithNothingOnScreenHearNothingMore) {
    const std::vector<std::string> shownAndClosed{"onAdShowed 3 levelend_it", "onAdFinished 3 levelend_it"};
    struct Row {
        const char* name;
        Json unit;
        std::function<void()> raise;
        size_t events;                  // analytics events, all from the new controller
        std::vector<std::string> heard; // by the new placement's listener
    };
    const std::array<Row, 3> rows{{
        {"Unity show", unit("Unity", "u1"),
         [] {
             unityads::script::raiseStart("u1");
             unityads::script::raiseFinish("u1", unityads::ShowResult::Finished);
         },
         2, shownAndClosed},
        {"Unity error", unit("Unity", "u1"), [] { unityads::script::raiseError("offline"); }, 1, {}},
        {"TopOn show", unit("TopOn", "t1"),
         [] {
             topon::script::raiseInterstitial([](topon::ATInterstitialListener& l) {
                 l.onInterstitialShown("t1", {});
                 l.onInterstitialClosed("t1", {});
             });
         },
         2, shownAndClosed},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        restart();
        const Json cfg =
            config(Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({row.unit}))}));
        AdvertManager& m = manager(cfg);
        AdvertPlacement& first = *m.getPlacement(std::string("levelend_it"));
        RecordingListener firstGame;
        first.load({}, &firstGame);
        ASSERT_TRUE(m.libInitByJConfig(cfg));
        AdvertPlacement& second = *m.getPlacement(std::string("levelend_it"));
        RecordingListener secondGame;
        second.load({}, &secondGame);
        log().clear();
        row.raise();
        deliver();
        EXPECT_TRUE(firstGame.calls.empty());
        // Matters for the "Unity error" row: a replaced controller that still listened would have
        // recorded the error here, even with no call to the listener.
        EXPECT_FALSE(first.lastError());
        EXPECT_EQ(analytics().size(), row.events);
        EXPECT_EQ(secondGame.calls, row.heard);
    }
}

// A failed show ends the wait just as a close does. The show is accepted, the configuration is
// replaced, and then the failure arrives; from there on, events for t1 must not reach the first
// listener.
TEST_F(AdvertManagerTest, ReplacedTopOnInterstitialWhoseShowFailedHearsNothingMore) {
    const Json cfg = config(
        Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({unit("TopOn", "t1")}))}));
    AdvertManager& m = manager(cfg);
    AdvertPlacement& first = *m.getPlacement(std::string("levelend_it"));
    RecordingListener firstGame;
    first.load({}, &firstGame);
    topon::script::raiseInterstitial([](topon::ATInterstitialListener& l) { l.onInterstitialLoaded("t1"); });
    deliver();
    ASSERT_TRUE(first.show({}, &firstGame));
    ASSERT_TRUE(m.libInitByJConfig(cfg));
    topon::script::raiseInterstitial(
        [](topon::ATInterstitialListener& l) { l.onInterstitialFailedToShow("t1"); });
    // The failure has to be delivered before the calls are cleared, otherwise its own report would
    // be mistaken for a late event.
    deliver();

    firstGame.calls.clear();
    topon::script::raiseInterstitial([](topon::ATInterstitialListener& l) {
        l.onInterstitialShown("t1", {});
        l.onInterstitialClosed("t1", {});
    });
    deliver();
    EXPECT_TRUE(firstGame.calls.empty());
}

// Covers events that are already queued for the main thread when the manager goes away; running
// them afterwards must neither touch the destroyed controllers nor call the listener.
TEST_F(AdvertManagerTest, LateEventsOfAReplacedSetAreDroppedOnceTheSetIsGone) {
    for (const auto& row : scriptedInterstitials()) {
        SCOPED_TRACE(row.name);
        restart();
        const Json cfg =
            config(Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({row.unit}))}));
        AdvertManager& m = manager(cfg);
        AdvertPlacement& first = *m.getPlacement(std::string("levelend_it"));
        RecordingListener firstGame;
        first.load({}, &firstGame);
        row.ready(first);
        deliver();
        ASSERT_TRUE(first.show({}, &firstGame));
        ASSERT_TRUE(m.libInitByJConfig(cfg));
        firstGame.calls.clear();

        row.shownAndClosed(first); // on their way to the main thread when the manager goes
        // Waits for the client threads without stepping a frame, so the events stay queued.
        // Calling deliver() here would hand them over too early and the test would prove nothing.
        ASSERT_TRUE(admob::script::waitForDelivery());
        ASSERT_TRUE(topon::script::waitForDelivery());
        // The manager and its placements go here, so first must not be used after this line. The
        // next step() then runs the queue, while firstGame is still alive to record a wrong call.
        testing::resetProcessState();
        headless().step();
        EXPECT_TRUE(firstGame.calls.empty());
    }
}

// "notinit" holds back the start of the SDK but not the recording of the id. Units of the vendor
// therefore still get their controllers, as the count of 1 shows.
TEST_F(AdvertManagerTest, NotInitVendorIsRecordedButNotStarted) {
    Json topon = vendor("TopOn", "id|key-123456");
    topon["notinit"] = true;
    AdvertManager& m = manager(config(
        Json::array({place("levelend_it", "Interstitial", "Priority", Json::array({unit("TopOn", "t1")}))}),
        Json::array({topon})));
    EXPECT_EQ(calls("topon", "initSDK"), 0u);
    EXPECT_EQ(m.getAppId(std::string("TopOn")), OptString("id|key-123456"));
    EXPECT_EQ(controllers(m, "levelend_it"), 1u);
    // Just the part after the bar is masked, down to its last four characters: "id|key-123456" is
    // logged as "id|****3456".
    EXPECT_TRUE(log().contains("initVendor source TopOn appId id|****3456 notinit True"));
    EXPECT_EQ(log().count("key-123456"), 0u);
}

TEST_F(AdvertManagerTest, VendorsStartWithTheirIdsAndTheDebugFlag) {
    // Has to be set before manager(), which starts the vendors and passes the channel on. The
    // field is static and would carry over into later tests, so the end of this test empties it
    // again.
    Tarn::TARNManager::m_channel = std::string("desktop");
    manager(config(Json::array()), true);
    EXPECT_EQ(callArgs("topon", "setChannel"), std::vector<std::string>{"desktop"});
    EXPECT_EQ(callArgs("topon", "setLogDebug"), std::vector<std::string>{"true"});
    // The TopOn appid is split at the bar and handed over as two arguments, id and key, which the
    // call record joins with a comma.
    EXPECT_EQ(callArgs("topon", "initSDK"), std::vector<std::string>{"topon-app,topon-key-0042"});
    EXPECT_EQ(callArgs("unityads", "initialize"), std::vector<std::string>{"unity-game,true"});
    EXPECT_EQ(calls("admob", "initialize"), 1u);
    EXPECT_TRUE(
        log().contains("initVendor init TopOn channel desktop appid topon-app appkey ****0042 ifdebug True"));

    // AdMob reports its status later than the call that starts it: the line appears once the
    // client has delivered the answer and a frame has run.
    admob::script::completeInitialization("Admob: Ready");
    ASSERT_TRUE(admob::script::waitForDelivery());
    headless().step();
    EXPECT_TRUE(log().contains("TARNMSG AdvertManager initVendor init admob status Admob: Ready"));
    Tarn::TARNManager::m_channel = std::string();
}

// The limit is the lowest launch time of all places, here 1 out of 3 and 1. A run count of 1 is
// not below it, so permissions are given; a count of 0 is, so the list stays empty.
TEST_F(AdvertManagerTest, PermissionsFollowTheLowestLaunchTime) {
    AdvertManager& m = manager(config(Json::array({place("a", "Banner", "Priority", Json::array(), 3),
                                                   place("b", "Banner", "Priority", Json::array(), 1)})));
    TARNUtil::AppRunCount(1);
    // Starts with one of the permissions GDT needs, to show that the call adds what is missing and
    // does not enter the same permission twice.
    std::vector<std::string> list{AdvertManager::PERMISSION_READ_PHONE_STATE};
    m.getNeededPermissionByAdSource(std::string("GDT"), list);
    EXPECT_EQ(list, (std::vector<std::string>{AdvertManager::PERMISSION_READ_PHONE_STATE,
                                              AdvertManager::PERMISSION_WRITE_EXTERNAL_STORAGE}));
    std::vector<std::string> other;
    m.getNeededPermissionByAdSource(std::string("Admob"), other);
    EXPECT_TRUE(other.empty());

    TARNUtil::AppRunCount(0); // below the lowest launch time (1)
    m.getNeededPermissionByAdSource(std::string("TT"), other);
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(log().contains("getNeededPermissionByAdSource launchtime lower then min valid launch time"));
}

// One of the three startup placements is configured, the banner. The other two tasks must end with
// a single log line each instead of failing.
TEST_F(AdvertManagerTest, StartupPlacementTasksLoadAndShowOrLogTheMissingPlacement) {
    AdvertManager& m = manager(config(Json::array(
        {place("setupbanner_position", "Banner", "Priority", Json::array({unit("TopOn", "b1")}))})));
    headless().engine().startTask(m.LoadAndShowSplash({}, nullptr));
    headless().engine().startTask(m.LoadSetupBanner({}, nullptr));
    headless().engine().startTask(m.LoadSetupInterstitial({}, nullptr));
    // The tasks run on the engine's frames, so nothing can be checked before some steps have
    // passed.
    headless().step(3);
    EXPECT_EQ(log().count("TARNMSG AdvertManager LoadAndShowSplash can not find placement"), 1u);
    EXPECT_EQ(log().count("TARNMSG AdvertManager LoadSetupInterstitial can not find placement"), 1u);
    EXPECT_EQ(log().count("LoadBanner can not find placement"), 0u);
    EXPECT_EQ(log().count("TopOnBannerController adver ID b1 source TopOn loadandshow called"), 1u);
    EXPECT_EQ(calls("topon", "loadBannerAd"), 1u);

    // Closing follows the same pattern: false and a log line for the splash that was never
    // configured, true for the banner, which is removed from the client by its unit id b1.
    EXPECT_FALSE(m.closeSplash());
    EXPECT_TRUE(log().contains("closesplash can not find placement"));
    EXPECT_TRUE(m.CloseSetupBanner());
    EXPECT_EQ(callArgs("topon", "removeBannerAd"), std::vector<std::string>{"b1"});
}

} // namespace
} // namespace ghost::adtest
