/*
 * Reads level files into LevelDef values and refuses those that could not be played. loadLevels
 * collects and sorts the files, and parseLevel takes each text through a chain of readers that
 * stops at the first fault and puts its reason in error. Optional parts keep the defaults of their
 * structs, while a part that is present but malformed refuses the whole level. The checks that
 * need the complete level come last: points against the ground, then the overall span against what
 * the navigation can build. shippedLevels keeps the result for each folder, so files are read
 * once.
 */
#include "game/LevelData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/navigation/NavMesh.h"

namespace ghost::game {

namespace {

using Json = nlohmann::ordered_json;

// Tuned on the bot's runs so that a tidy win of every day is within reach of its time star.
constexpr float PAR_BASE_SECONDS = 10.0f;      ///< [Units: s]
constexpr float PAR_SECONDS_PER_HUNTER = 8.0f; ///< [Units: s]
constexpr float PAR_SECONDS_PER_COIN = 2.0f;   ///< [Units: s]

// Leaves out untouched on failure, and a number written as a string is refused, not converted.
bool readNumber(const Json& node, float& out) {
    if (!node.is_number()) return false;
    const double value = node.get<double>();
    // Checked in the range of the float it lands in: a larger double would become infinity.
    if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(value);
    return true;
}

// Takes exactly two numbers. When only the second is bad, out.x has already been overwritten, so
// callers must drop the point on a false result.
bool readPoint(const Json& node, Vec2& out) {
    if (!node.is_array() || node.size() != 2) return false;
    return readNumber(node[0], out.x) && readNumber(node[1], out.y);
}

// A missing key is a success that adds nothing, which makes coins and tripods optional; a caller
// that needs entries checks for an empty list itself, as readHunter does. Points are appended as
// they are read, so after a failure out may hold the first few.
bool readPoints(const Json& parent, const char* key, std::vector<Vec2>& out, std::string& error) {
    auto it = parent.find(key);
    if (it == parent.end()) return true;
    if (!it->is_array()) {
        error = std::string("\"") + key + "\" is not a list";
        return false;
    }
    for (const auto& item : *it) {
        Vec2 p;
        if (!readPoint(item, p)) {
            error = std::string("\"") + key + "\" holds an entry that is not a point [x, z]";
            return false;
        }
        out.push_back(p);
    }
    return true;
}

// Tests the point alone, edges included, with no allowance for a body's radius. On a ground 14 m
// wide, x may run from -7 to 7. The y of a Vec2 is the depth here.
bool onGround(const LevelDef& level, Vec2 p) {
    return std::abs(p.x) <= level.groundSize.x * 0.5f && std::abs(p.y) <= level.groundSize.y * 0.5f;
}

// Six significant digits without trailing zeros, so 14.0 reads "14". The longest such text, with
// sign and exponent, fits easily in the 32 characters.
std::string metres(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

/// Empty when the navigation can build the level's ground and obstacles, else why not.
std::string navigationRefusal(const LevelDef& level) {
    // Starts from the ground, centred on the origin, and widens for obstacles that stick out: on a
    // 14 m ground, an obstacle at x = 8 that is 4 m wide moves maxX from 7 to 10, for a span of
    // 17. The sums are in double because sizes near the float limit would overflow a float.
    double minX = -0.5 * level.groundSize.x, maxX = -minX;
    double minZ = -0.5 * level.groundSize.y, maxZ = -minZ;
    for (const ObstacleDef& o : level.obstacles) {
        minX = std::min(minX, double{o.position.x} - 0.5 * o.size.x);
        maxX = std::max(maxX, double{o.position.x} + 0.5 * o.size.x);
        minZ = std::min(minZ, double{o.position.y} - 0.5 * o.size.y);
        maxZ = std::max(maxZ, double{o.position.y} + 0.5 * o.size.y);
    }
    // The span is judged with the default build settings, so the answer holds for a navigation
    // built with those same values.
    const NavBuildSettings settings;
    if (NavMesh::fits(maxX - minX, maxZ - minZ, settings)) return {};
    return "the level spans " + metres(maxX - minX) + " x " + metres(maxZ - minZ) +
           " m, more than its navigation can be built for (at most " +
           std::to_string(NavMesh::maxGridCells()) + " cells of " + metres(settings.cellSize) + " m, a " +
           metres(NavMesh::largestSquare(settings)) + " m square)";
}

// Start and waypoints are required, speed and radar optional. The caller passes a fresh HunterDef,
// so whatever the file leaves out keeps its default: 1 m/s, and a radar of 3 m and 60 degrees.
bool readHunter(const Json& node, HunterDef& hunter, std::string& error) {
    if (!node.is_object()) {
        error = "a hunter is not an object";
        return false;
    }
    if (!node.contains("start") || !readPoint(node["start"], hunter.start)) {
        error = "a hunter has no \"start\" point";
        return false;
    }
    if (!readPoints(node, "waypoints", hunter.waypoints, error)) return false;
    if (hunter.waypoints.empty()) {
        error = "a hunter has no waypoints";
        return false;
    }
    // The value is compared only after it was read as a number, and zero is refused along with
    // negative speeds.
    if (node.contains("speed") && (!readNumber(node["speed"], hunter.speed) || hunter.speed <= 0.0f)) {
        error = "a hunter's \"speed\" is not a positive number";
        return false;
    }
    if (node.contains("radar")) {
        const Json& radar = node["radar"];
        // Each half may be given alone: {"angle": 90} keeps the default radius of 3. The limits
        // are then checked on the combined result, and a full circle of 360 degrees is still
        // accepted.
        bool ok = radar.is_object();
        if (ok && radar.contains("radius")) ok = readNumber(radar["radius"], hunter.radar.radius);
        if (ok && radar.contains("angle")) ok = readNumber(radar["angle"], hunter.radar.angle);
        if (!ok || hunter.radar.radius <= 0.0f || hunter.radar.angle <= 0.0f || hunter.radar.angle > 360.0f) {
            error = "a hunter's \"radar\" needs a positive radius and an angle of at most 360 degrees";
            return false;
        }
    }
    return true;
}

/// The text as one JSON object; no value, with the reason, when it is none.
std::optional<Json> readRoot(std::string_view text, std::string& error) {
    JsonResult parsed = parseJsonChecked(text);
    // Two kinds of failure are told apart: a refusal brings its own reason, while a discarded
    // value is how the JSON library marks text that did not parse. Valid JSON with a list or a
    // number at the top is turned away with the second kind.
    if (parsed.refused()) {
        error = parsed.refusal;
        return std::nullopt;
    }
    Json root = std::move(parsed.value);
    if (root.is_discarded() || !root.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    return root;
}

// The size is required, so the 14 x 14 default in LevelDef never stands in for a missing ground in
// a file.
bool readGround(const Json& root, LevelDef& level, std::string& error) {
    auto ground = root.find("ground");
    if (ground == root.end() || !ground->is_object() || !ground->contains("size") ||
        !readPoint((*ground)["size"], level.groundSize) || level.groundSize.x <= 0.0f ||
        level.groundSize.y <= 0.0f) {
        error = "\"ground\" needs a positive \"size\" [width, depth]";
        return false;
    }
    return true;
}

// Obstacles are optional and may reach past the ground's edge. Their positions are not among the
// points checked against the ground; they count towards the span that navigationRefusal measures.
bool readObstacles(const Json& root, LevelDef& level, std::string& error) {
    auto it = root.find("obstacles");
    if (it == root.end()) return true;
    if (!it->is_array()) {
        error = "\"obstacles\" is not a list";
        return false;
    }
    for (const auto& node : *it) {
        ObstacleDef obstacle;
        bool ok = node.is_object() && node.contains("position") && node.contains("size") &&
                  readPoint(node["position"], obstacle.position) && readPoint(node["size"], obstacle.size) &&
                  obstacle.size.x > 0.0f && obstacle.size.y > 0.0f;
        // A missing height keeps the default of 1.5 m; a given one must be above zero.
        if (ok && node.contains("height"))
            ok = readNumber(node["height"], obstacle.height) && obstacle.height > 0.0f;
        if (!ok) {
            error = "an obstacle needs a \"position\" and a positive \"size\"";
            return false;
        }
        level.obstacles.push_back(obstacle);
    }
    return true;
}

bool readGhost(const Json& root, LevelDef& level, std::string& error) {
    auto ghost = root.find("ghost");
    if (ghost == root.end() || !ghost->is_object() || !ghost->contains("start") ||
        !readPoint((*ghost)["start"], level.ghostStart)) {
        error = "\"ghost\" needs a \"start\" point";
        return false;
    }
    return true;
}

// A level without hunters is accepted. One bad hunter refuses the whole level instead of being
// left out, and the reason comes from readHunter.
bool readHunters(const Json& root, LevelDef& level, std::string& error) {
    auto it = root.find("hunters");
    if (it == root.end()) return true;
    if (!it->is_array()) {
        error = "\"hunters\" is not a list";
        return false;
    }
    for (const auto& node : *it) {
        HunterDef hunter;
        if (!readHunter(node, hunter, error)) return false;
        level.hunters.push_back(std::move(hunter));
    }
    return true;
}

/// After the hunters and coins: a level that names no par gets the one they make.
bool readPar(const Json& root, LevelDef& level, std::string& error) {
    // The default goes in first and a "par" in the file overwrites it, so an accepted level always
    // has a positive par.
    level.par = defaultPar(level);
    if (root.contains("par") && (!readNumber(root["par"], level.par) || level.par <= 0.0f)) {
        error = "\"par\" is not a positive number of seconds";
        return false;
    }
    return true;
}

/// Whether the ghost, the coins, the tripods and the hunters' starts and rounds lie on the ground.
bool everyPointOnGround(const LevelDef& level, std::string& error) {
    // Gathers the points into one list so that they all get the same test. The ground is a
    // rectangle, so a straight line between two accepted points stays on it too, and checking the
    // waypoints alone is enough for a hunter's straight legs.
    std::vector<Vec2> placed{level.ghostStart};
    placed.insert(placed.end(), level.coins.begin(), level.coins.end());
    placed.insert(placed.end(), level.tripods.begin(), level.tripods.end());
    for (const auto& hunter : level.hunters) {
        placed.push_back(hunter.start);
        placed.insert(placed.end(), hunter.waypoints.begin(), hunter.waypoints.end());
    }
    for (Vec2 p : placed) {
        if (!onGround(level, p)) {
            error = "a point lies off the ground";
            return false;
        }
    }
    return true;
}

} // namespace

// A level with 3 hunters and 5 coins gets 10 + 24 + 10 = 44 seconds. Only the two list sizes
// matter, so they must be complete before this is called.
float defaultPar(const LevelDef& level) {
    return PAR_BASE_SECONDS + PAR_SECONDS_PER_HUNTER * static_cast<float>(level.hunters.size()) +
           PAR_SECONDS_PER_COIN * static_cast<float>(level.coins.size());
}

std::optional<LevelDef> parseLevel(std::string_view text, std::string id, std::string& error) {
    std::optional<Json> root = readRoot(text, error);
    if (!root) return std::nullopt;
    LevelDef level;
    level.id = std::move(id);
    // The title is optional: one that is missing or not a string leaves the field empty without
    // refusing the level, and the intro line then falls back to the id.
    if (auto it = root->find("title"); it != root->end() && it->is_string())
        level.title = it->get<std::string>();
    // The first fault is the one named, in the order the parts are read.
    if (!readGround(*root, level, error) || !readObstacles(*root, level, error) ||
        !readGhost(*root, level, error) || !readHunters(*root, level, error) ||
        !readPoints(*root, "coins", level.coins, error) ||
        !readPoints(*root, "tripods", level.tripods, error) || !readPar(*root, level, error) ||
        !everyPointOnGround(level, error))
        return std::nullopt;
    // Refused here, before it is a day to play, rather than lost to a build that cannot run.
    if (error = navigationRefusal(level); !error.empty()) return std::nullopt;
    return level;
}

std::vector<LevelDef> loadLevels(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error_code forms report a missing or unreadable folder through ec instead of throwing,
    // and the loop ends on the first such error.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The comparison is case-sensitive, so a file ending in ".JSON" is passed over.
        if (it->path().extension() == ".json") files.push_back(it->path());
    }
    if (ec || files.empty()) {
        Log::error("GameManager no level files in " + folder.string());
        return {};
    }
    // Directory iteration has no fixed order, and a level's place in the list is its day number.
    // Names sort as text, so "level10" would come before "level2"; padded names such as "level02"
    // keep the days in order.
    std::sort(files.begin(), files.end());

    std::vector<LevelDef> levels;
    for (const auto& file : files) {
        auto text = readTextFile(file);
        // Stands as the reason when the file gives no text; when there is text but no level,
        // parseLevel replaces it with its own.
        std::string error = "cannot be read";
        std::optional<LevelDef> level;
        if (text) level = parseLevel(*text, file.stem().string(), error);
        if (!level) {
            Log::error("GameManager skipped level " + file.filename().string() + ": " + error);
            // A skipped file leaves no gap: if the second of three levels is refused, the third
            // moves up to index 1 and is shown as day 2.
            continue;
        }
        levels.push_back(std::move(*level));
    }
    return levels;
}

// Keyed by folder, so a change of asset path loads anew while earlier entries stay. A std::map
// does not move its elements on insertion, so references returned before remain valid. An empty
// result is kept as well, and a folder that failed once is not read again.
const std::vector<LevelDef>& shippedLevels() {
    static std::map<std::filesystem::path, std::vector<LevelDef>> cache;
    std::filesystem::path folder = Engine::current().app().streamingAssetsPath() / "levels";
    auto it = cache.find(folder);
    if (it == cache.end()) it = cache.emplace(folder, loadLevels(folder)).first;
    return it->second;
}

} // namespace ghost::game
