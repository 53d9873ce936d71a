/*
 * Plays out the ghost's meetings with hunters, radars, tripods and coins, and checks the win or
 * loss, what is stored and what is reported. Many tests open a level, warp the ghost into contact
 * and step a frame so that physics sees it. Touching a hunter from behind spooks it, and it is
 * removed two seconds later; a radar or tripod catches the ghost, and the lose panel follows after
 * a short beat. The manager declares a win once no hunter is left, unless the level is already
 * lost. Other tests cover taps, extreme stored levels and the worn character.
 */
#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/CharacterSkin.h"
#include "game/CoinWallet.h"
#include "game/DestroyEnemy.h"
#include "game/GameManager.h"
#include "game/LevelData.h"
#include "game/MenuManager.h"
#include "game/PlayerControl.h"

namespace ghost::game {
namespace {

class EncounterTest : public testsupport::GameTest {
protected:
    /// Puts the ghost at a point at once; the next frame's physics sees what it touches.
    void warpGhost(Vec3 point) {
        // The agent must accept the point. If it does not, the failed assertion skips the step but
        // leaves only this helper, and the test goes on.
        ASSERT_TRUE(player->getComponent<NavMeshAgent>()->warp(point));
        step();
    }
};

TEST_F(EncounterTest, TwoHuntersSpookedInQuickSuccessionGoSeparatelyAndTheWinWaitsForTheLast) {
    auto& manager = openLevel(2);
    auto hunters = engine().findAllWithTag("Hunter");
    ASSERT_EQ(hunters.size(), 2u);
    // References rather than pointers, because the hunters are destroyed during the test: a
    // reference turns false once its object is gone.
    ObjectRef first = hunters[0]->ref(), second = hunters[1]->ref();

    warpGhost(behind(*first));
    double firstSpook = engine().time().time;
    EXPECT_TRUE(first->getComponent<Animator>()->getBool("Death"));
    // Child 0 carries the radar. It is switched off with the spook, so a dying hunter no longer
    // sees the ghost.
    EXPECT_FALSE(first->child(0)->activeSelf());
    // Half a second apart, so the two removal delays overlap and a delay shared by both hunters
    // would show in the times below.
    headless().advance(0.5);
    warpGhost(behind(*second));
    double secondSpook = engine().time().time;
    EXPECT_TRUE(second->getComponent<Animator>()->getBool("Death"));

    double firstGone = -1, secondGone = -1;
    // Ends with the win, or after 400 frames if it never comes, so a broken win fails the test
    // instead of hanging it.
    for (int frame = 0; frame < 400 && !manager.finished; ++frame) {
        step();
        // The check for a negative time keeps the first frame without the hunter; later frames do
        // not overwrite it.
        if (!first && firstGone < 0) firstGone = engine().time().time;
        if (!second && secondGone < 0) secondGone = engine().time().time;
        if (manager.EnemyLeft > 0) {
            EXPECT_FALSE(manager.finished);
        }
    }
    ASSERT_TRUE(manager.finished);
    EXPECT_TRUE(manager.GameWinUI->activeSelf());
    EXPECT_NEAR(firstGone - firstSpook, 2.0, 0.05);
    EXPECT_NEAR(secondGone - secondSpook, 2.0, 0.05);
    EXPECT_NEAR(engine().time().time, secondGone, 0.02) << "the win comes in the first frame without hunters";
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 3);
    EXPECT_EQ(engine().findComponents<AudioSource>().front()->playedCount(), 2u);
}

TEST_F(EncounterTest, RadarCatchEndsTheLevelOnceAndTapsNoLongerMoveIt) {
    auto& manager = openLevel(0);
    auto* hunter = engine().findAllWithTag("Hunter").front();
    auto* radar = hunter->child(0)->getComponent<SectorCollider>();
    // A point on the middle line of the sector at 60 percent of its radius, well inside the edge.
    Vec3 inSight = hunter->transform().position() + radar->worldDirection() * (radar->radius() * 0.6f);
    warpGhost(inSight);
    EXPECT_TRUE(hunter->getComponent<Animator>()->getBool("isSeen"));
    EXPECT_FALSE(hunter->getComponent<Animator>()->getBool("Death"));
    EXPECT_TRUE(hunter->getComponent<WaypointWalker>()->isStopped());
    EXPECT_TRUE(player->getComponent<Animator>()->getBool("isDead"));
    EXPECT_TRUE(player->getComponent<PlayerControl>()->isEnded);
    EXPECT_FALSE(manager.GameOverUI->activeSelf()) << "the catch is seen before the panel rises";
    headless().advance(GameManager::CAUGHT_BEAT_SECONDS + 0.05);
    EXPECT_TRUE(manager.GameOverUI->activeSelf());
    EXPECT_FALSE(manager.GameWinUI->activeSelf());
    // Asks the bridge anew at each call, so the same count can be compared before and after the
    // second contact.
    auto failures = [&] { return std::ranges::count(bridge->eventNames(), std::string("level0_fail")); };
    EXPECT_EQ(failures(), 1);

    const size_t sounds = manager.Fx->playedCount();
    // Takes the ghost to the other side of the hunter, two units beyond the radar's reach, so that
    // the next warp is a new contact and not a continued one.
    warpGhost(hunter->transform().position() - radar->worldDirection() * (radar->radius() + 2.0f));
    warpGhost(inSight);
    EXPECT_EQ(failures(), 1) << "a second contact with a radar does not end the level again";
    EXPECT_EQ(manager.Fx->playedCount(), sounds);
    ASSERT_TRUE(Haptics::recording());
    // One heavy impact for each contact, although the failure is reported once.
    EXPECT_EQ(Haptics::recording()->count(HapticImpact::Heavy), 2u) << "the ghost is caught again";

    auto* agent = player->getComponent<NavMeshAgent>();
    Vec3 before = agent->destination();
    // The tapped point lies away from the ghost, so a tap that still worked would change the
    // destination.
    Input::of(engine()).injectTap(Camera::main()->worldToScreen(inSight + Vec3{1.0f, 0.0f, 1.0f}));
    step(3);
    EXPECT_EQ(agent->destination(), before) << "a dead ghost ignores taps";
    EXPECT_FALSE(engine().findObject("Level")->findChild("Marker")->activeSelf());
    // A loss leaves the stored level as it was.
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 0);
}

