#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/navigation/NavMeshSurface.h"
#include "engine/ui/TextLabel.h"
#include "game/LevelData.h"
#include "game/StarRule.h"

namespace ghost {
class PreferenceStore;
}

namespace ghost::game {

class WinPanel;

/// Runs one level of the scene "Game": puts the current level into the scene when created,
/// builds its navigation mesh and reports the level start when it starts, and ends the level
/// as won when no hunter is left or as lost when the ghost dies. One live instance per game
/// scene; the scene builder sets the fields while the object is still inactive.
class GameManager : public Component {
public:
    static inline const char* LEVEL_KEY = "Level";
    static ComponentRef<GameManager> instance;
    /// [Units: s] the caught ghost and the light that saw it stay in view this long before
    /// the lose panel rises.
    static constexpr double CAUGHT_BEAT_SECONDS = 0.8;

    /// What caught the ghost, for the lose panel to say; the ghost sets it before Die.
    enum class CaughtBy { Lantern, Tripod };

    void awake() override;
    void start() override;
    void update() override;

    /// Each ends the level unless it has ended already.
    void GameWin();
    void GameEnd();
    void Die();
    void spooked();
    void CollectCoin();
    void Restart();
    void Menu();
    void Shop();

    /// The level to play from the preference "Level" (default 0); a negative value plays 0.
    static int32_t storedLevel(PreferenceStore& store);
    /// Plays a day already won again (level below the stored one) from the end of this frame.
    /// The stored progress stays as it is: the level events carry the replayed index and its
    /// win stores no next level. A day not yet won is refused with one log line (false).
    static bool replay(Engine& engine, int32_t level);
    /// Whether this scene plays a won day again rather than the stored one.
    bool replaying() const { return m_replaying; }
    /// Seconds of game time (pauses left out) since the level started.
    double playedSeconds() const;
    /// Index into Level of the level played: after the last level play goes round again.
    size_t templateIndex() const;
    /// The root object of the instantiated level; none before awake.
    GameObject* levelRoot() const { return m_levelRoot.get(); }
    /// The level being played; none when there is no level to play.
    const LevelDef* levelDef() const { return Level.empty() ? nullptr : &Level[templateIndex()]; }
    /// The level so far: coins taken, game time since the start, par.
    LevelResult result(bool won) const;
    /// Says why the ghost was caught and shows the lose panel; the end of the caught beat.
    void showLosePanel();

    int32_t CurrentLevel = 0;
    std::vector<LevelDef> Level;
    bool finished = false;
    int32_t EnemyLeft = 0;
    ObjectRef GameWinUI;
    ObjectRef GameOverUI;
    ComponentRef<TextLabel> currentText;
    ComponentRef<TextLabel> m_retry;
    ComponentRef<TextLabel> m_winmenu;
    ComponentRef<TextLabel> m_overmenu;
    ComponentRef<TextLabel> m_continue;
    ComponentRef<TextLabel> TotalCoin;
    ComponentRef<AudioSource> Fx;
    AudioClipPtr boo;
    AudioClipPtr OhNo;
    AudioClipPtr CollectSound;
    ComponentRef<NavMeshSurface> meshSurface;

    CaughtBy caughtBy = CaughtBy::Lantern;
    int32_t coinsTaken = 0;
    ComponentRef<WinPanel> winPanel;
    ComponentRef<TextLabel> loseReason;
    ComponentRef<TextLabel> loseTip;

private:
    void play(const AudioClipPtr& clip);
    Task riseLosePanel();
    ObjectRef m_levelRoot;
    bool m_replaying = false;
    bool m_won = false;
    double m_startTime = 0.0;
    /// The day the next "Game" scene replays; taken by the next GameManager that wakes.
    static std::optional<int32_t> s_replay;
};

} // namespace ghost::game
