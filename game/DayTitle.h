#pragma once

#include <cstdint>
#include <string>

namespace ghost::game {

/// The day title of a level index (0-based) in the player's language: "第 N 天" in Chinese,
/// else the text of "mission" + ": " + N, with N = index + 1.
std::string dayTitle(int32_t levelIndex);

} // namespace ghost::game
