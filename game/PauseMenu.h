#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"

namespace ghost::game {

/// The level's pause: stops the game's time (walkers, agents, the two-second removals)
/// and shows its panel with resume, retry, menu and the sound switch. Opened by the HUD's
/// pause button, the pause key or the window losing focus, only while the level is still
/// being played. Sits in the scene "Game"; a scene change ends the pause.
class PauseMenu : public Component {
public:
    /// The panel shown while paused; the scene builder keeps it inactive.
    ObjectRef panel;
    /// The HUD's pause button, hidden once the level has ended.
    ObjectRef pauseButton;

    bool isPaused() const { return m_paused; }
    /// Refused (false) once the level has ended or while a full-screen panel is up.
    bool pause();
    void resume();
    /// The panel's retry and menu buttons: the level's own Restart and Menu.
    void retry();
    void toMenu();

    void update() override;
    void onDestroy() override;

private:
    static bool levelOver();
    bool m_paused = false;
};

} // namespace ghost::game
