#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/CharacterData.h"
#include "game/LevelData.h"

namespace ghost::game {
namespace {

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
}

TEST(LevelDataTest, BrokenLevelsAreRefusedWithAReason) {
    const std::array<const char*, 8> broken{
        "not json",
        "[1, 2]",
        R"({"ghost": {"start": [0, 0]}})",
        R"({"ground": {"size": [10, -1]}, "ghost": {"start": [0, 0]}})",
        R"({"ground": {"size": [10, 10]}})",
        R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "hunters": [{"start": [0, 1]}]})",
        R"({"ground": {"size": [10, 10]}, "ghost": {"start": [0, 0]}, "coins": [[0, "x"]]})",
        R"({"ground": {"size": [10, 10]}, "ghost": {"start": [40, 0]}})",
    };
    for (const char* text : broken) {
        std::string error;
        EXPECT_FALSE(parseLevel(text, "bad", error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

class LevelFolderTest : public testsupport::GameTest {};

TEST_F(LevelFolderTest, BrokenFileIsSkippedWithOneErrorLineAndTheRestStaysInOrder) {
    auto folder = headless().dataDir() / "levels";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "level02.json") << GOOD_LEVEL;
    std::ofstream(folder / "level01.json") << "{ broken";
    std::ofstream(folder / "level03.json") << GOOD_LEVEL;
    auto levels = loadLevels(folder);
    ASSERT_EQ(levels.size(), 2u);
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
    for (size_t i = 1; i < levels.size(); ++i) {
        EXPECT_GE(levels[i].groundSize.x * levels[i].groundSize.y,
                  levels[i - 1].groundSize.x * levels[i - 1].groundSize.y)
            << levels[i].id;
        EXPECT_GE(levels[i].hunters.size() + 1, levels[i - 1].hunters.size()) << levels[i].id;
    }
}

TEST_F(LevelFolderTest, CharactersStartFreeAndGrowDearer) {
    const auto& characters = shippedCharacters();
    ASSERT_GE(characters.size(), 6u);
    EXPECT_TRUE(characters.front().isFree);
    for (size_t i = 1; i < characters.size(); ++i) {
        EXPECT_FALSE(characters[i].isFree);
        EXPECT_GT(characters[i].price, characters[i - 1].price);
        EXPECT_NE(characters[i].look + characters[i].color, characters[i - 1].look + characters[i - 1].color);
    }
    EXPECT_EQ(parseCharacters("{}").size(), 1u) << "a broken list falls back to one free character";
    EXPECT_TRUE(parseCharacters("{}").front().isFree);
    const std::string fallbackLook = parseCharacters("{}").front().look;
    EXPECT_EQ(fallbackLook.substr(0, fallbackLook.find('.')), "ghost") << "the fallback must be drawable";
    EXPECT_EQ(
        parseCharacters(R"({"characters": [{"name": "A", "price": -5}, {"name": "B", "price": 5}]})").size(),
        1u);
}

} // namespace
} // namespace ghost::game
