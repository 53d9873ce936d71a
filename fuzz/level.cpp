// Feeds arbitrary text to the level reader. A level it accepts must be one the game can lay
// out: a positive ground and finite coordinates everywhere.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "game/LevelData.h"

namespace {

bool finite(const ghost::Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    const auto level = ghost::game::parseLevel(ghost::fuzz::textOf(data, size), "fuzz", error);
    if (!level) {
        ghost::fuzz::require(!error.empty());
        return 0;
    }
    ghost::fuzz::require(level->groundSize.x > 0.0f && level->groundSize.y > 0.0f &&
                         finite(level->groundSize));
    ghost::fuzz::require(finite(level->ghostStart));
    for (const auto& coin : level->coins)
        ghost::fuzz::require(finite(coin));
    for (const auto& tripod : level->tripods)
        ghost::fuzz::require(finite(tripod));
    return 0;
}