TEST_F(EncounterTest, LosePanelRisesAfterTheCaughtBeatAndSaysWhatSawTheGhost) {
    struct Row {
        int level;
        bool tripod;
        const char* reason;
        const char* tipStart;
    };
    // Level 0 is lost to a hunter's radar and level 4 to a tripod, so each cause is checked for
    // its own reason and tip.
    for (const Row& row : {Row{0, false, "The lantern saw you", "Tip: wait for the light"},
                           Row{4, true, "The tripod saw you", "Tip: tripods never move"}}) {
        auto& manager = openLevel(row.level);
        auto* hunter = engine().findAllWithTag("Hunter").front();
        if (row.tripod) {
            warpGhost(engine().findAllWithTag("Tripod").front()->transform().position());
        } else {
            auto* radar = hunter->child(0)->getComponent<SectorCollider>();
            warpGhost(hunter->transform().position() + radar->worldDirection() * (radar->radius() * 0.6f));
        }
        ASSERT_TRUE(manager.finished) << row.reason;
        // Stops 0.1 seconds short of the beat; the later 0.15 brings the clock to 0.05 past it.
        // The panel must rise between the two.
        headless().advance(GameManager::CAUGHT_BEAT_SECONDS - 0.1);
        EXPECT_FALSE(manager.GameOverUI->activeSelf()) << row.reason;
        EXPECT_EQ(hunter->child(0)->activeSelf(), true) << "the light that saw the ghost stays in view";
        // The hunter reacts only if its own radar made the catch; after a tripod's catch its flag
        // stays false.
        EXPECT_EQ(hunter->getComponent<Animator>()->getBool("isSeen"), !row.tripod);
        headless().advance(0.15);
        ASSERT_TRUE(manager.GameOverUI->activeSelf()) << row.reason;
        EXPECT_EQ(manager.loseReason->text(), row.reason);
        // Compares just the start of the tip, so the rest of its wording is free to change.
        EXPECT_EQ(manager.loseTip->text().rfind(row.tipStart, 0), 0u) << manager.loseTip->text();
    }
}

