/*
 * Opens player event files in an older and a newer table layout, and files that are no event
 * store, through SqliteSource. The tables are made with plain SQL instead of the shared fixture,
 * so each test controls exactly which columns exist and which are NULL. The readable files then go
 * through the report queries, because the choice of clock and session shows only in the resulting
 * days, sessions and cohorts.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>

#include "services/report/ReportQueries.h"
#include "services/report/SqliteSource.h"
#include "testing/TempDir.h"
#include "tests/services/ReportFixture.h"

namespace ghost::report {
namespace {

// Runs SQL on the file, which sqlite3_open creates if it's absent. ASSERT here leaves only this
// function, not the test that called it. The error text is allocated by SQLite, so it's printed
// first and then released with sqlite3_free, which accepts null.
void exec(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The single quotes are part of the text, so it can be pasted into an INSERT as a finished SQL
// literal.
constexpr const char* LEVEL_WIN =
    "'reporter,unity|game_level,0|game_status,1|game_duration,5000|game_user_level,0'";

TEST(SqliteSourceTest, AnOldPlayerFileIsOneSessionDatedByItsLocalTime) {
    testing::TempDir dir;
    // This layout has neither a clock nor a launch column, so the time text alone dates the rows
    // and all of them form one session. Four rows go in: one second separates the first two but
    // puts them on different days, the third has no readable time and is dropped, and the fourth
    // has a NULL name and still counts, making 3 events.
    exec(dir.path() / "events.db",
         std::string(
             "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, vendor TEXT, "
             "name TEXT, params TEXT);"
             "INSERT INTO events (time, vendor, name, params) VALUES "
             "('2026-01-05 23:59:59', 'umeng', 'um_plus_game_level', ") +
             LEVEL_WIN +
             "), ('2026-01-06 00:00:00', 'umeng', 'level0_success', 'reporter,unity'),"
             "('not a time', 'umeng', 'lost', NULL), ('2026-01-06 00:00:01', NULL, NULL, NULL);");
    dir.write("install_id", "0123456789abcdef0123456789abcdef\n");
    std::string error;
    auto source = SqliteSource::open(dir.path() / "events.db", SqliteSource::installIdOf(dir.path()), error);
    ASSERT_NE(source, nullptr) << error;
    ReportData d;
    ASSERT_TRUE(ReportQueries::load(*source, {}, d, error)) << error;
    EXPECT_EQ(d.totals.events, 3) << "the row without a readable time is left out";
    EXPECT_EQ(d.totals.installs, 1);
    EXPECT_EQ(d.totals.sessions, 1);
    ASSERT_EQ(d.days.size(), 2u) << "a second before midnight is the day before";
    EXPECT_EQ(d.days[0].day, reporttest::fixtureDay0());
    EXPECT_EQ(d.days[0].levelMs, 5000);
    EXPECT_NE(d.source.find("0123456789abcdef0123456789abcdef"), std::string::npos);
}

TEST(SqliteSourceTest, ANewerPlayerFileUsesItsClockAndLaunchColumns) {
    testing::TempDir dir;
    const std::string d0 = std::to_string(reporttest::at(0, 10));
    const std::string d1 = std::to_string(reporttest::at(1, 10));
    // The 1999 texts are decoys: rows with utc_ms must be dated by it. Had the text been used, a
    // and b would share one day and the return on day 1 checked below would be lost. The third row
    // has NULL in utc_ms and run, so it falls back to its time text and to launch 1, leaving 2
    // sessions instead of 3.
    exec(dir.path() / "events.db", "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT "
                                   "NULL, vendor TEXT, name TEXT,"
                                   " params TEXT, utc_ms INTEGER, run INTEGER, version TEXT, sent INTEGER);"
                                   "INSERT INTO events (time, name, params, utc_ms, run) VALUES "
                                   "('1999-01-01 00:00:00', 'a', 'reporter,unity', " +
                                       d0 +
                                       ", 1),"
                                       "('1999-01-01 00:00:00', 'b', 'reporter,unity', " +
                                       d1 +
                                       ", 2),"
                                       "('2026-01-05 00:20:00', 'c', 'reporter,unity', NULL, NULL);");
    // An id file that doesn't hold a hex id is ignored as a whole and replaced with "local", so
    // its text never becomes the install id.
    dir.write("install_id", "not hex'); DROP TABLE events; --");
    EXPECT_EQ(SqliteSource::installIdOf(dir.path()), "local");
    std::string error;
    auto source = SqliteSource::open(dir.path() / "events.db", SqliteSource::installIdOf(dir.path()), error);
    ASSERT_NE(source, nullptr) << error;
    ReportData d;
    ASSERT_TRUE(ReportQueries::load(*source, {}, d, error)) << error;
    EXPECT_EQ(d.totals.events, 3);
    EXPECT_EQ(d.totals.sessions, 2) << "the row without a launch joins launch 1";
    ASSERT_EQ(d.cohorts.size(), 1u);
    EXPECT_EQ(d.cohorts[0].returned[0].value_or(-1), 1);
}

TEST(SqliteSourceTest, AFileThatIsNoEventStoreIsOneLineNotACrash) {
    testing::TempDir dir;
    dir.write("junk.db", std::string(4096, 'x'));
    exec(dir.path() / "other.db", "CREATE TABLE prefs (k TEXT, v TEXT);");
    struct Case {
        const char* file;
        const char* says;
    };
    // Three separate reasons for a null source: content that isn't SQLite, a sound database
    // without an events table, and no file at all. Each needs its own wording, and only a fragment
    // is compared, so the rest of the message may change.
    const Case cases[] = {{"junk.db", "cannot be read"},
                          {"other.db", "no table of analytics events"},
                          {"absent.db", "no event store"}};
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(SqliteSource::open(dir.path() / c.file, "local", error), nullptr) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
    }
}

} // namespace
} // namespace ghost::report
