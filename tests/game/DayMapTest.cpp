/*
 * Drives the menu, the day map and the result panels by tapping named buttons, then checks which
 * day opens and what stays stored. The stored level is the next day to play; lower ones count as
 * won and can be replayed without moving it. Levels count from zero and tiles from one, so stored
 * level 3 is the tile "Day 4". Each scene test stores a level before loading its scene, then steps
 * frames for loads and taps to take effect.
 */
#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "game/DayMap.h"
#include "game/DayRecords.h"
#include "game/GameManager.h"

namespace ghost::game {
namespace {

class DayMapTest : public testsupport::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        startSdk();
    }

    /// The level events as "name level status", and the other level-named events by name.
    std::vector<std::string> levelEvents() const {
        std::vector<std::string> out;
        for (const auto& e : bridge->events()) {
            if (e.name == "um_plus_game_level")
                out.push_back(e.name + " " + param(e.params, "game_level") + " " +
                              param(e.params, "game_status"));
            else if (e.name.rfind("level", 0) == 0)
                out.push_back(e.name);
        }
        return out;
    }

    // Returns the text between "key," and the next '|', or "?" if the key is absent. In
    // "game_level,2|game_status,0" the key game_level is found at 0, its value starts at 11 and
    // the result is "2". For the last parameter no '|' follows, and the huge count that results
    // makes substr run to the end.
    static std::string param(const std::string& params, const std::string& key) {
        auto at = params.find(key + ",");
        if (at == std::string::npos) return "?";
        at += key.size() + 1;
        return params.substr(at, params.find('|', at) - at);
    }

    // Goes through the input system rather than calling the button, so a locked button can be
    // tapped too and is expected to do nothing. The object must be active and have a Button. A
    // failed assertion returns from this helper only; the test itself runs on.
    void tap(const std::string& name) {
        auto& input = Input::of(engine());
        auto* object = engine().findObject(name);
        ASSERT_TRUE(object && object->activeInHierarchy()) << name;
        auto center = UiSystem::buttonCenter(*object->getComponent<Button>(), input.screenSize());
        ASSERT_TRUE(center) << name;
        input.injectTap(*center);
        step(3);
    }

    std::string text(const std::string& name) {
        auto* object = engine().findObject(name);
        auto* label = object ? object->getComponent<TextLabel>() : nullptr;
        return label ? label->text() : "<none>";
    }

    // Wins without any spooking: the hunters are destroyed outright and the manager then finds
    // none left within two frames.
    void winNow() {
        auto* manager = GameManager::instance.get();
        ASSERT_TRUE(manager);
        for (GameObject* hunter : engine().findAllWithTag("Hunter"))
            engine().destroy(*hunter);
        step(2);
        ASSERT_TRUE(manager->finished);
    }

    // The -1 tells a level that was never stored from level 0.
    int32_t stored() { return engine().preferences().getInt(GameManager::LEVEL_KEY, -1); }
};

TEST_F(DayMapTest, WonReplayReportsTheReplayedDayAndLeavesTheRoadAsItWas) {
    engine().preferences().setInt(GameManager::LEVEL_KEY, 5);
    engine().loadSceneNow("Menu");
    step();
    ASSERT_TRUE(GameManager::replay(engine(), 2));
    step(3);
    auto* manager = GameManager::instance.get();
    ASSERT_TRUE(manager);
    EXPECT_TRUE(manager->replaying());
    EXPECT_EQ(manager->CurrentLevel, 2);
    winNow();
    EXPECT_EQ(stored(), 5) << "a replay's win stores no next level";
    // Status 0 is sent on entry and 1 on the win, both with the replayed level 2 and not the
    // stored 5.
    const std::vector<std::string> expected{"um_plus_game_level 2 0", "level2_enter",
                                            "um_plus_game_level 2 1", "level2_success"};
    EXPECT_EQ(levelEvents(), expected);
    EXPECT_TRUE(DayRecords(engine().preferences()).best(2).won());

    // Next after a won replay goes on with the stored day, as the menu's Play does.
    tap("GameWinUI Primary");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_FALSE(GameManager::instance->replaying());
    EXPECT_EQ(GameManager::instance->CurrentLevel, 5);
}

TEST_F(DayMapTest, LostReplayIsRetriedAndLeavingItPlaysTheStoredDayAgain) {
    engine().preferences().setInt(GameManager::LEVEL_KEY, 4);
    engine().loadSceneNow("Menu");
    step();
    ASSERT_TRUE(GameManager::replay(engine(), 1));
    step(3);
    GameManager::instance->Die();
    // The lose panel rises after the caught beat.
    headless().advance(GameManager::CAUGHT_BEAT_SECONDS + 0.05);
    step();
    tap("GameOverUI Primary");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_TRUE(GameManager::instance->replaying()) << "Retry after a lost replay plays that day again";
    EXPECT_EQ(GameManager::instance->CurrentLevel, 1);
    EXPECT_EQ(stored(), 4);

    GameManager::instance->Die();
    headless().advance(GameManager::CAUGHT_BEAT_SECONDS + 0.05);
    step();
    tap("GameOverUI Menu");
    step(2);
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    // Leaving through the menu drops the replay: Play opens the stored level 4, not the lost level
    // 1.
    tap("Play");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_FALSE(GameManager::instance->replaying());
    EXPECT_EQ(GameManager::instance->CurrentLevel, 4);
}