TEST_F(EncounterTest, DeadGhostStillSpooksAHunterYetTheLostLevelIsNeverWon) {
    auto& manager = openLevel(2);
    auto hunters = engine().findAllWithTag("Hunter");
    ASSERT_EQ(hunters.size(), 2u);
    ObjectRef catcher = hunters[0]->ref(), touched = hunters[1]->ref();
    auto* radar = catcher->child(0)->getComponent<SectorCollider>();
    // The first hunter's radar loses the level before the second hunter is touched.
    warpGhost(catcher->transform().position() + radar->worldDirection() * (radar->radius() * 0.6f));
    ASSERT_TRUE(player->getComponent<PlayerControl>()->isEnded);
    headless().advance(GameManager::CAUGHT_BEAT_SECONDS + 0.05);
    ASSERT_TRUE(manager.GameOverUI->activeSelf());

    warpGhost(behind(*touched));
    EXPECT_TRUE(touched->getComponent<Animator>()->getBool("Death")) << "a dead ghost still spooks";
    EXPECT_EQ(player->getComponent<Animator>()->triggerCount("kill"), 1u);
    // With the catcher gone and the touched hunter removed after its delay, EnemyLeft falls to 0.
    // That would win a level still in play, but this one is already lost.
    engine().destroy(*catcher); // no hunter is left once the touched one is gone
    headless().advance(DestroyEnemy::REMOVE_AFTER_SECONDS + 0.5);
    EXPECT_FALSE(touched);
    EXPECT_EQ(manager.EnemyLeft, 0);
    EXPECT_FALSE(manager.GameWinUI->activeSelf());
    EXPECT_TRUE(manager.GameOverUI->activeSelf());
    const auto names = bridge->eventNames();
    EXPECT_EQ(std::ranges::count(names, std::string("level2_fail")), 1);
    EXPECT_EQ(std::ranges::count(names, std::string("level2_success")), 0);
    // Still 2: neither the loss nor the removal of the last hunter moves the stored level on.
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 2);
}

TEST_F(EncounterTest, DyingHunterIsSpookedOnlyOnce) {
    auto& manager = openLevel(2);
    ObjectRef hunter = engine().findAllWithTag("Hunter").front()->ref();
    // The counts taken after this first spook are the baseline that the second touch must not
    // change.
    warpGhost(behind(*hunter));
    ASSERT_TRUE(hunter->getComponent<Animator>()->getBool("Death"));
    const size_t sounds = manager.Fx->playedCount();

    // Steps three units further back, out of contact, so that the return below is a fresh touch of
    // a hunter that is still dying.
    warpGhost(behind(*hunter) - hunter->child(0)->getComponent<SectorCollider>()->worldDirection() * 3.0f);
    headless().advance(1.0);
    warpGhost(behind(*hunter));
    ASSERT_TRUE(hunter) << "still dying";
    auto* animator = player->getComponent<Animator>();
    EXPECT_EQ(animator->triggerCount("kill"), 1u);
    EXPECT_EQ(manager.Fx->playedCount(), sounds);
    ASSERT_TRUE(Haptics::recording());
    EXPECT_EQ(Haptics::recording()->count(HapticImpact::Rigid), 1u);

    // One second has already passed, so this ends 0.1 seconds after the removal time counted from
    // the first spook. A second touch that restarted the delay would leave the hunter alive here.
    headless().advance(DestroyEnemy::REMOVE_AFTER_SECONDS - 1.0 + 0.1);
    EXPECT_FALSE(hunter);
}

TEST_F(EncounterTest, CoinPaysTenShownInTheNextFrameAndIsGone) {
    auto& manager = openLevel(1);
    auto coins = engine().findAllWithTag("Coin");
    ASSERT_FALSE(coins.empty());
    ObjectRef coin = coins.back()->ref();
    warpGhost(coin->transform().position());
    // The wallet is paid in the frame of the contact itself, while the label and the coin's
    // removal are checked one frame later.
    EXPECT_EQ(CoinWallet::count(), PlayerControl::COINS_PER_COIN);
    step();
    EXPECT_FALSE(coin);
    EXPECT_EQ(manager.TotalCoin->text(), "10");
}

