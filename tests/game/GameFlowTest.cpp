#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/camera/Camera.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMeshAgent.h"
#include "game/AutoPlayer.h"
#include "game/GameManager.h"
#include "game/PlayerControl.h"
#include "networks/admob/AdMobScript.h"

namespace ghost::game {
namespace {

class GameFlowTest : public testsupport::GameTest {
protected:
    /// The events from the first level event on, as "name" or "name status" for level events.
    std::vector<std::string> levelEvents() const {
        std::vector<std::string> out;
        bool started = false;
        for (const auto& e : bridge->events()) {
            if (e.name == "um_plus_game_level") started = true;
            if (!started) continue;
            if (e.name == "um_plus_game_level") {
                auto at = e.params.find("game_status,");
                out.push_back(e.name + " " + e.params.substr(at + 12, e.params.find('|', at) - at - 12));
            } else {
                out.push_back(e.name);
            }
        }
        return out;
    }

    void tapWorld(Vec3 point) {
        Input::of(engine()).injectTap(Camera::main()->worldToScreen(point));
        step(3);
    }
};

TEST_F(GameFlowTest, WonLevelFromTheSplashReportsItsEventsInOrderAndShowsTheInterstitial) {
    // Day 3 is the first at which the packaged pacing allows the level-end interstitial.
    engine().preferences().setInt("Level", 2);
    engine().loadSceneNow("Splash");
    step(3);
    auto ad = admob::script::interstitial("ca-app-pub-7315018455214863/2206481915");
    ASSERT_TRUE(ad) << "the splash did not ask for the level-end interstitial";
    admob::script::raiseLoaded(ad);
    ASSERT_TRUE(admob::script::waitForDelivery());
    step(2);

    AutoPlayer bot(engine(), 3);
    auto outcomes = bot.play(1, [this] { step(); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].won);
    EXPECT_EQ(outcomes[0].number, 3);
    EXPECT_THAT(describe(outcomes[0]),
                ::testing::MatchesRegex("level 3: won in [0-9]+\\.[0-9] s, coins [0-9]+, ads shown [0-9]+"));
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 3);

    const std::vector<std::string> expected{
        "um_plus_game_level 0",
        "level2_enter",
        "um_plus_game_level 1",
        "level2_success",
        "iner_arrive",
        "ADSHOW_levelend_it_show",
        "iner_trigger",
        // Then the win panel asks the double-coins placement's networks for a video.
        "Admob-RewardVideo",
        "TopOn-RewardVideo",
    };
    EXPECT_EQ(levelEvents(), expected);
}

TEST_F(GameFlowTest, GhostRunningIntoATripodLosesWithoutAdEventsAndKeepsTheLevel) {
    startSdk();
    engine().preferences().setInt("Level", 4); // a tripod stands between the ghost and the hunter
    engine().loadSceneNow("Game");
    step(2);
    auto* manager = GameManager::instance.get();
    ASSERT_TRUE(manager);
    auto* ghost = engine().findObject("Ghost");
    ASSERT_TRUE(ghost);
    auto* tripod = engine().findAllWithTag("Tripod").back();

    tapWorld(tripod->transform().position());
    ASSERT_TRUE(headless().stepUntil([&] { return manager->finished; }, 600));
    headless().advance(GameManager::CAUGHT_BEAT_SECONDS + 0.05);
    EXPECT_TRUE(ghost->getComponent<PlayerControl>()->isEnded);
    EXPECT_TRUE(manager->GameOverUI->activeSelf());
    EXPECT_FALSE(manager->GameWinUI->activeSelf());
    EXPECT_EQ(engine().preferences().getInt("Level", -1), 4);
    ASSERT_TRUE(Haptics::recording());
    EXPECT_EQ(Haptics::recording()->count(HapticImpact::Heavy), 1u);

    // A tap after death does not move the ghost; the panel is put away so the tap reaches the
    // level wherever the panel lies on this screen.
    manager->GameOverUI->setActive(false);
    Vec3 before = ghost->transform().position();
    tapWorld(before + Vec3{3.0f, 0.0f, 3.0f});
    step(30);
    EXPECT_LT(Vec3::distance(before, ghost->transform().position()), 0.01f);

    const std::vector<std::string> expected{"um_plus_game_level 0", "level4_enter", "um_plus_game_level -1",
                                            "level4_fail"};
    EXPECT_EQ(levelEvents(), expected);
}

} // namespace
} // namespace ghost::game
