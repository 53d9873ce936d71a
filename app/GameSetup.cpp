/*
 * Passes game setup calls on to the game module, so callers need none of its headers.
 */
#include "app/Commands.h"
#include "game/LevelData.h"
#include "game/Scenes.h"
#include "game/SettingsPanel.h"

namespace ghost::app {

void registerGame(Engine& engine) {
    game::registerScenes(engine);
}

void applyStoredLanguage(Engine& engine) {
    game::SettingsPanel::applyStoredLanguage(engine);
}

std::string firstScene() {
    return game::firstScene();
}

// Loads the levels in full; an empty result counts as none.
bool hasPlayableLevels(const std::filesystem::path& assetsDir) {
    return !game::loadLevels(assetsDir / "levels").empty();
}

} // namespace ghost::app