TEST_F(EncounterTest, TripodAfterTheWinCatchesTheGhostYetTheWinStandsAndRetryPlaysTheNextLevel) {
    auto& manager = openLevel(4);
    auto* hunter = engine().findAllWithTag("Hunter").front();
    warpGhost(behind(*hunter));
    // The win waits for the spooked hunter to be removed, hence the stepping.
    ASSERT_TRUE(headless().stepUntil([&] { return manager.finished; }, 400));
    EXPECT_TRUE(manager.GameWinUI->activeSelf());
    const size_t sounds = manager.Fx->playedCount();

    // The ghost itself can still be caught, but the level is finished, so no lose panel, sound or
    // failure event may follow.
    warpGhost(engine().findAllWithTag("Tripod").front()->transform().position());
    EXPECT_FALSE(manager.GameOverUI->activeSelf());
    EXPECT_TRUE(manager.GameWinUI->activeSelf());
    EXPECT_TRUE(player->getComponent<PlayerControl>()->isEnded);
    EXPECT_TRUE(player->getComponent<Animator>()->getBool("isDead"));
    EXPECT_EQ(manager.Fx->playedCount(), sounds) << "no death sound for a level already won";
    const auto names = bridge->eventNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "level4_success"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "level4_fail"), names.end());

    // The win has already stored level 5, so restarting opens that one and not level 4 again.
    manager.Restart();
    step(2);
    // Read through the instance, not through the reference taken before the restart.
    EXPECT_EQ(GameManager::instance->CurrentLevel, 5);
}

