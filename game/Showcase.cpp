#include "game/Showcase.h"

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "game/PauseMenu.h"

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

bool Showcase::show(Engine& engine, const std::string& pose) {
    if (pose == "Pause") return pause(engine);
    if (pose == "Win") return win(engine);
    return false;
}

bool Showcase::isPose(const std::string& name) {
    return name == "Pause" || name == "Win";
}

} // namespace ghost::game
