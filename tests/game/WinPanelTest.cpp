/*
 * Checks the panel shown after a won level: when its reward starts rolling, what it pays and when
 * it offers to double the coins. Each test opens a level, wins it through the fixture and moves
 * time on, since the panel goes from waiting through rolling to done. Video events are raised by
 * script and delivered on another thread, so a test waits for delivery and then steps the engine
 * before it looks. The wallet, the records and the unlocks in the preferences carry over between
 * levels.
 */
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/ads/AdSurface.h"
#include "engine/ui/Button.h"
#include "game/CoinWallet.h"
#include "game/GameManager.h"
#include "game/LevelRecords.h"
#include "game/PlayerControl.h"
#include "game/WinPanel.h"
#include "networks/admob/AdMobScript.h"

namespace ghost::game {
namespace {

// Has to match the unit the game requests, because the tests look the video up by it.
const std::string DOUBLE_COINS_UNIT = "ca-app-pub-7315018455214863/6049317720";

class WinPanelTest : public testsupport::GameTest {
protected:
    /// Wins the level in the next frame, with coins of the level taken on the way.
    WinPanel& win(GameManager& manager, int coins) {
        // The level's count and the wallet are filled separately, as setting the count pays
        // nothing.
        manager.coinsTaken = coins;
        CoinWallet::add(coins * PlayerControl::COINS_PER_COIN);
        // With no hunter left the level counts as won, so no play is needed.
        for (GameObject* hunter : engine().findAllWithTag("Hunter"))
            engine().destroy(*hunter);
        step(2);
        EXPECT_TRUE(manager.finished);
        return *manager.winPanel;
    }

    // Goes through the current GameManager each time, so it also holds after a scene load.
    GameObject& doubleButton() { return *GameManager::instance->winPanel->doubleButton; }

