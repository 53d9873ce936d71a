#include "app/Features.h"

namespace ghost::app {

void registerGame(Engine& engine) {
    engine.registerScene("Empty", [](Engine&) {});
}

std::string firstScene() { return "Empty"; }

} // namespace ghost::app
