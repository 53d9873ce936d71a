/*
 * Runs one day from wake-up to its end. awake chooses the day, from a pending replay or the stored
 * level, and instantiates its layout; start takes the time and reports the start; update watches
 * the hunter count. Whichever of GameWin and GameEnd first sets finished decides the outcome, and
 * later calls return at once. Two things carry over a scene load: the stored level, which a win
 * outside a replay advances, and s_replay, which the next awake takes.
 */
#include "game/GameManager.h"

#include <limits>
#include <string>

#include "engine/Engine.h"
#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "game/CoinWallet.h"
#include "game/DayRecords.h"
#include "game/LevelBuilder.h"
#include "game/Rounds.h"
#include "game/StarRule.h"
#include "game/SurvivingInstance.h"
#include "game/WinPanel.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"

namespace ghost::game {

using Tarn::TARNLocalization;
using Tarn::TARNManager;

ComponentRef<GameManager> GameManager::instance;
std::optional<int32_t> GameManager::s_replay;

void GameManager::awake() {
    // The remaining steps run for a copy that removes itself too.
    claimInstance(instance, *this, "game.GameManager");

    // The request is emptied as it is taken, so it serves one scene. Left set, each later "Game"
    // scene would replay the same day instead of the stored one.
    if (s_replay) {
        CurrentLevel = *s_replay;
        m_replaying = true;
        s_replay.reset();
    } else {
        CurrentLevel = storedLevel(engine().preferences());
    }
    if (Level.empty()) {
        Log::error("GameManager has no level to play; the scene stays empty");
    } else {
        const int32_t round = Rounds::round(CurrentLevel, Level.size());
        m_levelRoot = instantiateLevel(engine(), Rounds::twisted(Level[templateIndex()], round)).ref();
    }

    if (auto* l = m_retry.get()) l->setText(TARNLocalization::getString("retry"));
    if (auto* l = m_winmenu.get()) l->setText(TARNLocalization::getString("menu"));
    if (auto* l = m_overmenu.get()) l->setText(TARNLocalization::getString("menu"));
    if (auto* l = m_continue.get()) l->setText(TARNLocalization::getString("continue"));
    if (auto* l = currentText.get()) l->setText(Rounds::title(CurrentLevel, Level.size()));
}

int32_t GameManager::storedLevel(PreferenceStore& store) {
    const int32_t stored = store.getInt(LEVEL_KEY, 0);
    if (stored >= 0) return stored;
    Log::error("GameManager stored level " + std::to_string(stored) + " is negative; playing level 0");
    return 0;
}

// With 5 stored, days 0 to 4 are accepted and 5 is refused. The request is set before the scene
// load, so the new scene's awake finds it.
bool GameManager::replay(Engine& engine, int32_t level) {
    const int32_t stored = storedLevel(engine.preferences());
    if (level < 0 || level >= stored) {
        // Widened before the 1 is added, since the largest int32_t plus 1 would overflow.
        Log::error("GameManager day " + std::to_string(static_cast<int64_t>(level) + 1) +
                   " is not won yet; nothing to replay");
        return false;
    }
    s_replay = level;
    engine.loadScene("Game");
    return true;
}

double GameManager::playedSeconds() const {
    return engine().time().time - m_startTime;
}

// With 4 templates, day 10 plays 10 % 4 = 2. The cast needs a CurrentLevel that is not negative,
// which storedLevel and replay both ensure. The 0 for an empty Level is no valid index, so callers
// check for emptiness first.
size_t GameManager::templateIndex() const {
    return Level.empty() ? 0 : static_cast<size_t>(CurrentLevel) % Level.size();
}

void GameManager::start() {
    FrameStats::note(FrameStats::LEVEL_START);
    // A level without a kept mesh builds it beside the frames; the first tap waits for it.
    if (auto* surface = meshSurface.get()) surface->buildNavMeshInBackground();
    m_startTime = engine().time().time;
    TARNManager::levelStart(gameObject().ref(), std::to_string(CurrentLevel), CurrentLevel, "0");
}

void GameManager::update() {
    EnemyLeft = static_cast<int32_t>(engine().countActiveWithTag("Hunter"));
    if (EnemyLeft <= 0 && !finished) GameWin();
    if (auto* l = TotalCoin.get()) l->setText(std::to_string(CoinWallet::count()));
}

void GameManager::GameWin() {
    if (finished) return;
    finished = true;
    TARNManager::levelSuccess(gameObject().ref(), std::to_string(CurrentLevel), CurrentLevel, std::nullopt,
                              "0", true);
    m_won = true;
    // Filed under CurrentLevel, which a win leaves unchanged, so a replay's stars and time belong
    // to the replayed day.
    DayRecords(engine().preferences()).record(CurrentLevel, StarRule::stars(result(true)), playedSeconds());
    // Stored before the panel shows, so quitting on the win panel still advances. The last
    // representable level is played again rather than wrapping. A replay leaves the road as
    // it was.
    if (!m_replaying) {
        // Winning day 4 stores 5, which also opens day 4 to replay.
        const int32_t next =
            CurrentLevel < std::numeric_limits<int32_t>::max() ? CurrentLevel + 1 : CurrentLevel;
        engine().preferences().setInt(LEVEL_KEY, next);
    }
    if (auto* panel = GameWinUI.get()) panel->setActive(true);
    if (auto* panel = winPanel.get(); panel && levelDef()) panel->present(*levelDef(), result(true), true);
}

LevelResult GameManager::result(bool won) const {
    LevelResult r;
    r.won = won;
    r.coinsTaken = coinsTaken;
    // Without a level, the coin total and par keep the defaults of LevelResult.
    if (const LevelDef* level = levelDef()) {
        r.coinsTotal = static_cast<int32_t>(level->coins.size());
        r.parSeconds = level->par;
    }
    r.seconds = engine().time().time - m_startTime;
    return r;
}

// A level ends once: a loss after the win (or a second loss) would report again, lay its
// panel over the first and let Retry play the wrong level.
void GameManager::GameEnd() {
    if (finished) return;
    // Set before the beat rather than after it: if the last hunter goes while the panel is still
    // waiting, update must not turn the loss into a win.
    finished = true;
    TARNManager::levelFailure(gameObject().ref(), std::to_string(CurrentLevel), CurrentLevel, std::nullopt,
                              "0", false);
    startTask(riseLosePanel());
}

Task GameManager::riseLosePanel() {
    co_await WaitSeconds{CAUGHT_BEAT_SECONDS};
    showLosePanel();
}

void GameManager::showLosePanel() {
    // Read only after the beat, so caughtBy has to keep its value until then.
    const bool tripod = caughtBy == CaughtBy::Tripod;
    if (auto* l = loseReason.get())
        l->setText(TARNLocalization::getString(tripod ? "seen_tripod" : "seen_lantern"));
    if (auto* l = loseTip.get())
        l->setText(TARNLocalization::getString(tripod ? "tip_tripod" : "tip_lantern"));
    if (auto* panel = GameOverUI.get()) panel->setActive(true);
}

void GameManager::Die() {
    // Checked here as well as in GameEnd, or a catch after the end would still play the sound.
    if (finished) return;
    play(OhNo);
    GameEnd();
}

void GameManager::spooked() {
    play(boo);
}

void GameManager::CollectCoin() {
    ++coinsTaken;
    play(CollectSound);
}

// Serves the win and the lose panel alike. GameWin has already advanced the stored level, so the
// reload brings the next day; a loss left it alone, so the same day loads again.
void GameManager::Restart() {
    // A lost replay is tried again; after a won one play goes on with the stored day.
    if (m_replaying && !m_won) s_replay = CurrentLevel;
    engine().loadScene("Game");
}

void GameManager::Menu() {
    // A replay still pending would otherwise be taken by the next "Game" scene in place of the
    // stored day.
    s_replay.reset();
    engine().loadScene("Menu");
}

void GameManager::Shop() {
    s_replay.reset();
    engine().loadScene("Shop");
}

void GameManager::play(const AudioClipPtr& clip) {
    if (auto* fx = Fx.get(); fx && clip) fx->playOneShot(clip);
}

} // namespace ghost::game
