/*
 * Checks the report's figures from stored events to finished numbers. Most tests build a list of
 * fixture events, and the test class writes them to an SQLite store in its own temporary folder,
 * opens that store as a source and runs the queries into one ReportData, which the test then
 * compares with figures known in advance. The last test leaves the store out and runs the
 * generated SQL expressions on literal strings in an in-memory database. The days, cohorts and
 * levels asserted here depend on each other, so a changed fixture event usually moves several
 * expected figures at once.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "services/report/ReportQueries.h"
#include "services/report/ReportText.h"
#include "services/report/SqliteSource.h"
#include "testing/TempDir.h"
#include "tests/services/ReportFixture.h"

namespace ghost::report {
namespace {

using reporttest::at;
using reporttest::fixtureDay0;

class ReportQueriesTest : public ::testing::Test {
protected:
    // Writes the events, opens the file and runs the queries, with a default window unless the
    // test gives one. The checks are EXPECT because ASSERT can't be used in a function that
    // returns a value. A failed open therefore records a failure and hands back an empty
    // ReportData, which is why callers assert sizes before they index. The file name is fixed, so
    // a second call in one test would write to the same store.
    ReportData load(const std::vector<reporttest::FixtureEvent>& events, TimeWindow window = {}) {
        const auto file = m_dir.path() / "store.db";
        EXPECT_TRUE(reporttest::writeCollectorStore(file, events));
        std::string error;
        auto source = SqliteSource::open(file, "local", error);
        EXPECT_NE(source, nullptr) << error;
        ReportData data;
        if (source) {
            EXPECT_TRUE(ReportQueries::load(*source, window, data, error)) << error;
        }
        return data;
    }

    testing::TempDir m_dir;
};

// Finds a day by its distance from the fixture's first day, or gives null when the report has no
// row for it. The pointer points into data.days, so the ReportData must be a named object that
// outlives it, not a temporary.
const ReportData::Day* dayOf(const ReportData& data, int offset) {
    for (const auto& d : data.days)
        if (d.day == fixtureDay0() + offset) return &d;
    return nullptr;
}

// Looks a level up by its text, since levels are kept as strings and an event without a level has
// the empty one. Null means no row; the pointer lives only as long as data does.
const ReportData::Level* levelOf(const ReportData& data, const std::string& name) {
    for (const auto& l : data.levels)
        if (l.level == name) return &l;
    return nullptr;
}

TEST_F(ReportQueriesTest, EveryFigureOfTheHandMadeStoreIsTheOneWorkedOutByHand) {
    const ReportData d = load(reporttest::handMadeEvents());
    // Sizes are asserted first because the code below indexes these vectors directly. There are
    // four days although day 2 has no events: a quiet day between played ones still gets a row of
    // zeros.
    ASSERT_EQ(d.days.size(), 4u);
    ASSERT_EQ(d.cohorts.size(), 2u);
    ASSERT_EQ(d.levels.size(), 3u);
    ASSERT_EQ(d.adUnits.size(), 2u);
    ASSERT_EQ(d.placements.size(), 2u);
    ASSERT_EQ(d.revenue.size(), 1u);
    ASSERT_EQ(d.shop.size(), 1u);
    const auto* d0 = dayOf(d, 0);
    const auto* d1 = dayOf(d, 1);
    const auto* d2 = dayOf(d, 2);
    const auto* d3 = dayOf(d, 3);
    ASSERT_TRUE(d0 && d1 && d2 && d3);
    const auto* l0 = levelOf(d, "0");
    const auto* l1 = levelOf(d, "1");
    const auto* l2 = levelOf(d, "2");
    ASSERT_TRUE(l0 && l1 && l2);
    const auto& c0 = d.cohorts[0];
    const auto& c1 = d.cohorts[1];
    // The two ad units are told apart by network, so these figures don't depend on the order in
    // which the query returns them. The placements further down are read by index, so their order
    // does matter.
    const auto& admob = d.adUnits[0].network == "Admob" ? d.adUnits[0] : d.adUnits[1];
    const auto& topon = d.adUnits[0].network == "Admob" ? d.adUnits[1] : d.adUnits[0];

    struct Row {
        const char* figure;
        int64_t got;
        int64_t want;
    };
    // Missing values become -1, which no expected figure uses, so an absent number can't pass for
    // a real 0. The returned array holds day 1, day 3 and day 7 in that order. The store ends on
    // day 3, so for the day 1 cohort the day after is day 2, known and 0, while its day 3 mark
    // falls on day 4 and must have no value. Sums are left written out to show their parts: day 0
    // level time is 60 + 30 + 90 + 40 + 50 = 270 seconds.
    const Row rows[] = {
        {"events", d.totals.events, 32},
        {"installs", d.totals.installs, 3},
        {"sessions", d.totals.sessions, 5},
        {"first event", d.totals.firstMs.value_or(-1), at(0, 600)},
        {"last event", d.totals.lastMs.value_or(-1), at(3, 50)},
        {"day 0 active", d0->active, 2},
        {"day 0 new", d0->newInstalls, 2},
        {"day 0 sessions", d0->sessions, 2},
        {"day 0 level time", d0->levelMs, 60'000 + 30'000 + 90'000 + 40'000 + 50'000},
        {"day 0 first to last", d0->spanMs, 15 * 60'000 + 5 * 60'000},
        {"day 1 active", d1->active, 2},
        {"day 1 new", d1->newInstalls, 1},
        {"day 1 sessions", d1->sessions, 2},
        {"day 1 level time", d1->levelMs, 20'000 + 10'000},
        {"day 2 active (nobody played)", d2->active, 0},
        {"day 2 sessions", d2->sessions, 0},
        {"day 3 active", d3->active, 1},
        {"day 3 level time (a start only)", d3->levelMs, 0},
        {"cohort day 0", c0.day, fixtureDay0()},
        {"cohort day 0 installs", c0.installs, 2},
        {"cohort day 0 back day 1", c0.returned[0].value_or(-1), 1},
        {"cohort day 0 back day 3", c0.returned[1].value_or(-1), 1},
        {"cohort day 0 day 7 not yet known", c0.returned[2].has_value(), 0},
        {"cohort day 1 installs", c1.installs, 1},
        {"cohort day 1 back day 1", c1.returned[0].value_or(-1), 0},
        {"cohort day 1 day 3 not yet known", c1.returned[1].has_value(), 0},
        {"level 0 starts", l0->starts, 3},
        {"level 0 wins", l0->wins, 2},
        {"level 0 losses", l0->losses, 1},
        {"level 0 players", l0->players, 3},
        {"level 0 median ms", static_cast<int64_t>(l0->medianMs.value_or(-1)), 40'000},
        {"level 0 stopped", l0->stopped, 1},
        {"level 1 starts", l1->starts, 3},
        {"level 1 wins", l1->wins, 1},
        {"level 1 losses", l1->losses, 2},
        {"level 1 players", l1->players, 2},
        {"level 1 median ms", static_cast<int64_t>(l1->medianMs.value_or(-1)), 50'000},
        {"level 1 stopped", l1->stopped, 1},
        {"level 2 starts", l2->starts, 2},
        {"level 2 wins (none)", l2->wins, 0},
        {"level 2 losses", l2->losses, 1},
        {"level 2 median ms", static_cast<int64_t>(l2->medianMs.value_or(-1)), 20'000},
        {"level 2 stopped", l2->stopped, 1},
        {"admob requests", admob.requests, 1},
        {"admob fills", admob.fills, 1},
        {"admob shows", admob.shows, 1},
        {"admob closes", admob.closes, 1},
        {"topon requests", topon.requests, 2},
        {"topon fills", topon.fills, 1},
        {"topon failures", topon.failures, 1},
        {"topon shows", topon.shows, 0},
        {"interstitial shows", d.interstitialShows, 1},
        {"level-end arrivals", d.levelEndArrivals, 2},
        {"level-end shows", d.levelEndShows, 1},
        {"revenue impressions", d.revenue[0].impressions, 2},
        {"revenue micros", d.revenue[0].micros, 3000},
        {"shop purchases", d.shop[0].purchases, 1},
        {"shop coins", d.shop[0].coins, 100},
    };
    // EXPECT lets the loop go on after a mismatch, so one run names every wrong figure.
    for (const auto& row : rows)
        EXPECT_EQ(row.got, row.want) << row.figure;
    EXPECT_EQ(admob.adType, "Interstitial");
    EXPECT_EQ(admob.unit, "ca-int-1");
    EXPECT_EQ(d.placements[0].placement, "gethint_rv");
    EXPECT_EQ(d.placements[0].loadAsks, 1);
    EXPECT_EQ(d.placements[1].placement, "levelend_it");
    EXPECT_EQ(d.placements[1].readyAsks, 1);
    EXPECT_EQ(d.revenue[0].currency, "USD");
    EXPECT_EQ(d.shop[0].item, "Ghost2");
}

// The text must agree with the table of the test above. One of the three installs came back the
// day after, giving 33.3%. Ads add both networks: 1 + 2 requests and 1 + 1 fills make 2 of 3, or
// 66.7%. Revenue turns 3000 micros into 0.0030. Each of the three levels has one stop, so the
// expected level 0 also fixes how a tie is settled.
TEST_F(ReportQueriesTest, TheSummaryNamesTheHandMadeStoresStopLevelReturnAndRevenue) {
    const std::string text = summary(load(reporttest::handMadeEvents()));
    for (const char* part : {"3 installs played 5 sessions from 2026-01-05 to 2026-01-08 (UTC), 32 events",
                             "33.3% came back the day after", "Players most often stop at level 0 (1 of 3)",
                             "The lowest win rate is level 1's, 33.3%",
                             "Ads: 3 requests, 66.7% filled, 1 shown", "Revenue: 0.0030 USD."})
        EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
}

// The window runs from the start of day 1 to the start of day 2. Installs are counted by their
// first event inside it, so player A, already seen on day 0, is new again here: day 1 has 2 new
// installs, against 1 when the whole store is read. Return after a day is unknown, not 0, because
// day 2 lies outside.
TEST_F(ReportQueriesTest, AWindowKeepsOnlyItsDaysAndCountsInstallsFirstSeenInIt) {
    TimeWindow window;
    window.fromMs = (fixtureDay0() + 1) * reporttest::MS_PER_DAY;
    window.untilMs = (fixtureDay0() + 2) * reporttest::MS_PER_DAY;
    const ReportData d = load(reporttest::handMadeEvents(), window);
    EXPECT_EQ(d.totals.installs, 2);
    ASSERT_EQ(d.days.size(), 1u);
    EXPECT_EQ(d.days[0].newInstalls, 2) << "A is first seen inside the window on day 1";
    ASSERT_EQ(d.cohorts.size(), 1u);
    EXPECT_FALSE(d.cohorts[0].returned[0].has_value()) << "day 2 is past the window";
}

// An empty store is a valid input: load still succeeds, the lists stay empty and the first event
// time is absent instead of 0, which would read as a date in 1970.
TEST_F(ReportQueriesTest, AnEmptyStoreGivesNoFiguresAndNoError) {
    const ReportData d = load({});
    EXPECT_EQ(d.totals.events, 0);
    EXPECT_FALSE(d.totals.firstMs.has_value());
    EXPECT_TRUE(d.days.empty());
    EXPECT_TRUE(d.cohorts.empty());
    EXPECT_TRUE(d.levels.empty());
}

// The smallest store that has figures. First to last is 0 with a single event, and the day 1
// return has no value because nothing is recorded beyond day 0.
TEST_F(ReportQueriesTest, OneEventIsOneInstallOneSessionOneDay) {
    const ReportData d = load({{"A", 4, at(0, 10), "level0_enter"}});
    EXPECT_EQ(d.totals.installs, 1);
    EXPECT_EQ(d.totals.sessions, 1);
    ASSERT_EQ(d.days.size(), 1u);
    EXPECT_EQ(d.days[0].spanMs, 0);
    ASSERT_EQ(d.cohorts.size(), 1u);
    EXPECT_FALSE(d.cohorts[0].returned[0].has_value());
}

TEST_F(ReportQueriesTest, TenThousandLevelsComeBackInNumberOrderWithTheirStop) {
    std::vector<reporttest::FixtureEvent> events;
    constexpr int LEVELS = 10'000;
    // Levels are written from the highest down while their times rise with the number, so neither
    // insertion order nor the last row written can give the right answer by chance. Level 9999 is
    // the latest in time, hence the only stop expected at the end.
    for (int i = LEVELS - 1; i >= 0; --i) {
        events.push_back(reporttest::level("A", 1, at(0, 0) + i * 10, std::to_string(i), "0", 0));
        events.push_back(reporttest::level("A", 1, at(0, 0) + i * 10 + 5, std::to_string(i), "1", i));
    }
    const ReportData d = load(events);
    ASSERT_EQ(d.levels.size(), static_cast<size_t>(LEVELS));
    EXPECT_EQ(d.levels.front().level, "0");
    // This line tells number order from text order: sorted as text, the list would begin 0, 1, 10,
    // 100, 1000 and index 10 would hold 1006. The first and last entries are the same in both
    // orders.
    EXPECT_EQ(d.levels[10].level, "10");
    EXPECT_EQ(d.levels.back().level, "9999");
    EXPECT_EQ(d.levels.back().stopped, 1);
    EXPECT_EQ(d.levels.back().medianMs.value_or(-1), 9999.0);
    EXPECT_EQ(d.levels[5].stopped, 0);
}

// A bad duration must not cost the player a win: the three level 3 events have 12a, a lone minus
// sign and no duration at all, yet count as 3 wins with a median of 0. The event without any pairs
// lands in the row of the empty level. In the banner event the value holds a comma and a stray
// piece follows it, and the show is still counted.
TEST_F(ReportQueriesTest, MalformedPairsCountAsZeroOrAreLeftOutNeverMisread) {
    const ReportData d = load({
        {"A", 1, at(0, 1), "um_plus_game_level",
         "reporter,unity|game_level,3|game_status,1|game_duration,12a"},
        {"A", 1, at(0, 2), "um_plus_game_level", "reporter,unity|game_level,3|game_status,1|game_duration,-"},
        {"A", 1, at(0, 3), "um_plus_game_level", "reporter,unity|game_level,3|game_status,1"},
        {"A", 1, at(0, 4), "um_plus_game_level", "garbage"},
        {"A", 1, at(0, 5), "Admob-Banner", "reporter,unity|ad-id,u|event-name,onAdShow|event-value,x,y|z"},
    });
    const auto* three = levelOf(d, "3");
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->wins, 3);
    EXPECT_EQ(three->medianMs.value_or(-1), 0.0);
    ASSERT_NE(levelOf(d, ""), nullptr) << "a level event without a level is its own row";
    ASSERT_EQ(d.adUnits.size(), 1u);
    EXPECT_EQ(d.adUnits[0].shows, 1);
    EXPECT_EQ(d.interstitialShows, 0) << "a banner is no interstitial";
}

// The pair reader as SQL, checked on strings with the traps of the SDK's format.
TEST(ReportSqlTest, ThePairReaderAndTheNumberReaderReadTheSdksFormat) {
    struct Case {
        const char* params;
        const char* key;
        const char* value;
        long long number;
    };
    // The traps: a longer key that starts with the wanted one must not match, a value runs to the
    // next bar and may hold commas, and the first of two equal keys wins. A missing key and an
    // empty value both read as empty text. A number counts only if the whole value is an integer,
    // so 1.5 and 12a give 0, not 1 and 12.
    const Case cases[] = {
        {"reporter,unity|game_level,3|game_status,-1", "game_level", "3", 3},
        {"reporter,unity|game_level,3|game_status,-1", "game_status", "-1", -1},
        {"reporter,unity|game_level_x,9|game_level,4", "game_level", "4", 4},
        {"reporter,unity|game_level,", "game_level", "", 0},
        {"reporter,unity", "game_level", "", 0},
        {"reporter,unity|event-value,a,b|ad-id,u1", "event-value", "a,b", 0},
        {"reporter,unity|game_duration,12a", "game_duration", "12a", 0},
        {"reporter,unity|game_duration,1.5", "game_duration", "1.5", 0},
        {"reporter,unity|game_duration,-", "game_duration", "-", 0},
        {"reporter,unity|game_duration,1|game_duration,2", "game_duration", "1", 1},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const Sql sql(Sql::Dialect::Sqlite);
    for (const auto& c : cases) {
        const std::string value = sql.param("p", c.key);
        // The parameters go in as a quoted literal under the column name p, so the expressions run
        // as they would on a real column without any table. The number reader wraps the pair
        // reader's expression, so both are checked in one row.
        const std::string query = "SELECT " + value + ", " + sql.wholeNumber(value) + " FROM (SELECT " +
                                  Sql::quote(c.params) + " AS p)";
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        // EXPECT_STREQ also fails on a null pointer, so an absent key must give empty text and not
        // SQL NULL. The text belongs to the statement and must be read before sqlite3_finalize.
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), c.value) << c.params;
        EXPECT_EQ(sqlite3_column_int64(stmt, 1), c.number) << c.params;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

} // namespace
} // namespace ghost::report
