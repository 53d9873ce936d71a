/*
 * Checks how level and character files are read, and whether the shipped ones make a fair game.
 * The parser tests feed JSON text to parseLevel and compare the level or the error it reports,
 * including which of several faults is named. The folder tests run inside an engine and cover
 * skipping a broken file, rising difficulty and prices, and the geometry of each shipped level.
 * For that geometry the hunters' rounds are walked in small steps, with two helpers deciding
 * whether a radar or a wall reaches a point.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/CharacterData.h"
#include "game/LevelBuilder.h"
#include "game/LevelData.h"

namespace ghost::game {
namespace {

// A small level that parses, with one entry in each list. It leaves out "par" so that the default
// applies, and its opening brace must stay the first character because a test inserts text right
// after it.
constexpr const char* GOOD_LEVEL = R"({
  "ground": {"size": [10, 10]},
  "obstacles": [{"position": [1, 1], "size": [1, 2]}],
  "ghost": {"start": [0, -4]},
  "hunters": [{"start": [0, 3], "waypoints": [[2, 3]], "speed": 1.5, "radar": {"radius": 2, "angle": 45}}],
  "coins": [[1, -2]],
  "tripods": [[-2, 0]]
})";

TEST(LevelDataTest, ReadsEveryPartOfALevel) {
    std::string error;
    auto level = parseLevel(GOOD_LEVEL, "level99", error);
    ASSERT_TRUE(level) << error;
    EXPECT_EQ(level->id, "level99");
    EXPECT_EQ(level->groundSize, (Vec2{10, 10}));
    ASSERT_EQ(level->obstacles.size(), 1u);
    EXPECT_EQ(level->obstacles[0].size, (Vec2{1, 2}));
    ASSERT_EQ(level->hunters.size(), 1u);
    EXPECT_EQ(level->hunters[0].waypoints.size(), 1u);
    EXPECT_FLOAT_EQ(level->hunters[0].radar.angle, 45.0f);
    EXPECT_EQ(level->coins.size(), 1u);
    EXPECT_EQ(level->tripods.size(), 1u);
    EXPECT_FLOAT_EQ(level->par, defaultPar(*level)) << "no par in the file";

    std::string withPar = GOOD_LEVEL;
    // Index 1 is just behind the opening brace, so the text becomes {"par": 42.5, followed by the
    // ground and the rest, which is still valid JSON.
    withPar.insert(1, R"("par": 42.5, )");
    auto timed = parseLevel(withPar, "level98", error);
    ASSERT_TRUE(timed) << error;
    EXPECT_FLOAT_EQ(timed->par, 42.5f);
}

// The first fault found is the one named, in the order a level is read: the whole, the
// ground, the obstacles, the ghost, the hunters, coins and tripods, the par, where things lie.
TEST(LevelDataTest, BrokenLevelsAreRefusedWithTheFirstFaultsReason) {
    struct Case {
        const char* text;
        const char* reason; ///< the whole error
    };
    // Rows with two faults pin the order of the checks. Bad coins together with "tripods": 1 must
    // name the coins, and a ghost at x 40 together with a bad par must name the par, because
    // positions are checked last. The ground is centred on the origin: with a depth of 10 it
    // reaches from -5 to 5, so a waypoint at z 9 is off it while the good level's ghost at z -4 is
    // not.
    const std::array<Case, 20> broken{{
        {"not json", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"ghost": {"start": [0, 0]}})", "\"ground\" needs a positive \"size\" [width, depth]"},
        {R"({"ground": {"size": [10, -1]}, "ghost": {"start": [0, 0]}})",
         "\"ground\" needs a positive \"size\" [width, depth]"},
        {R"({"ground": {"size": [10, 10]}, "obstacles": {}})", "\"obstacles\" is not a list"},
        {R"({"ground": {"size": [10, 10]}, "obstacles": [{"position": [1, 1], "size": [1, 1], "height": 0}]})",
         "an obstacle needs a \"position\" and a positive \"size\""},
        {R"({"ground": {"size": [10, 10]}})", "\"ghost\" needs a \"start\" point"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "hunters": 3})",
         "\"hunters\" is not a list"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "hunters": [{"start": [0, 1]}]})",
         "a hunter has no waypoints"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]},
            "hunters": [{"start": [0, 1], "waypoints": [[1, 1]], "speed": 0}]})",
         "a hunter's \"speed\" is not a positive number"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]},
            "hunters": [{"start": [0, 1], "waypoints": [[1, 1]], "radar": {"radius": 2, "angle": 361}}]})",
         "a hunter's \"radar\" needs a positive radius and an angle of at most 360 degrees"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "coins": [[0, "x"]]})",
         "\"coins\" holds an entry that is not a point [x, z]"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "coins": [[0, "x"]], "tripods": 1})",
         "\"coins\" holds an entry that is not a point [x, z]"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "tripods": 1})",
         "\"tripods\" is not a list"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [40, 0]}})", "a point lies off the ground"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]},
            "hunters": [{"start": [0, 1], "waypoints": [[1, 9]]}]})",
         "a point lies off the ground"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "par": 0})",
         "\"par\" is not a positive number of seconds"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "par": "fast"})",
         "\"par\" is not a positive number of seconds"},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [40, 0]}, "par": "fast"})",
         "\"par\" is not a positive number of seconds"},
        {R"({"ground": {"size": [-1, 10]}, "obstacles": 1, "ghost": 2, "hunters": 3})",
         "\"ground\" needs a positive \"size\" [width, depth]"},
    }};
    for (const auto& c : broken) {
        // Fresh for each row, so a reason left by an earlier row cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(parseLevel(c.text, "bad", error)) << c.text;
        EXPECT_EQ(error, c.reason) << c.text;
    }
}

TEST(LevelDataTest, NumbersBeyondTheFloatRangeAndGroundsTheNavigationCannotBuildAreRefused) {
    struct Case {
        const char* text;
        const char* reason; ///< part of the error
    };
    // 1e39 and -1e300 are valid JSON numbers and fit a double, but a float ends near 3.4e38, so
    // they must be refused, not turned into infinity. 500 by 400 fails on one side alone. In the
    // last row the ground is only 10 by 10, and the obstacle out at 900 is enough to be refused
    // with the same limit.
    const std::array<Case, 5> cases{{
        {R"({"ground": {"size": [1e39, 10]}, "ghost": {"start": [0, 0]}})", "positive \"size\""},
        {R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, -1e300]}})", "\"ghost\""},
        {R"({"ground": {"size": [100000, 100000]}, "ghost": {"start": [0, 0]}})", "409.6"},
        {R"({"ground": {"size": [500, 400]}, "ghost": {"start": [0, 0]}})", "409.6"},
        {R"({"ground": {"size": [10, 10]}, "obstacles": [{"position": [900, 900], "size": [1, 1]}],
            "ghost": {"start": [0, 0]}})",
         "409.6"},
    }};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(parseLevel(c.text, "bad", error)) << c.text;
        // Looks for a fragment, since the reason here is only part of the message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::string error;
    // The counterpart to the refusals: 400 by 400 lies just under the limit and must still load,
    // so the check cannot be stricter than it says.
    EXPECT_TRUE(parseLevel(R"({"ground": {"size": [400, 400]}, "ghost": {"start": [0, 0]}})", "large", error))
        << error;
}

// Adds nothing of its own; the inherited engine supplies the data directory and the log that the
// broken-file test uses.
class LevelFolderTest : public testsupport::GameTest {};

TEST_F(LevelFolderTest, BrokenFileIsSkippedWithOneErrorLineAndTheRestStaysInOrder) {
    auto folder = headless().dataDir() / "levels";
    std::filesystem::create_directories(folder);
    // Each stream is a temporary that closes at the end of its statement, so the files are fully
    // written before loadLevels reads them.
    std::ofstream(folder / "level02.json") << GOOD_LEVEL;
    std::ofstream(folder / "level01.json") << "{ broken";
    std::ofstream(folder / "level03.json") << GOOD_LEVEL;
    auto levels = loadLevels(folder);
    ASSERT_EQ(levels.size(), 2u);
    // The id is the file name without its extension, and the skipped file leaves no gap in the
    // list.
    EXPECT_EQ(levels[0].id, "level02");
    EXPECT_EQ(levels[1].id, "level03");
    EXPECT_EQ(headless().log().count("skipped level level01.json"), 1u);
}

TEST_F(LevelFolderTest, ShippedLevelsGrowHarder) {
    const auto& levels = shippedLevels();
    ASSERT_GE(levels.size(), 12u);
    EXPECT_EQ(levels.front().hunters.size(), 1u);
    EXPECT_TRUE(levels.front().tripods.empty());
    EXPECT_GE(levels.back().hunters.size(), 5u);
    EXPECT_FALSE(levels.back().tripods.empty());
    // Compares neighbours only. The ground's area may stay equal but not shrink, while the number
    // of hunters may drop by one: 3 then 2 passes, 3 then 1 fails. The 1 is added on the left
    // because subtracting it from an unsigned size of 0 would wrap around.
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i].groundSize.x * levels[i].groundSize.y,
                  levels[i - 1].groundSize.x * levels[i - 1].groundSize.y)
            << levels[i].id;
        EXPECT_GE(levels[i].hunters.size() + 1, levels[i - 1].hunters.size()) << levels[i].id;
    }
}

/// Whether a radar at apex, looking along forward, reaches any point within margin of q.
bool radarTouches(Vec2 apex, Vec2 forward, const RadarDef& radar, Vec2 q, float margin) {
    // The forward direction splits the sector in two, so a radar of 45 degrees sees 22.5 to each
    // side.
    const float half = radar.angle * 0.5f * DEG_TO_RAD;
    // Samples 17 points: k = -1 is q itself, and 0 to 15 go round the circle of radius margin in
    // steps of 22.5 degrees. For example, k = 4 is 90 degrees, the point at q.y + margin.
    for (int k = -1; k < 16; ++k) {
        float around = static_cast<float>(k) * 22.5f * DEG_TO_RAD;
        Vec2 point = k < 0 ? q : Vec2{q.x + margin * std::cos(around), q.y + margin * std::sin(around)};
        Vec2 v{point.x - apex.x, point.y - apex.y};
        float d = std::hypot(v.x, v.y);
        if (d > radar.radius) continue;
        // The distance is tested first so that a point on the apex counts as seen and is never
        // divided by zero. The clamp keeps a dot product that rounding pushed past 1 from making
        // acos return NaN.
        if (d < 1e-4f || std::acos(std::clamp((v.x * forward.x + v.y * forward.y) / d, -1.0f, 1.0f)) <= half)
            return true;
    }
    return false;
}

// Grows the box by margin on each side and keeps its corners square, so near a corner it is a
// little stricter than a round body would be. A box 2 wide with a margin of 0.3 reaches 1.3 from
// its centre; a point exactly on that edge is outside.
bool insideBox(Vec2 p, const ObstacleDef& box, float margin) {
    return std::abs(p.x - box.position.x) < box.size.x * 0.5f + margin &&
           std::abs(p.y - box.position.y) < box.size.y * 0.5f + margin;
}

// What a person needs to have a fair go at every level: a safe start, hunters that walk
// free of walls and slower than the ghost, coins that can be taken without a tripod. The
// cap on the ground keeps each level's navigation mesh as cheap as the largest one's.
TEST_F(LevelFolderTest, ShippedLevelsAreFairAndNoLargerThanTheLargest) {
    using M = LevelMetrics;
    for (const LevelDef& level : shippedLevels()) {
        SCOPED_TRACE(level.id);
        // Limits the area, not the sides: 576 square units, so 18 by 32 would pass as well.
        EXPECT_LE(level.groundSize.x * level.groundSize.y, 24.0f * 24.0f);
        for (const auto& hunter : level.hunters) {
            EXPECT_LT(hunter.speed, M::GHOST_SPEED * 0.5f);
            // The walk goes from the start through the waypoints and then back to the first
            // waypoint, not to the start. With waypoints A and B the legs are start to A, A to B
            // and B to A.
            std::vector<Vec2> round{hunter.start};
            round.insert(round.end(), hunter.waypoints.begin(), hunter.waypoints.end());
            round.push_back(hunter.waypoints.front());
            for (size_t i = 1; i < round.size(); ++i) {
                Vec2 a = round[i - 1], b = round[i];
                float length = std::hypot(b.x - a.x, b.y - a.y);
                // A hunter with a single waypoint gets a closing leg from that point to itself; it
                // has no direction, and dividing by its length would fail.
                if (length < 1e-4f) continue;
                Vec2 forward{(b.x - a.x) / length, (b.y - a.y) / length};
                // Both ends are included, which makes 21 positions per leg. On a leg 10 long they
                // lie 0.5 apart, so what happens between two of them is not tested.
                for (int s = 0; s <= 20; ++s) {
                    float f = static_cast<float>(s) / 20.0f;
                    Vec2 p{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
                    // The radar is taken to look along the leg. The ghost's radius plus 0.3 leaves
                    // some room beyond its body.
                    EXPECT_FALSE(
                        radarTouches(p, forward, hunter.radar, level.ghostStart, M::GHOST_RADIUS + 0.3f))
                        << "the ghost starts within reach of a radar";
                    for (const auto& box : level.obstacles)
                        EXPECT_FALSE(insideBox(p, box, M::HUNTER_RADIUS)) << "a hunter walks through a wall";
                }
            }
        }
        for (Vec2 coin : level.coins) {
            // With the ghost standing right on the coin, its body must still be clear of the
            // tripod, hence the sum of both radii.
            for (Vec2 tripod : level.tripods)
                EXPECT_GT(std::hypot(coin.x - tripod.x, coin.y - tripod.y),
                          M::TRIPOD_RADIUS + M::GHOST_RADIUS)
                    << "a coin cannot be taken without touching a tripod";
            for (const auto& box : level.obstacles)
                EXPECT_FALSE(insideBox(coin, box, M::COIN_RADIUS)) << "a coin lies in a wall";
        }
    }
}

TEST_F(LevelFolderTest, CharactersStartFreeAndGrowDearer) {
    const auto& characters = shippedCharacters();
    ASSERT_GE(characters.size(), 6u);
    EXPECT_TRUE(characters.front().isFree);
    // Each price must be strictly above the one before. That leaves the first character as the
    // only free one.
    for (size_t i = 1; i < characters.size(); ++i) {
        EXPECT_FALSE(characters[i].isFree);
        EXPECT_GT(characters[i].price, characters[i - 1].price);
        // Look and colour are joined so that neighbours may share one of them but not both.
        EXPECT_NE(characters[i].look + characters[i].color, characters[i - 1].look + characters[i - 1].color);
    }
    EXPECT_EQ(parseCharacters("{}").size(), 1u) << "a broken list falls back to one free character";
    EXPECT_TRUE(parseCharacters("{}").front().isFree);
    const std::string fallbackLook = parseCharacters("{}").front().look;
    // Takes the look up to its first dot. Without a dot, find returns npos and substr keeps the
    // whole string.
    EXPECT_EQ(fallbackLook.substr(0, fallbackLook.find('.')), "ghost") << "the fallback must be drawable";
    EXPECT_EQ(
        parseCharacters(R"({"characters": [{"name": "A", "price": -5}, {"name": "B", "price": 5}]})").size(),
        1u);
}

} // namespace
} // namespace ghost::game
