#include "game/Showcase.h"

#include <algorithm>

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/PauseMenu.h"
#include "game/SettingsPanel.h"

namespace ghost::game {

bool Showcase::pause(Engine& engine) {
    auto menus = engine.findComponents<PauseMenu>();
    return !menus.empty() && menus.front()->pause();
}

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
    // A player who won has tapped the first hint away and met no other.
    for (Hints* hints : engine.findComponents<Hints>()) {
        hints->queue.clear();
        if (GameObject* box = hints->box.get()) box->setActive(false);
    }
    panel->setActive(true);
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
    return {"Pause", "Win", "Settings"};
}

} // namespace ghost::game
