/*
 * Checks how TARNLocalization turns an identifier into a text: which table and column it reads,
 * what it falls back to and what it logs on the way. The parameterised suite writes small tables
 * into a temporary directory, starts an engine on it, loads the tables and then compares one
 * lookup's result and log line. The remaining tests cover missing tables, the language being fixed
 * for a run, and the tables shipped with the program. Files and language must be in place before
 * the first use of TARNLocalization, because that is when both are read.
 */
#include <array>
#include <cctype>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sdk/TARNLocalization.h"
#include "tests/sdk/CoreTestSupport.h"

using Tarn::TARNLocalization;

namespace {

constexpr auto EN = ghost::SystemLanguage::English;
constexpr auto ZH = ghost::SystemLanguage::Chinese;

// X and Y stand for Chinese texts.
const std::string X = "\xE4\xBD\xA0\xE5\xA5\xBD"; // 你好
// Given as UTF-8 bytes, so the expected values do not depend on the character set the compiler
// assumes for the source.
const std::string Y = "\xE5\x86\x8D\xE8\xA7\x81"; // 再见

// One lookup with all its input. The what text also becomes the test's name, so it must stay
// unique once its punctuation and blanks are replaced by underscores.
struct LookupCase {
    const char* what;
    std::optional<std::string> sdkTable; ///< none: the resource is missing
    // An absent value leaves the file unwritten, while an empty string writes an empty file; the
    // table below uses both.
    std::optional<std::string> gameTable;
    ghost::SystemLanguage language;
    std::string id;
    std::string expected;
    std::string logLine; ///< the one line the lookup writes, "" for none
    // Compared only when logLine is set. The default suits the fallbacks to another column or to
    // the identifier; rows whose identifier is unknown ask for Error.
    ghost::Severity severity = ghost::Severity::Message;
};

std::string line(const std::string& message) {
    return "TARNMSG TARNLocalization adver " + message;
}

// A row is identifier|English|Chinese, with empty fields counted: in "gap|Left||Right" the Chinese
// field is empty, so the answer is "Left" and "Right" is not moved up. An empty player's column
// falls back to English, and an empty English one to the identifier: "hello||" gives "hello".
// Backslash-n in a table is two characters, turned into a line feed in the player's own column but
// kept in the English fallback. A hex escape takes in all hex digits after it, so text starting
// with a to f must not directly follow a byte-order mark.
const std::array<LookupCase, 24> CASES{{
    {"chinese column", "hello|Hello|" + X + "\n", std::nullopt, ZH, "hello", X, ""},
    {"english column", "hello|Hello|" + X + "\n", std::nullopt, EN, "hello", "Hello", ""},
    {"no chinese column", "hello|Hello\n", std::nullopt, ZH, "hello", "Hello",
     line("can not find this language hello")},
    {"empty chinese column", "hello|Hello|\n", std::nullopt, ZH, "hello", "Hello",
     line("this language is empty hello")},
    {"both columns empty", "hello||\n", std::nullopt, ZH, "hello", "hello",
     line("this language is empty hello")},
    {"one field", "solo\n", std::nullopt, EN, "solo", "solo", line("can not find this language solo")},
    {"line break in the player's column", "two|One\\nTwo|" + X + "\\n" + Y + "\n", std::nullopt, ZH, "two",
     X + "\n" + Y, ""},
    {"line break in english as the player's column", "two|One\\nTwo|" + X + "\n", std::nullopt, EN, "two",
     "One\nTwo", ""},
    {"english fallback keeps backslash-n", "two|One\\nTwo|\n", std::nullopt, ZH, "two", "One\\nTwo",
     line("this language is empty two")},
    {"columns trimmed", "pad|  Hello \t|  " + X + "  \n", std::nullopt, ZH, "pad", X, ""},
    {"game table wins", "hello|Hello|" + X + "\n", "hello|Hi|" + Y + "\n", ZH, "hello", Y, ""},
    {"later row wins", "hello|First|\nhello|Second|\n", std::nullopt, EN, "hello", "Second", ""},
    {"indented comment skipped", "  # note|Note|" + X + "\nhello|Hello|\n", std::nullopt, EN, "# note",
     "# note", line("can not find this id # note"), ghost::Severity::Error},
    {"tab before identifier", "\thello|Hello|" + X + "\n", std::nullopt, ZH, "hello", X, ""},
    {"crlf line ends", "hello|Hello|" + X + "\r\nbye|Bye|" + Y + "\r\n", std::nullopt, ZH, "bye", Y, ""},
    {"no final line feed", "hello|Hello|" + X, std::nullopt, ZH, "hello", X, ""},
    {"spaces around the identifier", "  spaced  |Spaced|\n", std::nullopt, EN, "spaced", "Spaced", ""},
    {"adjacent separators count", "gap|Left||Right\n", std::nullopt, ZH, "gap", "Left",
     line("this language is empty gap")},
    {"unknown id", "hello|Hello|\n", std::nullopt, EN, "zzz", "zzz", line("can not find this id zzz"),
     ghost::Severity::Error},
    {"identifiers are case-sensitive", "hello|Hello|\n", std::nullopt, EN, "Hello", "Hello",
     line("can not find this id Hello"), ghost::Severity::Error},
    {"sdk table missing", std::nullopt, "retry|Retry|" + X + "\n", ZH, "retry", X, ""},
    {"game table empty", "hello|Hello|" + X + "\n", "", ZH, "hello", X, ""},
    {"byte-order mark before the first row", "\xEF\xBB\xBFhello|Hello|" + X + "\n", std::nullopt, ZH, "hello",
     X, ""},
    {"byte-order mark in the game table", std::nullopt, "\xEF\xBB\xBFretry|Retry|\n", EN, "retry", "Retry",
     ""},
}};

class LocalizationLookup : public ::testing::TestWithParam<LookupCase> {};

} // namespace

