#include "app/Features.h"
#include "game/Scenes.h"

namespace ghost::app {

void registerGame(Engine& engine) {
    game::registerScenes(engine);
}

std::string firstScene() {
    return game::firstScene();
}

} // namespace ghost::app