    static void deliver() { ASSERT_TRUE(admob::script::waitForDelivery()); }
};

TEST_F(WinPanelTest, RewardWaitsUnderTheInterstitialAndStartsWhenItCloses) {
    auto& manager = openLevel(0);
    WinPanel& panel = win(manager, 1);
    // The network puts the level-end ad up a frame after the win, as the sandbox does.
    ads::FullScreenAd ad;
    ad.durationSeconds = 2.0;
    ads::currentSurface().showFullScreen(std::move(ad));
    // 1.5 of the ad's 2 seconds have passed, so it still covers the panel.
    headless().advance(1.5);
    EXPECT_EQ(panel.phase(), WinPanel::Phase::WaitingForAd);
    EXPECT_EQ(panel.litStars(), 0);
    EXPECT_EQ(panel.earned->text(), "+0") << "nothing rolls under the ad";

    // Brings the ad to 2.1 seconds, just past its end.
    headless().advance(0.6);
    ASSERT_FALSE(ads::fullScreenAdShowing());
    // The close alone does not start the roll; the panel lets its grace time pass first.
    EXPECT_EQ(panel.phase(), WinPanel::Phase::WaitingForAd);
    headless().advance(WinPanel::AD_GRACE_SECONDS + 0.05);
    EXPECT_EQ(panel.phase(), WinPanel::Phase::Rolling);

    // Time for all three stars and the whole roll, however many stars were won.
    headless().advance(WinPanel::STAR_STEP_SECONDS * 3 + WinPanel::ROLL_SECONDS);
    EXPECT_EQ(panel.phase(), WinPanel::Phase::Done);
    EXPECT_GE(panel.litStars(), 1);
    EXPECT_EQ(panel.earned->text(), "+" + std::to_string(panel.coinsEarned() + panel.bonusPaid()));
    EXPECT_EQ(panel.wallet->text(), std::to_string(CoinWallet::count()));
}

TEST_F(WinPanelTest, FirstThreeStarWinPaysItsBonusOnceAndKeepsTheRecord) {
    auto& manager = openLevel(0);
    // Every coin of the level, because the third star would be missing otherwise.
    const int32_t coins = static_cast<int32_t>(manager.levelDef()->coins.size());
    WinPanel& first = win(manager, coins);
    EXPECT_EQ(first.bonusPaid(), WinPanel::THREE_STAR_BONUS);
    EXPECT_EQ(CoinWallet::count(), coins * PlayerControl::COINS_PER_COIN + WinPanel::THREE_STAR_BONUS);
    EXPECT_EQ(LevelRecords(engine().preferences()).best(manager.levelDef()->id).stars, 3);

    // Chooses the same level again, so the second win meets a record that already has three stars.
    engine().preferences().setInt("Level", 0);
    engine().loadSceneNow("Game");
    step(2);
    const int32_t before = CoinWallet::count();
    // The reload made a new manager; the earlier references belong to the old scene.
    WinPanel& again = win(*GameManager::instance, coins);
    EXPECT_EQ(again.bonusPaid(), 0);
    // The coins are paid again in full; only the bonus is held back.
    EXPECT_EQ(CoinWallet::count(), before + coins * PlayerControl::COINS_PER_COIN);
}

TEST_F(WinPanelTest, DoubleCoinsIsOfferedOnceAVideoIsReadyAndPaysOnlyOnTheReward) {
    auto& manager = openLevel(1);
    WinPanel& panel = win(manager, 2);
    // The grace time is over, so only the missing video can keep the button hidden.
    headless().advance(WinPanel::AD_GRACE_SECONDS + 0.05);
    EXPECT_FALSE(doubleButton().activeSelf()) << "no video is ready yet";

    auto video = admob::script::rewardedAd(DOUBLE_COINS_UNIT);
    ASSERT_TRUE(video) << "the win asked for the double-coins video";
    admob::script::raiseLoaded(video);
    deliver();
    step(2);
    ASSERT_TRUE(doubleButton().activeSelf());
    // Taken after the win was paid, so later differences are the doubling alone.
    const int32_t wallet = CoinWallet::count();

    // Closed before its end: no reward, nothing paid, and the used video is no offer.
    ASSERT_TRUE(doubleButton().getComponent<Button>()->click());
    step();
    EXPECT_FALSE(doubleButton().activeSelf()) << "hidden while the video plays";
    admob::script::raiseOpening(video);
    admob::script::raiseClosed(video);
    deliver();
    step(2);
    EXPECT_EQ(CoinWallet::count(), wallet);
    EXPECT_FALSE(panel.doubled());

    // The controller asks for a fresh video after a show; this one is watched to its reward.
    auto second = admob::script::rewardedAd(DOUBLE_COINS_UNIT);
    ASSERT_TRUE(second);
    // A different object shows that the used video was replaced, not offered again.
    ASSERT_NE(second, video);
    admob::script::raiseLoaded(second);
    deliver();
    step(2);
    ASSERT_TRUE(doubleButton().activeSelf());
    ASSERT_TRUE(doubleButton().getComponent<Button>()->click());
    admob::script::raiseOpening(second);
    EXPECT_EQ(CoinWallet::count(), wallet) << "opening the video pays nothing";
    admob::script::raiseUserEarnedReward(second, {"coins", 1});
    deliver();
    step();
    // The reward event says 1 coin, but the payment follows the 2 coins taken in the level.
    EXPECT_EQ(CoinWallet::count(), wallet + 2 * PlayerControl::COINS_PER_COIN);
    // A repeated reward for the same video must not pay a second time.
    admob::script::raiseUserEarnedReward(second, {"coins", 1});
    admob::script::raiseClosed(second);
    deliver();
    step(2);
    EXPECT_EQ(CoinWallet::count(), wallet + 2 * PlayerControl::COINS_PER_COIN) << "paid once";
    EXPECT_TRUE(panel.doubled());
    EXPECT_FALSE(doubleButton().activeSelf());
}

TEST_F(WinPanelTest, NoDoubleCoinsOfferForALevelWonWithoutCoins) {
    auto& manager = openLevel(1);
    win(manager, 0);
    // The game may not ask for a video here at all. If it does, a loaded one must still bring no
    // offer.
    if (auto video = admob::script::rewardedAd(DOUBLE_COINS_UNIT)) {
        admob::script::raiseLoaded(video);
        deliver();
    }
    headless().advance(WinPanel::AD_GRACE_SECONDS + 0.5);
    EXPECT_FALSE(doubleButton().activeSelf());
}

TEST_F(WinPanelTest, NextGhostLineCountsTheCoinsToTheCheapestLockedCharacter) {
    openLevel(0);
    // The cheapest locked character costs 50, so 50 - 10 = 40.
    EXPECT_EQ(WinPanel::nextGhostLine(10), "40 coins to the next ghost");
    EXPECT_EQ(WinPanel::nextGhostLine(50), "A new ghost waits in the shop");
    engine().preferences().setInt("MIST", 1);
    // With that one unlocked the next costs 100, so 100 - 10 = 90.
    EXPECT_EQ(WinPanel::nextGhostLine(10), "90 coins to the next ghost");
    // Fractions are cut off, not rounded: 59.99 stays 0:59 and never reads as 1:00.
    EXPECT_EQ(WinPanel::clock(59.99), "0:59");
    EXPECT_EQ(WinPanel::clock(61.0), "1:01");
}

} // namespace
} // namespace ghost::game
