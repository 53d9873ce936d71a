/*
 * Checks that JSON nested past the 64-level limit is turned down with a reason. A level hands the
 * reason back in its error string, while a scene or the character list, read from an assets
 * folder, logs it once and goes on with defaults.
 */
#include <array>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "game/CharacterData.h"
#include "game/LevelData.h"
#include "game/SceneData.h"
#include "testing/TempDir.h"

namespace ghost::game {
namespace {

// Valid, balanced JSON, so depth is the sole reason to refuse it: nested(2) gives [[]].
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(DataLimits, ALevelNestedTooDeepIsRefusedWithTheReason) {
    std::string error;
    EXPECT_FALSE(parseLevel(R"({"ground":{"size":)" + nested(100000) + "}}", "deep", error));
    EXPECT_EQ(error, "nested deeper than 64 levels");
}

class DataLimitsFiles : public testsupport::GameTest {};

TEST_F(DataLimitsFiles, ScenesAndCharactersNestedTooDeepFallBackWithOneLine) {
    // A folder of its own, removed even when an expectation fails.
    ghost::testing::TempDir folder;
    const auto& assets = folder.path();
    folder.write("scenes/deep.json", R"({"title":)" + nested(100000) + "}");
    folder.write("characters.json", R"({"characters":)" + nested(100000) + "}");
    ghost::testing::HeadlessOptions options;
    options.assetsDir = assets;
    start(options);

    const SceneData scene = SceneData::load("deep");
    const SceneData copy = scene;
    // The refused scene has no usable title, so even its copy answers with the caller's fallback,
    // 7.
    EXPECT_EQ(copy.getInt("title", 7), 7);
    EXPECT_EQ(headless().log().count("json: scene deep refused: nested deeper than 64 levels"), 1u);

    const auto& characters = shippedCharacters();
    EXPECT_EQ(characters.size(), 1u) << "the one free fallback character";
    EXPECT_EQ(headless().log().count("json: characters.json refused: nested deeper than 64 levels"), 1u);
}

} // namespace
} // namespace ghost::game
