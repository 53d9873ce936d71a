/*
 * Checks how the endless run of level numbers is split into rounds of days, and how later rounds
 * get harder. The first tests call the round arithmetic and the level change directly. The fixture
 * then stores a level number, loads the Game scene and compares what it built with the shipped
 * level file. Stored preferences link the steps: the level number picks the day, and the last
 * round announced decides whether the panel appears again. A bot finally plays some days to show
 * they can be won.
 */
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/ads/AdSurface.h"
#include "engine/input/Input.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiSystem.h"
#include "game/AutoPlayer.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/RoundMoment.h"
#include "game/Rounds.h"

namespace ghost::game {
namespace {

// Days in one round. The scene tests rely on the same length, as they open level 36 and expect the
// first day of round 2.
constexpr size_t DAYS = 36;

TEST(RoundsTest, LevelIndexesCountRoundsAndDays) {
    struct Row {
        int32_t level;
        int32_t round;
        int32_t day;
        bool opens;
    };
    // Levels count from 0, rounds and days from 1. Level 71 gives 71 / 36 + 1 = 2 for the round
    // and 71 % 36 + 1 = 36 for the day. Level 72 is day 1 again and opens round 3, while level 0
    // is a day 1 that opens no later round.
    constexpr std::array rows{Row{0, 1, 1, false},  Row{35, 1, 36, false}, Row{36, 2, 1, true},
                              Row{37, 2, 2, false}, Row{71, 2, 36, false}, Row{72, 3, 1, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(Rounds::round(r.level, DAYS), r.round) << r.level;
        EXPECT_EQ(Rounds::day(r.level, DAYS), r.day) << r.level;
        EXPECT_EQ(Rounds::opensLaterRound(r.level, DAYS), r.opens) << r.level;
    }
    // Zero days must be handled apart, since the division would otherwise be by zero.
    EXPECT_EQ(Rounds::round(5, 0), 1) << "no level files: everything is the first round";
}

TEST(RoundsTest, LaterRoundsHaveFasterHuntersAndWiderConesWithinLimits) {
    LevelDef level;
    level.hunters.resize(2);
    level.hunters[0].speed = 2.0f;
    level.hunters[0].radar.angle = 60.0f;
    // Close enough to the limit that the widening would pass it, so this hunter must end at
    // exactly the maximum.
    level.hunters[1].radar.angle = 165.0f;
    const LevelDef first = Rounds::twisted(level, 1);
    EXPECT_EQ(first.hunters[0].speed, 2.0f);
    EXPECT_EQ(first.hunters[0].radar.angle, 60.0f);
    // Both rounds expect the same values: the change is applied once to the file's level and does
    // not build up, so round 3 is as hard as round 2. This also needs level itself to stay
    // unchanged between the calls.
    for (int32_t round : {2, 3}) {
        const LevelDef later = Rounds::twisted(level, round);
        EXPECT_FLOAT_EQ(later.hunters[0].speed, 2.0f * Rounds::HUNTER_SPEED_FACTOR);
        EXPECT_FLOAT_EQ(later.hunters[0].radar.angle, 60.0f + Rounds::RADAR_WIDER_DEGREES);
        EXPECT_FLOAT_EQ(later.hunters[1].radar.angle, Rounds::RADAR_MAX_DEGREES);
        EXPECT_EQ(later.hunters[0].radar.radius, level.hunters[0].radar.radius);
    }
}

class SecondRoundTest : public testsupport::GameTest {
protected:
    // The level number has to be stored before the scene loads, because the scene is built from
    // it. It counts from 0, so 36 is day 1 of the second round.
    void openDay(int32_t level) {
        startSdk();
        engine().preferences().setInt(GameManager::LEVEL_KEY, level);
        engine().loadSceneNow("Game");
        step(2);
    }

    bool shown(const char* name) {
        auto* o = engine().findObject(name);
        return o && o->activeInHierarchy();
    }

    void tap(const char* name) {
        auto& input = Input::of(engine());
        auto center =
            UiSystem::buttonCenter(*engine().findObject(name)->getComponent<Button>(), input.screenSize());
        ASSERT_TRUE(center) << name;
        input.injectTap(*center);
        step(3);
    }
};

TEST_F(SecondRoundTest, AfterTheLastDayTheMomentNamesTheRoundAndItsHunterAreHarder) {
    openDay(36);
    auto* manager = GameManager::instance.get();
    ASSERT_TRUE(manager);
    EXPECT_EQ(manager->currentText->text(), "Round 2 · Day 1");
    ASSERT_TRUE(shown("Round Panel"));
    EXPECT_TRUE(engine().paused()) << "the hunters wait under the moment";
    EXPECT_NE(engine().findObject("Round Body")->getComponent<TextLabel>()->text().find("36 days"),
              std::string::npos);

    // Level 36 is played from the first file, as 36 % 36 = 0.
    const LevelDef& file = shippedLevels()[0];
    size_t checked = 0;
    // Pairs hunters with file entries by position, so the tag search has to return them in file
    // order. The radar is the first child of each hunter.
    for (GameObject* hunter : engine().findAllWithTag("Hunter")) {
        const HunterDef& def = file.hunters[checked];
        auto* walker = hunter->getComponent<WaypointWalker>();
        auto* radar = hunter->child(0)->getComponent<SectorCollider>();
        ASSERT_TRUE(walker && radar);
        EXPECT_FLOAT_EQ(walker->speed(), def.speed * Rounds::HUNTER_SPEED_FACTOR);
        EXPECT_FLOAT_EQ(radar->angle(), def.radar.angle + Rounds::RADAR_WIDER_DEGREES);
        ++checked;
    }
    // Without this count the loop would also pass if the scene had no hunters, or fewer than the
    // file.
    EXPECT_EQ(checked, file.hunters.size());

    tap("Round Start");
    EXPECT_FALSE(shown("Round Panel"));
    EXPECT_FALSE(engine().paused());
    // The round's number is stored, not a flag, so round 3 can still be announced after round 2
    // has been seen.
    EXPECT_EQ(engine().preferences().getInt(RoundMoment::SEEN_KEY, 0), 2);
    EXPECT_EQ(engine().preferences().getInt(GameManager::LEVEL_KEY, -1), 36) << "the road is untouched";

    engine().loadSceneNow("Game");
    step(2);
    EXPECT_FALSE(shown("Round Panel")) << "the moment comes once a round";
}

// The last day's interstitial can open after the player has already gone on: it must still
// close by itself, and the moment hold the level again afterwards.
TEST_F(SecondRoundTest, AnAdOpeningOverTheMomentClosesAndTheMomentStillHoldsTheLevel) {
    openDay(36);
    ASSERT_TRUE(engine().paused());
    ads::FullScreenAd ad;
    ad.network = "AdMob";
    ad.unitId = "late";
    ad.durationSeconds = 1.0;
    ads::currentSurface().showFullScreen(std::move(ad));
    // The ad lasts one second, so it ends well within the step limit. The two steps that follow
    // give the moment time to take hold of the level again.
    ASSERT_TRUE(headless().stepUntil([] { return !ads::fullScreenAdShowing(); }, 600));
    step(2);
    EXPECT_TRUE(shown("Round Panel"));
    EXPECT_TRUE(engine().paused());
}

TEST_F(SecondRoundTest, TheLastDayOfTheFirstRoundIsPlayedAsItsFileSays) {
    openDay(35);
    EXPECT_FALSE(shown("Round Panel"));
    EXPECT_FALSE(engine().paused());
    // In the first round the label names the day alone; the round is added from the second one on.
    EXPECT_EQ(GameManager::instance->currentText->text(), "Day: 36");
    const LevelDef& file = shippedLevels()[35];
    GameObject* hunter = engine().findAllWithTag("Hunter").front();
    EXPECT_FLOAT_EQ(hunter->getComponent<WaypointWalker>()->speed(), file.hunters[0].speed);
}

// The bot must be able to win the harder round too; a few days of it stand for all.
TEST_F(SecondRoundTest, BotWinsDaysOfTheSecondRound) {
    // These are days 1, 9, 29 and 36: level 44, for example, gives 44 % 36 + 1 = 9.
    for (int32_t level : {36, 44, 64, 71}) { // day 9 is the hardest of the round
        SCOPED_TRACE(level);
        openDay(level);
        // Level 36 passes 47, level 44 passes 55: each day has its own value, and it is the same
        // on every run.
        AutoPlayer bot(engine(), 11 + static_cast<uint64_t>(level));
        bool won = false;
        // Up to four attempts, ending at the first win. A lost attempt must leave the stored level
        // alone, since each outcome is expected to carry the same number, level + 1.
        for (int attempts = 0; attempts < 4 && !won; ++attempts) {
            auto outcomes = bot.play(
                1, [this] { step(); }, {}, 120.0);
            ASSERT_EQ(outcomes.size(), 1u);
            EXPECT_EQ(outcomes[0].number, level + 1);
            won = outcomes[0].won;
        }
        EXPECT_TRUE(won);
        // A win moves the stored level on by one, also at the end of the round, where 71 becomes
        // 72.
        EXPECT_EQ(engine().preferences().getInt(GameManager::LEVEL_KEY, -1), level + 1);
    }
}

} // namespace
} // namespace ghost::game
