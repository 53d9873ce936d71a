/*
 * Checks the limits on JSON text and text files before their content is used. jsonRefusal judges a
 * text by size and nesting; parseJsonChecked gives the same verdict along with a value, and
 * parseJson also logs a refusal under the name of its source. The two helpers build texts of a
 * chosen depth, so that the tests can stand exactly on a limit and one past it.
 */
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/Application.h"
#include "engine/Json.h"
#include "testing/HeadlessEngine.h"

namespace {

// Depth 3 gives [[[]]].
std::string nestedArrays(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Depth 2 gives {"a":{"a":1}}.
std::string nestedObjects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "{\"a\":";
    text += "1";
    return text + std::string(depth, '}');
}

TEST(JsonDoor, RefusesTextNestedTooDeepOrTooLargeAndNothingElse) {
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::string> refusal;
    };
    const std::string deep = "nested deeper than 64 levels";
    // Unclosed brackets are refused for their depth although they are not valid JSON either.
    // Brackets inside a string don't count, and the row with the escaped quote would reach 1000
    // levels if \" were taken for the string's end. For the size rows the two quotes count as
    // well: MAX_JSON_BYTES - 2 letters make exactly the limit.
    const std::array<Row, 9> rows{{
        {"arrays at the limit", nestedArrays(ghost::MAX_JSON_DEPTH), std::nullopt},
        {"arrays one past it", nestedArrays(ghost::MAX_JSON_DEPTH + 1), deep},
        {"objects one past it", nestedObjects(ghost::MAX_JSON_DEPTH + 1), deep},
        {"arrays 100000 deep", nestedArrays(100000), deep},
        {"unclosed brackets", std::string(200000, '['), deep},
        {"brackets inside a string", "[\"" + std::string(1000, '[') + "\"]", std::nullopt},
        {"escaped quote keeps the string open", "[\"\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
        {"at the size limit", "\"" + std::string(ghost::MAX_JSON_BYTES - 2, 'x') + "\"", std::nullopt},
        {"one byte past it", "\"" + std::string(ghost::MAX_JSON_BYTES - 1, 'x') + "\"",
         "larger than 1048576 bytes"},
    }};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ghost::jsonRefusal(row.text), row.refusal);
        const auto result = ghost::parseJsonChecked(row.text);
        EXPECT_EQ(result.refused(), row.refusal.has_value());
        if (row.refusal) {
            // A refused text still yields a value object, marked as discarded; refused() is what
            // tells it from a text with bad syntax.
            EXPECT_TRUE(result.value.is_discarded());
        }
    }
}

TEST(JsonDoor, ARefusalIsOneErrorLineNamingTheSourceAndATextThatIsNotJsonIsLeftToTheCaller) {
    ghost::testing::HeadlessEngine h;
    // Two kinds of failure reach the caller: nullopt for a refused text, already logged, and a
    // discarded value for bad syntax, which logs nothing. Callers have to check for both.
    EXPECT_EQ(ghost::parseJson(nestedArrays(100000), "level07.json"), std::nullopt);
    EXPECT_EQ(h.log().lines(),
              std::vector<std::string>{"json: level07.json refused: nested deeper than 64 levels"});
    h.log().clear();

    const auto broken = ghost::parseJson("{ broken", "level07.json");
    ASSERT_TRUE(broken);
    EXPECT_TRUE(broken->is_discarded());
    const auto good = ghost::parseJson(R"({"b":1,"a":[2]})", "level07.json");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->dump(), R"({"b":1,"a":[2]})") << "document order is kept";
    EXPECT_TRUE(h.log().lines().empty());
}

TEST(JsonDoor, AValueAtTheDepthLimitCopiesComparesAndDumps) {
    const std::string text = nestedArrays(ghost::MAX_JSON_DEPTH);
    const auto value = ghost::parseJson(text, "test");
    ASSERT_TRUE(value);
    // Copying, comparing and dumping walk down through the nested levels, so the deepest value the
    // limit lets in has to survive them too.
    const nlohmann::ordered_json copy = *value;
    EXPECT_EQ(copy, *value);
    EXPECT_EQ(copy.dump(), text);
}

TEST(TextFileLimit, AFileOverTheLimitIsNotReadAndSaysSoOnce) {
    ghost::testing::HeadlessEngine h;
    const auto atLimit = h.dataDir() / "at-limit.json";
    const auto overLimit = h.dataDir() / "over-limit.json";
    // Spaces are no JSON document, but readTextFile looks at the size and not at the content.
    std::ofstream(atLimit, std::ios::binary) << std::string(ghost::MAX_TEXT_FILE_BYTES, ' ');
    std::ofstream(overLimit, std::ios::binary) << std::string(ghost::MAX_TEXT_FILE_BYTES + 1, ' ');

    const auto read = ghost::readTextFile(atLimit);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), ghost::MAX_TEXT_FILE_BYTES);
    EXPECT_EQ(ghost::readTextFile(overLimit), std::nullopt);
    // Comparing the whole log also shows that reading the file at the limit logged nothing.
    EXPECT_EQ(h.log().lines(), std::vector<std::string>{"platform: " + overLimit.string() +
                                                        " is larger than 1048576 bytes; not read"});
}

} // namespace
