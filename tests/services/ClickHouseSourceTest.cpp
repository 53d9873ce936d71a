#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "services/report/ClickHouseSource.h"
#include "services/report/ReportQueries.h"
#include "services/report/SqliteSource.h"
#include "testing/TempDir.h"
#include "tests/services/ReportClickHouseServer.h"
#include "tests/services/ReportFixture.h"

namespace ghost::report {
namespace {

/// Every figure of a report as text, so two stores' answers compare in one line and a
/// difference shows where it is.
std::string figures(const ReportData& d) {
    std::ostringstream o;
    const auto opt = [](const auto& v) { return v ? std::to_string(*v) : std::string("none"); };
    o << "totals " << d.totals.events << " " << d.totals.installs << " " << d.totals.sessions << " "
      << opt(d.totals.firstMs) << " " << opt(d.totals.lastMs) << "\n";
    for (const auto& x : d.days)
        o << "day " << x.day << " " << x.active << " " << x.newInstalls << " " << x.sessions << " "
          << x.levelMs << " " << x.spanMs << "\n";
    for (const auto& x : d.cohorts)
        o << "cohort " << x.day << " " << x.installs << " " << opt(x.returned[0]) << " " << opt(x.returned[1])
          << " " << opt(x.returned[2]) << "\n";
    for (const auto& x : d.levels)
        o << "level " << x.level << " " << x.starts << " " << x.wins << " " << x.losses << " " << x.players
          << " " << x.stopped << " " << opt(x.medianMs) << "\n";
    for (const auto& x : d.adUnits)
        o << "unit " << x.network << " " << x.adType << " " << x.unit << " " << x.requests << " " << x.fills
          << " " << x.shows << " " << x.clicks << " " << x.closes << " " << x.failures << "\n";
    for (const auto& x : d.placements)
        o << "placement " << x.placement << " " << x.readyAsks << " " << x.loadAsks << "\n";
    o << "level ends " << d.interstitialShows << " " << d.levelEndArrivals << " " << d.levelEndShows << "\n";
    for (const auto& x : d.revenue)
        o << "revenue " << x.network << " " << x.placement << " " << x.currency << " " << x.impressions << " "
          << x.micros << "\n";
    for (const auto& x : d.shop)
        o << "shop " << x.item << " " << x.purchases << " " << x.amount << " " << x.coins << "\n";
    return o.str();
}

class ClickHouseSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_server = std::make_unique<reporttest::ClickHouseTestServer>(m_dir.path() / "clickhouse");
        if (m_server->port == 0) FAIL() << "no ClickHouse server for the test: " << m_server->why;
    }

    ReportData fromSqlite(const TimeWindow& window) {
        if (!std::filesystem::exists(m_dir.path() / "store.db")) {
            EXPECT_TRUE(
                reporttest::writeCollectorStore(m_dir.path() / "store.db", reporttest::handMadeEvents()));
        }
        std::string error;
        auto source = SqliteSource::open(m_dir.path() / "store.db", "local", error);
        ReportData data;
        EXPECT_TRUE(source && ReportQueries::load(*source, window, data, error)) << error;
        return data;
    }

    testing::TempDir m_dir;
    std::unique_ptr<reporttest::ClickHouseTestServer> m_server;
};

TEST_F(ClickHouseSourceTest, TheSameStoreGivesTheSameFiguresInClickHouseAsInSqliteEvenWithDuplicates) {
    // The collector delivers at least once: the second load repeats every event id.
    ASSERT_EQ(m_server->load("ghost", reporttest::handMadeEvents()).find("ERROR"), std::string::npos);
    ASSERT_EQ(m_server->load("ghost", reporttest::handMadeEvents()).find("ERROR"), std::string::npos);
    const TimeWindow windows[] = {{},
                                  {(reporttest::fixtureDay0() + 1) * reporttest::MS_PER_DAY, std::nullopt}};
    for (const auto& window : windows) {
        std::string error;
        auto source = ClickHouseSource::open(m_server->url(), error);
        ASSERT_NE(source, nullptr) << error;
        ReportData data;
        ASSERT_TRUE(ReportQueries::load(*source, window, data, error)) << error;
        EXPECT_EQ(figures(data), figures(fromSqlite(window)));
        EXPECT_EQ(data.totals.events, window.fromMs ? 8 : 32);
    }
}

TEST_F(ClickHouseSourceTest, AnEmptyTableAndAMissingOneAreToldApart) {
    ASSERT_EQ(m_server->load("empty", {}).find("ERROR"), std::string::npos);
    std::string error;
    auto source = ClickHouseSource::open(m_server->url("empty"), error);
    ASSERT_NE(source, nullptr) << error;
    ReportData data;
    ASSERT_TRUE(ReportQueries::load(*source, {}, data, error)) << error;
    EXPECT_EQ(data.totals.events, 0);
    EXPECT_FALSE(data.totals.firstMs.has_value());
    EXPECT_TRUE(data.days.empty());

    EXPECT_EQ(ClickHouseSource::open(m_server->url("nothing_here"), error), nullptr);
    EXPECT_NE(error.find("nothing_here"), std::string::npos) << error;
}

TEST(ClickHouseAddressTest, OnlyAPlainDatabaseNameIsTakenAndNoPasswordIsShown) {
    std::string error;
    EXPECT_EQ(ClickHouseSource::open("http://127.0.0.1:1/?database=x;DROP", error), nullptr);
    EXPECT_NE(error.find("database name"), std::string::npos);
    EXPECT_EQ(ClickHouseSource::open("file:///etc/passwd", error), nullptr);
    EXPECT_EQ(ClickHouseSource::withoutCredentials("http://reader:secret@host:8123/?database=ghost"),
              "http://host:8123/?database=ghost");
    EXPECT_EQ(ClickHouseSource::withoutCredentials("http://host/?user=r&password=secret&database=g"),
              "http://host/?user=r&password=...&database=g");
    for (const char* url : {"http://reader:secret@127.0.0.1:1/", "http://127.0.0.1:1/?password=secret"}) {
        EXPECT_EQ(ClickHouseSource::open(url, error), nullptr);
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

} // namespace
} // namespace ghost::report
