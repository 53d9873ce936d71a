#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace ghost::game {

/// A box that blocks walking, standing on the ground. Positions are on the x-z plane.
struct ObstacleDef {
    Vec2 position; ///< centre, metres (x, z)
    Vec2 size;     ///< extent along x and z, metres
    float height = 1.5f;
};

struct RadarDef {
    float radius = 3.0f; ///< metres
    float angle = 60.0f; ///< full opening, degrees
};

/// A ghost hunter: walks from its start to the waypoints in order, then loops over them.
struct HunterDef {
    Vec2 start;
    std::vector<Vec2> waypoints;
    float speed = 1.0f; ///< metres per second
    RadarDef radar;
};

/// One level as read from its data file. Everything lies on a ground centred on the origin.
struct LevelDef {
    std::string id;    ///< file name without extension ("level01")
    std::string title; ///< the level's name, shown as the level starts
    /// [Units: s] [Limit: > 0] the time under which a win earns its time star: "par" in the
    /// file, else defaultPar().
    float par = 0.0f;
    Vec2 groundSize{14.0f, 14.0f};
    std::vector<ObstacleDef> obstacles;
    Vec2 ghostStart;
    std::vector<HunterDef> hunters;
    std::vector<Vec2> coins;
    std::vector<Vec2> tripods;
};

/// The par time of a level whose file names none: a little time for each hunter and coin.
/// [Units: s]
float defaultPar(const LevelDef& level);

/// Reads one level from JSON text. No value, with the reason in error, when the text is not
/// a level; never throws.
std::optional<LevelDef> parseLevel(std::string_view text, std::string id, std::string& error);

/// Every "*.json" file in folder, in file-name order. A file that cannot be read or is not a
/// level is left out with one error line, so the list stays playable.
std::vector<LevelDef> loadLevels(const std::filesystem::path& folder);

/// The shipped levels under the engine's raw asset folder ("levels/"), read once per folder.
const std::vector<LevelDef>& shippedLevels();

} // namespace ghost::game
