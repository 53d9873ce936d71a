#include "game/Showcase.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/movement/WaypointWalker.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/PauseMenu.h"
#include "game/PlayerControl.h"
#include "game/SettingsPanel.h"
#include "game/WinPanel.h"

namespace ghost::game {

bool Showcase::pause(Engine& engine) {
    auto menus = engine.findComponents<PauseMenu>();
    return !menus.empty() && menus.front()->pause();
}

namespace {

/// A player at the level's end has tapped the first hint away and seen the intro go.
void clearTeaching(Engine& engine) {
    for (Hints* hints : engine.findComponents<Hints>()) {
        hints->queue.clear();
        if (GameObject* box = hints->box.get()) box->setActive(false);
    }
    if (GameObject* intro = engine.findObject("Level Intro")) intro->setActive(false);
}

} // namespace

bool Showcase::win(Engine& engine) {
    GameManager* manager = GameManager::instance.get();
    if (manager == nullptr || manager->finished) return false;
    GameObject* panel = manager->GameWinUI.get();
    if (panel == nullptr) return false;
    // Finished, the manager neither reports the win nor stores the next level; the HUD
    // hides its pause button as at a real win.
    manager->finished = true;
    for (GameObject* hunter : engine.findAllWithTag("Hunter"))
        hunter->setActive(false);
    clearTeaching(engine);
    panel->setActive(true);
    // A tidy win: every coin, a little under par. Shown only: no record, bonus or offer.
    if (auto* reward = manager->winPanel.get(); reward && manager->levelDef()) {
        LevelResult result = manager->result(true);
        result.coinsTaken = result.coinsTotal;
        result.seconds = result.parSeconds * 0.8;
        reward->present(*manager->levelDef(), result, false);
        reward->finish();
    }
    return true;
}

bool Showcase::lose(Engine& engine) {
    GameManager* manager = GameManager::instance.get();
    if (manager == nullptr || manager->finished || manager->GameOverUI.get() == nullptr) return false;
    manager->finished = true;
    clearTeaching(engine);
    // The first hunter's light has the ghost, as in the caught beat before the panel.
    auto hunters = engine.findAllWithTag("Hunter");
    if (!hunters.empty()) {
        if (auto* animator = hunters.front()->getComponent<Animator>()) animator->setBool("isSeen", true);
        if (auto* walker = hunters.front()->getComponent<WaypointWalker>()) walker->stop();
    }
    if (GameObject* ghost = engine.findObject("Ghost")) {
        if (auto* animator = ghost->getComponent<Animator>()) animator->setBool("isDead", true);
        if (auto* control = ghost->getComponent<PlayerControl>()) control->isEnded = true;
    }
    manager->caughtBy = GameManager::CaughtBy::Lantern;
    manager->showLosePanel();
    return true;
}

bool Showcase::settings(Engine& engine) {
    auto panels = engine.findComponents<SettingsPanel>();
    if (panels.empty()) return false;
    panels.front()->open();
    return true;
}

bool Showcase::show(Engine& engine, const std::string& pose) {
    if (pose == "Pause") return pause(engine);
    if (pose == "Win") return win(engine);
    if (pose == "Settings") return settings(engine);
    if (pose == "Lose") return lose(engine);
    return false;
}

bool Showcase::isPose(const std::string& name) {
    const auto all = poses();
    return std::find(all.begin(), all.end(), name) != all.end();
}

std::string Showcase::sceneOf(const std::string& pose) {
    if (pose == "Settings") return "Menu";
    return "Game";
}

std::vector<std::string> Showcase::poses() {
    return {"Pause", "Win", "Lose", "Settings"};
}

} // namespace ghost::game
