/*
 * Plays out a won level's reward and can pay its coins a second time for a watched video.
 * present() resets the state, records a real win and fills the labels; update() then moves m_phase
 * from WaitingForAd through Rolling to Done, driving coins and stars by the real time since
 * m_rollStart. The ad callbacks set flags that the next update() turns into the button's state,
 * and a reward also pays and restarts the roll. The rolling wallet figure is display only, counted
 * up from m_walletBefore.
 */
#include "game/WinPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "engine/ads/AdSurface.h"
#include "engine/render/Color.h"
#include "engine/ui/UiRect.h"
#include "game/CharacterData.h"
#include "game/CoinWallet.h"
#include "game/LevelData.h"
#include "game/PlayerControl.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"

namespace ghost::game {

namespace {

using Tarn::TARNLocalization;
using Tarn::TARNManager;

std::string text(const std::string& id) {
    return TARNLocalization::getString(id);
}

// Replaces the first occurrence only; text without the key stays as it is.
void fill(std::string& out, const std::string& key, const std::string& value) {
    if (auto at = out.find(key); at != std::string::npos) out.replace(at, key.size(), value);
}

/// id's text with "{n}" replaced by value.
std::string withNumber(const std::string& id, const std::string& value) {
    std::string out = text(id);
    fill(out, "{n}", value);
    return out;
}

void setText(const ComponentRef<TextLabel>& label, std::string value) {
    if (auto* l = label.get()) l->setText(std::move(value));
}

// Ownership is the integer 1 stored under the name in capitals, so "abc" is looked up as "ABC".
// The unsigned char parameter keeps negative char values away from toupper, which is undefined for
// them.
bool unlocked(const CharacterDef& def, const PreferenceStore& store) {
    if (def.isFree) return true;
    std::string key = def.name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::toupper(c); });
    return store.getInt(key, 0) == 1;
}

// Adds in 64 bits, where the sum cannot overflow, then clamps: 2147483000 + 1000 gives 2147483647,
// and a negative sum gives 0.
int32_t saturatingAdd(int32_t a, int32_t b) {
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 0, std::numeric_limits<int32_t>::max()));
}

} // namespace