TEST_F(DayMapTest, OnlyAWonDayCanBeReplayed) {
    engine().preferences().setInt(GameManager::LEVEL_KEY, 3);
    engine().loadSceneNow("Menu");
    step();
    // With 3 stored, levels 0 to 2 are won. So 3 is the day still to be played, 4 is locked and -1
    // is no level at all.
    for (int32_t level : {3, 4, -1})
        EXPECT_FALSE(GameManager::replay(engine(), level)) << level;
    step(2);
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    EXPECT_EQ(stored(), 3);
}

TEST_F(DayMapTest, TilesShowWhatWasWonAndOpenTheRightDay) {
    engine().preferences().setInt(GameManager::LEVEL_KEY, 3);
    DayRecords records(engine().preferences());
    records.record(0, 3, 42.6);
    records.record(1, 0, 75.0); // won, but no stars given
    engine().loadSceneNow("Map");
    step(2);
    // The fraction of a second is dropped, not rounded: 42.6 shows as 0:42. For the next tile, 75
    // seconds show as 1:15.
    EXPECT_EQ(text("Day 1 detail"), "★★★ 0:42");
    EXPECT_EQ(text("Day 2 detail"), "1:15") << "a day won without stars shows its time only";
    EXPECT_EQ(text("Day 3 detail"), "") << "a day won before records were kept has no time";
    // Level 2 has no record here; being below the stored level is enough to make it replayable.
    EXPECT_TRUE(engine().findObject("Day 3")->getComponent<Button>()->interactable());
    EXPECT_EQ(text("Day 4 detail"), "Play");
    EXPECT_TRUE(engine().findObject("Day 4")->getComponent<UiRect>()->mainAction);
    EXPECT_FALSE(engine().findObject("Day 5")->getComponent<Button>()->interactable());
    for (const char* arrow : {"Round Previous", "Round Next"}) {
        auto* o = engine().findObject(arrow);
        EXPECT_FALSE(o && o->activeInHierarchy()) << "one round reached: no " << arrow;
    }

    tap("Day 5");
    step(2);
    EXPECT_EQ(engine().activeSceneName(), "Map") << "a locked day opens nothing";
    tap("Day 2");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_TRUE(GameManager::instance->replaying());
    EXPECT_EQ(GameManager::instance->CurrentLevel, 1);

    engine().loadSceneNow("Map");
    step(2);
    // This tile is the stored level itself, so it opens as normal play and not as a replay.
    tap("Day 4");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_FALSE(GameManager::instance->replaying());
    EXPECT_EQ(GameManager::instance->CurrentLevel, 3);
    EXPECT_EQ(stored(), 3);
}

TEST_F(DayMapTest, LaterRoundPagesBackToTheFirst) {
    // A round has 36 days: 38 = 36 + 2, which is the third day of the second round.
    engine().preferences().setInt(GameManager::LEVEL_KEY, 38); // round 2, day 3
    engine().loadSceneNow("Map");
    step(2);
    auto* map = engine().findComponents<DayMap>().front();
    EXPECT_EQ(map->shownRound(), 2);
    EXPECT_EQ(text("Day 3 detail"), "Play");
    EXPECT_FALSE(engine().findObject("Day 4")->getComponent<Button>()->interactable());
    tap("Round Previous");
    EXPECT_EQ(map->shownRound(), 1);
    EXPECT_TRUE(engine().findObject("Day 36")->getComponent<Button>()->interactable());
    // The page decides the level behind a tile: tile 36 of round 1 is level 35.
    tap("Day 36");
    step(2);
    ASSERT_TRUE(GameManager::instance.get());
    EXPECT_EQ(GameManager::instance->CurrentLevel, 35);
    EXPECT_TRUE(GameManager::instance->replaying());
}

TEST_F(DayMapTest, RecordsKeepTheMostStarsAndTheShortestTimeApart) {
    DayRecords records(engine().preferences());
    EXPECT_FALSE(records.best(7).won());
    records.record(7, 2, 50.0);
    records.record(7, 1, 40.0); // faster, fewer stars
    records.record(7, 3, 90.0); // more stars, slower
    records.record(7, 9, -5.0); // stars past three and a time below zero are clamped
    // Stars and time are kept apart, so the best pair need not come from one run. After the first
    // three calls it is 3 stars and 40 seconds; the fourth is clamped to 3 stars and 0 seconds,
    // which becomes the shortest time.
    EXPECT_EQ(records.best(7).stars, 3);
    EXPECT_EQ(records.best(7).seconds, 0.0);
    // Stars below zero are raised to 0, while the time is kept as given.
    records.record(8, -1, 12.25);
    EXPECT_EQ(records.best(8).stars, 0);
    EXPECT_EQ(records.best(8).seconds, 12.25);
    // A negative level is no day, so nothing is kept for it.
    records.record(-1, 3, 10.0);
    EXPECT_FALSE(records.best(-1).won());
    engine().preferences().setInt("day_stars_9", 7); // damaged, and no time kept
    EXPECT_EQ(records.best(9).stars, 0);
    EXPECT_FALSE(records.best(9).won());
}

} // namespace
} // namespace ghost::game
