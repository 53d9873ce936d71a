/*
 * Keeps the engine's pause, the panel and m_paused in step: pause and resume change all three
 * together, and update turns input into calls to them.
 */
#include "game/PauseMenu.h"

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "game/GameManager.h"

namespace ghost::game {

bool PauseMenu::levelOver() {
    auto* manager = GameManager::instance.get();
    // Without a manager the level counts as over, so it cannot be paused.
    return manager == nullptr || manager->finished;
}

bool PauseMenu::pause() {
    if (m_paused || levelOver()) return false;
    m_paused = true;
    engine().setPaused(true);
    if (auto* p = panel.get()) p->setActive(true);
    return true;
}

void PauseMenu::resume() {
    if (!m_paused) return;
    m_paused = false;
    engine().setPaused(false);
    if (auto* p = panel.get()) p->setActive(false);
}

void PauseMenu::retry() {
    // Lifts the engine's pause before the manager acts; if nothing is paused, resume returns at
    // once.
    resume();
    if (auto* manager = GameManager::instance.get()) manager->Restart();
}

void PauseMenu::toMenu() {
    resume();
    if (auto* manager = GameManager::instance.get()) manager->Menu();
}

void PauseMenu::update() {
    Input& input = Input::of(engine());
    if (input.pausePressed()) {
        if (m_paused)
            resume();
        else
            pause();
    } else if (input.focusLost() || input.cancelPressed()) {
        // Going back in a level pauses it; the open panel takes the next one (resume).
        pause();
    }
    if (auto* button = pauseButton.get()) button->setActive(!levelOver());
}

void PauseMenu::onDestroy() {
    // The pause belongs to the engine, so it would outlast this menu if it were not lifted here.
    if (m_paused) engine().setPaused(false);
    m_paused = false;
}

} // namespace ghost::game