// Only the single lookup is judged: loading happens first and its output is cleared away, so the
// entries left belong to getString() alone.
TEST_P(LocalizationLookup, RowsAndFallbacks) {
    const LookupCase& c = GetParam();
    // Declared before the engine, so the directory is removed only after the engine that reads
    // from it is gone.
    coretest::TempDir dir;
    // The two file names are what separates the tables: tarnstring.txt is the SDK's, string.txt
    // the game's, whose rows win when both have the identifier.
    if (c.sdkTable) dir.write("localizations/tarnstring.txt", *c.sdkTable);
    if (c.gameTable) dir.write("localizations/string.txt", *c.gameTable);
    ghost::testing::HeadlessOptions options;
    options.assetsDir = dir.path();
    options.language = c.language;
    coretest::CoreEngine core(options);

    TARNLocalization::CurrentLanguage(); // loads the tables; their error lines are not the lookup's
    core.log().clear();
    EXPECT_EQ(TARNLocalization::getString(c.id), c.expected);

    const auto entries = core.log().entries();
    if (c.logLine.empty()) {
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(entries.empty()) << entries.front().text;
    } else {
        // Asserted, because the two checks below index the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].text, c.logLine);
        EXPECT_EQ(entries[0].severity, c.severity);
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, LocalizationLookup, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<LookupCase>& param) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "crlf line ends" becomes "crlf_line_ends". The cast matters because
                             // std::isalnum is undefined for negative char values.
                             std::string name;
                             for (const char ch : std::string(param.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The temporary directory stays empty, so both tables are missing. A lookup still answers with the
// identifier itself.
TEST(TARNLocalizationLoading, MissingTablesAreReportedOnceEachAtFirstUse) {
    coretest::TempDir dir;
    ghost::testing::HeadlessOptions options;
    options.assetsDir = dir.path();
    coretest::CoreEngine core(options);

    EXPECT_EQ(TARNLocalization::getString("appname"), "appname");
    // The second lookup is there only to show that the failed load is not tried and reported
    // again; the counts below stay at one.
    TARNLocalization::getString("appname");
    EXPECT_EQ(core.log().count(
                  "Read Local Config file failed, confirm Resources/localizations/tarnstring.* is exist."),
              1u);
    EXPECT_EQ(
        core.log().count("Read Local Config file failed, confirm Resources/localizations/string.* is exist."),
        1u);
}

TEST(TARNLocalizationLoading, LanguageIsChosenOncePerRun) {
    // column is the index into a table row: 1 is English and 2 is Chinese.
    struct Row {
        ghost::SystemLanguage language;
        int column;
    };
    // All three Chinese settings share column 2, and an unknown language takes the English column.
    constexpr std::array rows{Row{ghost::SystemLanguage::English, 1}, Row{ghost::SystemLanguage::Unknown, 1},
                              Row{ghost::SystemLanguage::Chinese, 2},
                              Row{ghost::SystemLanguage::ChineseSimplified, 2},
                              Row{ghost::SystemLanguage::ChineseTraditional, 2}};
    for (const auto& row : rows) {
        ghost::testing::HeadlessOptions options;
        options.language = row.language;
        // A new engine for each row starts a new run, so the choice kept from the previous row
        // does not apply.
        coretest::CoreEngine core(options);
        EXPECT_EQ(TARNLocalization::CurrentLanguage(), row.column);
        // Switches to the language of the other column, so a choice made anew on each call would
        // show up as a different number.
        core.engine().app().setSystemLanguage(row.column == 2 ? ghost::SystemLanguage::English
                                                              : ghost::SystemLanguage::Chinese);
        EXPECT_EQ(TARNLocalization::CurrentLanguage(), row.column) << "kept for the run";
    }
}

// First parses the shipped files directly, without an engine, then looks up texts through a
// running engine in both languages.
TEST(TARNLocalizationPackaged, EveryShippedRowHasEnglishAndChinese) {
    for (const char* table : {"tarnstring.txt", "string.txt"}) {
        const auto text = ghost::readTextFile(ghost::testing::sourceAssetsDir() / "localizations" / table);
        ASSERT_TRUE(text.has_value()) << table;
        TARNLocalization::Table rows;
        // Fills rows from the text, keyed by identifier; the emptiness check that follows keeps
        // the loop from passing with nothing to examine.
        TARNLocalization::parseStringData(text, rows);
        EXPECT_FALSE(rows.empty()) << table;
        for (const auto& [id, row] : rows) {
            // Indices 1 and 2 are read next, so a shorter row has to end the test here.
            ASSERT_GE(row.size(), 3u) << id;
            EXPECT_FALSE(row[1].empty()) << id;
            EXPECT_FALSE(row[2].empty()) << id;
        }
    }
    for (const auto& [language, appname] :
         {std::pair{ghost::SystemLanguage::English, std::string("Ghost")},
          std::pair{ghost::SystemLanguage::Chinese, std::string("\xE5\xB0\x8F\xE5\xB9\xBD\xE7\x81\xB5")}}) {
        // assetsDir is left at its default here, unlike in the tests with a temporary directory.
        ghost::testing::HeadlessOptions options;
        options.language = language;
        coretest::CoreEngine core(options);
        EXPECT_EQ(TARNLocalization::getString("appname"), appname);
        for (const char* id : {"Privacy", "Feedback", "mission", "retry", "menu", "continue", "selectchar"})
            EXPECT_FALSE(TARNLocalization::getString(id).empty()) << id;
        // The check for non-empty texts alone would pass for an unknown identifier, since that is
        // returned as it is. The fallbacks write a line with this tag, so its absence shows that
        // the texts came from the right column.
        EXPECT_FALSE(core.log().contains("TARNLocalization")) << "no fallback in the shipped tables";
    }
}
