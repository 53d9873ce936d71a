#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/ui/TextLabel.h"
#include "game/LevelRecords.h"
#include "game/StarRule.h"
#include "sdk/advertisement/AdvertListener.h"

namespace ghost::game {

struct LevelDef;

/// The win panel's reward moment, on the panel's object: the stars by the rule written
/// beside them, the level's coins rolling into the wallet, the time against par and the best
/// so far, the way to the next shop character, and an optional rewarded video that doubles
/// the level's coins. The moment waits while a full-screen ad (the level-end interstitial)
/// is up, so the player sees it. Main thread only; GameManager calls present() once per win.
class WinPanel : public Component, public Tarn::advertisement::AdvertListener {
public:
    static inline const std::string DOUBLE_COINS_PLACEMENT = "doublecoins_rv";
    static constexpr int32_t THREE_STAR_BONUS = 50; ///< coins, once per level
    /// [Units: s of real time] how long after the panel opens an interstitial may still go up
    /// before the reward starts without it: the networks put their ads up a frame or two late.
    static constexpr double AD_GRACE_SECONDS = 0.25;
    static constexpr double ROLL_SECONDS = 1.2;       ///< [Units: s] the coins' roll into the wallet
    static constexpr double STAR_STEP_SECONDS = 0.35; ///< [Units: s] between two stars lighting

    enum class Phase { Closed, WaitingForAd, Rolling, Done };

    std::array<ObjectRef, StarRule::MAX_STARS> stars;
    std::array<ComponentRef<TextLabel>, StarRule::MAX_STARS> ruleLines;
    ComponentRef<TextLabel> earned;
    ComponentRef<TextLabel> wallet;
    ComponentRef<TextLabel> time;
    ComponentRef<TextLabel> best;
    ComponentRef<TextLabel> bonus;
    ComponentRef<TextLabel> nextGhost;
    ObjectRef doubleButton;

    /// Fills the panel for result and starts the moment. keep: the win is real, so its records,
    /// its bonus and the rewarded offer are kept and paid; false for a picture, which only shows.
    void present(const LevelDef& level, const LevelResult& result, bool keep);
    /// Ends the moment at once, as it stands when it has played out (for pictures).
    void finish();
    /// The button's operation: shows the rewarded video when one is ready.
    void doubleCoins();

    void update() override;

    Phase phase() const { return m_phase; }
    int32_t coinsEarned() const { return m_coins; }
    int32_t bonusPaid() const { return m_bonus; }
    int litStars() const { return m_lit; }
    bool doubled() const { return m_doubled; }

    void onAdLoaded(int32_t type, const std::string& position) override;
    void onAdRewarded(int32_t type, const std::string& position) override;
    void onAdError(int32_t type, const std::string& position, const Tarn::OptString& error) override;
    void onAdFinished(int32_t type, const std::string& position) override;

    /// "m:ss" of whole seconds, rounded down.
    static std::string clock(double seconds);
    /// The line about the cheapest character still locked, for a wallet of coins.
    static std::string nextGhostLine(int32_t coins);

private:
    void showCoins(double share);
    void showDoubleButton();

    Phase m_phase = Phase::Closed;
    LevelResult m_result;
    std::array<bool, StarRule::MAX_STARS> m_lines{};
    bool m_keep = false;
    int32_t m_coins = 0;
    int32_t m_bonus = 0;
    int32_t m_walletBefore = 0;
    int m_lit = 0;
    double m_openedAt = 0.0;
    double m_rollStart = 0.0;
    bool m_adReady = false;
    bool m_adShowing = false;
    bool m_doubled = false;
};

} // namespace ghost::game