TEST_F(EncounterTest, StoredLevelAtItsLimitIsWonWithoutOverflowAndTheMenuAgreesOnTheDay) {
    struct Row {
        int32_t stored;
        int32_t played;
        int32_t next; // stored after the win
        const char* day;
    };
    // The largest level is 36 × 59652323 + 19, which counted from one is round 59652324, day 20.
    // Its win stores the same number, since adding one would overflow. Negative stored levels are
    // played as level 0, so their win stores 1.
    constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
    const std::array<Row, 3> rows{{
        {MAX, MAX, MAX, "Round 59652324 · Day 20"},
        {-3, 0, 1, "Day: 1"},
        {std::numeric_limits<int32_t>::min(), 0, 1, "Day: 1"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // Each row gets a newly started engine, so no scene or manager is carried over from the
        // row before.
        start(ghost::testing::HeadlessOptions{});
        startSdk();
        engine().preferences().setInt("Level", row.stored);
        engine().loadSceneNow("Menu");
        step(2);
        EXPECT_EQ(engine().findComponents<MenuManager>().front()->CurrentLevelText->text(), row.day);
        engine().loadSceneNow("Game");
        step(2);
        auto& manager = *GameManager::instance;
        EXPECT_EQ(manager.CurrentLevel, row.played);
        EXPECT_EQ(manager.currentText->text(), row.day);
        // Called directly, because only the stored result matters here and not how the hunters
        // went.
        manager.GameWin();
        EXPECT_EQ(engine().preferences().getInt("Level", 0), row.next);
    }
}

TEST_F(EncounterTest, AfterTheLastLevelTheSecondRoundStartsAtItsFirstDay) {
    const int count = static_cast<int>(shippedLevels().size());
    // The first index past the shipped list: it wraps to template 0, while the level number itself
    // keeps counting and gives the round.
    auto& manager = openLevel(count);
    EXPECT_EQ(manager.CurrentLevel, count);
    EXPECT_EQ(manager.templateIndex(), 0u);
    EXPECT_EQ(manager.currentText->text(), "Round 2 · Day 1");
    // The hunters come from the template that the level wrapped to.
    EXPECT_EQ(engine().findAllWithTag("Hunter").size(), manager.Level[0].hunters.size());
    EXPECT_TRUE(headless().log().contains("levelstart level " + std::to_string(count)));
}

TEST_F(EncounterTest, TapsSetTheGoalThroughTheCameraAndATapOnTheGhostEndsAtOnce) {
    openLevel(0);
    auto& input = Input::of(engine());
    auto* marker = engine().findObject("Level")->findChild("Marker");
    auto* agent = player->getComponent<NavMeshAgent>();
    auto* animator = player->getComponent<Animator>();

    input.injectTap({2.0f, 2.0f}); // off the level: the ray meets nothing
    step(3);
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_FALSE(animator->getBool("isRunning"));

    Vec3 goal{3.0f, 0.0f, 0.0f};
    input.injectTap(Camera::main()->worldToScreen(goal));
    step(2);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_TRUE(animator->getBool("isRunning"));
    // The goal goes to the screen and back through the camera's ray, so it is compared with a
    // tolerance and not exactly.
    EXPECT_LT(Vec3::distance(agent->destination(), goal), 0.05f);

    // Waits for the ghost to stop by itself; it may rest slightly short of the goal, which the
    // 0.15 below allows for.
    ASSERT_TRUE(headless().stepUntil([&] { return !animator->getBool("isRunning"); }, 300));
    EXPECT_FALSE(marker->activeSelf());
    EXPECT_LT(Vec3::distance(player->transform().position(), goal), 0.15f);

    input.injectTap(Camera::main()->worldToScreen(player->transform().position()));
    step(2);
    EXPECT_FALSE(marker->activeSelf()) << "a goal within the stopping distance is reached at once";
    EXPECT_FALSE(animator->getBool("isRunning"));
}

TEST_F(EncounterTest, EveryTappedGoalIsReachedHidesTheMarkerAndIdlesTheGhost) {
    openLevel(0); // the hunter walks far ahead; these goals stay out of its radar
    auto& input = Input::of(engine());
    auto* marker = engine().findObject("Level")->findChild("Marker");
    auto* animator = player->getComponent<Animator>();
    std::vector<std::string> stuck;
    // Four rows of six points make 24 goals. The ghost is not put back between them, so each run
    // starts where the last one ended.
    for (float z : {-5.0f, -3.7f, -2.2f, -0.9f}) {
        for (float x : {-5.3f, -3.1f, -1.7f, 0.4f, 2.9f, 4.6f}) {
            const Vec3 goal{x, 0.0f, z};
            input.injectTap(Camera::main()->worldToScreen(goal));
            step(2);
            const bool arrived = headless().stepUntil(
                [&] { return !animator->getBool("isRunning") && !marker->activeSelf(); }, 400);
            // A goal that is not reached is noted and the loop goes on, so one failure does not
            // hide the others.
            if (!arrived) stuck.push_back(std::to_string(x) + "," + std::to_string(z));
        }
    }
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(stuck.empty()) << stuck.size() << " goals left the ghost running, the first at "
                               << stuck.front();
    // A caught ghost would ignore taps, so this confirms that the hunter did not interfere with
    // the runs.
    EXPECT_FALSE(player->getComponent<PlayerControl>()->isEnded);
}

TEST_F(EncounterTest, LevelWithoutHuntersIsWonInItsFirstFrame) {
    startSdk();
    std::string error;
    auto empty = parseLevel(R"({"ground": {"size": [8, 8]}, "ghost": {"start": [0, 0]}, "coins": [[2, 2]]})",
                            "empty", error);
    ASSERT_TRUE(empty) << error;
    auto& object = engine().createObject("GameManager");
    // Kept inactive until Level is filled, so the manager starts up with this one level in its
    // list.
    object.setActive(false);
    auto& manager = object.addComponent<GameManager>();
    manager.Level = {*empty};
    object.setActive(true);
    // Activation alone does not win; the check for remaining hunters comes with the first frame.
    EXPECT_FALSE(manager.finished);
    step();
    EXPECT_TRUE(manager.finished);
    EXPECT_EQ(manager.EnemyLeft, 0);
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 1);
    EXPECT_TRUE(headless().log().contains("levelsuccess level 0"));
}

TEST_F(EncounterTest, StoredCharacterOutsideTheListWearsTheFirst) {
    // Stored before the level opens, so that the skin meets the bad index when it is set up. It
    // falls back to index 0 and logs the value it found.
    engine().preferences().setInt("CurrentChar", 99);
    openLevel(0);
    auto* skin = player->getComponent<CharacterSkin>();
    EXPECT_EQ(skin->worn(), 0);
    EXPECT_TRUE(skin->Characters[0]->activeSelf());
    EXPECT_TRUE(headless().log().contains("CharacterSkin CurrentChar 99"));
}

} // namespace
} // namespace ghost::game