// 75.9 becomes 75 and then "1:15", while 65 needs the padding zero for "1:05". Negative input
// reads "0:00", and an hour reads "60:00".
std::string WinPanel::clock(double seconds) {
    const auto whole = static_cast<int64_t>(std::floor(std::max(0.0, seconds)));
    const int64_t s = whole % 60;
    return std::to_string(whole / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

// Keeps the lowest price among characters neither free nor owned. With 200 and 500 still locked,
// 150 coins give "50 more", while exactly 200 already counts as ready.
std::string WinPanel::nextGhostLine(int32_t coins) {
    const PreferenceStore& store = Engine::current().preferences();
    std::optional<int32_t> cheapest;
    for (const CharacterDef& def : shippedCharacters()) {
        if (unlocked(def, store)) continue;
        if (!cheapest || def.price < *cheapest) cheapest = def.price;
    }
    if (!cheapest) return text("allghosts");
    if (*cheapest <= coins) return text("ghostready");
    return withNumber("nextghost", std::to_string(*cheapest - coins));
}

void WinPanel::present(const LevelDef& level, const LevelResult& result, bool keep) {
    m_result = result;
    m_keep = keep;
    m_lines = StarRule::lines(result);
    m_coins = std::max(0, result.coinsTaken) * PlayerControl::COINS_PER_COIN;
    m_bonus = 0;
    m_lit = 0;
    m_doubled = false;
    m_adShowing = false;
    m_adReady = false;

    LevelRecords records(engine().preferences());
    // Read before record() below, so the best line tells of earlier runs and not of the win just
    // made.
    const LevelRecords::Best before = records.best(level.id);
    if (keep) {
        records.record(level.id, result);
        if (StarRule::stars(result) == StarRule::MAX_STARS && records.claimThreeStarBonus(level.id)) {
            m_bonus = THREE_STAR_BONUS;
            CoinWallet::add(m_bonus);
        }
    }
    // A real win's coins and bonus are already in the wallet, so the roll's starting point is
    // found by subtraction: 180 now, less 30 and 50, gives 100. This must follow the bonus payment
    // above. The clamp keeps a picture with a small wallet from starting below 0.
    m_walletBefore = std::max(0, CoinWallet::count() - m_coins - m_bonus);

    setText(ruleLines[StarRule::WON], text("star_won"));
    setText(ruleLines[StarRule::ALL_COINS], text("star_coins"));
    setText(ruleLines[StarRule::UNDER_PAR], withNumber("star_par", clock(result.parSeconds)));
    for (size_t i = 0; i < ruleLines.size(); ++i) {
        if (auto* l = ruleLines[i].get())
            if (auto* rect = l->gameObject().getComponent<UiRect>())
                rect->textColor = m_lines[i] ? Color::hex(0xFFE9A8) : Color::hex(0x9AA3B8);
    }
    for (const ObjectRef& star : stars)
        if (auto* s = star.get()) s->getComponent<UiRect>()->figureId = "star.off";
    setText(time, withNumber("wintime", clock(result.seconds)));
    if (before.seconds) {
        std::string line = text("best");
        fill(line, "{stars}", std::to_string(before.stars));
        fill(line, "{time}", clock(*before.seconds));
        setText(best, std::move(line));
    } else {
        setText(best, text("firstwin"));
    }
    setText(bonus, m_bonus > 0 ? withNumber("threestarbonus", std::to_string(m_bonus)) : std::string());
    // The wallet as the panel ends up showing it; a picture's wallet never held these coins.
    setText(nextGhost, nextGhostLine(saturatingAdd(m_walletBefore, m_coins + m_bonus)));
    showCoins(0.0);

    if (keep) {
        // Asked at the win rather than at the level's start, so a level that is lost asks
        // the networks for nothing.
        m_adReady = TARNManager::isLoadAdvertment(DOUBLE_COINS_PLACEMENT);
        if (!m_adReady) TARNManager::loadAdvertment(DOUBLE_COINS_PLACEMENT, gameObject().ref(), this);
    }
    m_openedAt = engine().time().realTime;
    m_phase = Phase::WaitingForAd;
    showDoubleButton();
}

void WinPanel::update() {
    const double now = engine().time().realTime;
    if (m_phase == Phase::WaitingForAd) {
        // Real time: an ad on screen may hold the game's clock.
        if (ads::fullScreenAdShowing()) {
            // Each frame with an ad up restarts the grace period, so the roll waits 0.25 s after
            // the ad was last seen.
            m_openedAt = now;
        } else if (now - m_openedAt >= AD_GRACE_SECONDS) {
            m_phase = Phase::Rolling;
            m_rollStart = now;
        }
    }
    // Not an else branch: the frame that ends the wait also draws the roll's first step, at t = 0.
    if (m_phase == Phase::Rolling) {
        const double t = now - m_rollStart;
        showCoins(std::min(1.0, t / ROLL_SECONDS));
        int lit = 0;
        for (size_t i = 0; i < m_lines.size(); ++i) {
            // Each star keeps its own time slot even if an earlier line was missed: with the first
            // and third met, they light at 0.35 s and 1.05 s.
            if (!m_lines[i] || t < STAR_STEP_SECONDS * static_cast<double>(i + 1)) continue;
            ++lit;
            if (auto* s = stars[i].get()) s->getComponent<UiRect>()->figureId = "star.on";
        }
        m_lit = lit;
        if (t >= ROLL_SECONDS && t >= STAR_STEP_SECONDS * StarRule::MAX_STARS) m_phase = Phase::Done;
    }
    showDoubleButton();
}

// Skips the wait for an ad and dates the roll's start back by the longer span, max(1.2, 3 x 0.35 =
// 1.05) = 1.2 s. The update() call then lights the stars and sets the coins by the usual path. A
// panel that was never presented stays closed.
void WinPanel::finish() {
    if (m_phase == Phase::Closed) return;
    m_phase = Phase::Rolling;
    m_rollStart = engine().time().realTime - std::max(ROLL_SECONDS, STAR_STEP_SECONDS * StarRule::MAX_STARS);
    update();
}

void WinPanel::showCoins(double share) {
    // The bonus is not doubled: 30 coins and a bonus of 50 give 80, or 110 after the video. Both
    // labels use the same rounded share, so they move in step.
    const int32_t gained = m_coins * (m_doubled ? 2 : 1) + m_bonus;
    const auto shown = static_cast<int32_t>(std::lround(gained * share));
    setText(earned, "+" + std::to_string(shown));
    setText(wallet, std::to_string(saturatingAdd(m_walletBefore, shown)));
}

void WinPanel::showDoubleButton() {
    GameObject* button = doubleButton.get();
    if (button == nullptr) return;
    const bool offer = m_keep && m_adReady && !m_adShowing && !m_doubled && m_coins > 0 &&
                       (m_phase == Phase::Rolling || m_phase == Phase::Done);
    if (button->activeSelf() != offer) button->setActive(offer);
}

void WinPanel::doubleCoins() {
    if (!m_keep || !m_adReady || m_adShowing || m_doubled || m_coins <= 0) return;
    // Set before the call, so a reward delivered during it would still pass the check in
    // onAdRewarded().
    m_adShowing = true;
    if (!TARNManager::showAdvertment(DOUBLE_COINS_PLACEMENT, gameObject().ref(), this)) {
        Log::warning("game: the double-coins video could not be shown");
        m_adShowing = false;
        m_adReady = false;
    }
    showDoubleButton();
}

void WinPanel::onAdLoaded(int32_t /*type*/, const std::string& position) {
    if (position == DOUBLE_COINS_PLACEMENT) m_adReady = true;
}

// The coins are paid on the reward alone: a video closed early, or one that fails, pays
// nothing.
void WinPanel::onAdRewarded(int32_t /*type*/, const std::string& position) {
    // The reward counts only while m_adShowing is set, so it must come before onAdFinished()
    // clears the flag; m_doubled stops a repeated reward from paying twice.
    if (position != DOUBLE_COINS_PLACEMENT || !m_adShowing || m_doubled) return;
    m_doubled = true;
    CoinWallet::add(m_coins);
    // Works back to the same starting point after the second payment: 210 now, less 2 x 30 and 50,
    // is 100 again. The coins then roll from there to the doubled total, while stars already lit
    // keep their figure.
    m_walletBefore = std::max(0, CoinWallet::count() - 2 * m_coins - m_bonus);
    setText(nextGhost, nextGhostLine(CoinWallet::count()));
    m_phase = Phase::Rolling;
    m_rollStart = engine().time().realTime;
}

void WinPanel::onAdError(int32_t /*type*/, const std::string& position, const Tarn::OptString& /*error*/) {
    if (position != DOUBLE_COINS_PLACEMENT) return;
    m_adReady = false;
    m_adShowing = false;
}

void WinPanel::onAdFinished(int32_t /*type*/, const std::string& position) {
    if (position != DOUBLE_COINS_PLACEMENT) return;
    m_adShowing = false;
    m_adReady = false;
}

} // namespace ghost::game
