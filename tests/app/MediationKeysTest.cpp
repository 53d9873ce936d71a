#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/GhostProcess.h"

namespace ghost::apptest {
namespace {

namespace fs = std::filesystem;

/// The shipped configuration with and without the mediation layer's opt-in keys.
class MediationKeys : public GhostProcessTest {
protected:
    /// A copy of the shipped assets with every new key on: revenue events, a retry and caps
    /// (high enough never to refuse a show) on every placement.
    fs::path assetsWithTheKeys() {
        const fs::path assets = m_dir / "assets";
        fs::copy(fs::path(GHOST_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
        auto global = nlohmann::ordered_json::parse(readWhole(assets / "gbcfg.json"));
        global["report_ad_revenue"] = true;
        auto ads = nlohmann::ordered_json::parse(readWhole(assets / "adcfg.json"));
        for (auto& place : ads["placeList"]) {
            place["retry"] = true;
            place["caps"] = {{"session", 1000}, {"day", 1000}};
        }
        fs::remove(assets / "gbcfg.json");
        fs::remove(assets / "adcfg.json");
        std::ofstream(assets / "gbcfg.json") << global.dump(2);
        std::ofstream(assets / "adcfg.json") << ads.dump(2);
        return assets;
    }

    /// A seeded bot run's event rows as "time name params", without the store's row ids.
    std::vector<std::string> eventRows(const std::string& data, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--headless", "--autoplay", "--levels",   "4",
                                      "--seed",     "3",          "--data-dir", data};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult play = run(args);
        EXPECT_EQ(play.status, 0) << play.err;
        const RunResult events = run({"events", "--json", "--last", "100000", "--data-dir", data});
        EXPECT_EQ(events.status, 0) << events.err;
        std::vector<std::string> rows;
        std::istringstream lines(events.out);
        for (std::string line; std::getline(lines, line);) {
            const auto j = nlohmann::json::parse(line, nullptr, false);
            if (!j.is_object()) continue;
            rows.push_back(j["time"].dump() + " " + j["vendor"].dump() + " " + j["name"].dump() + " " +
                           j["params"].dump());
        }
        return rows;
    }
};

TEST_F(MediationKeys, TheShippedConfigurationsEventRowsAreUnchangedAndTheKeysOnlyAddRevenueRows) {
    const auto plain = eventRows((m_dir / "plain").string(), {});
    const fs::path assets = assetsWithTheKeys();
    const auto keyed = eventRows((m_dir / "keyed").string(), {"--assets", assets.string()});
    ASSERT_FALSE(plain.empty());

    std::vector<std::string> withoutRevenue;
    std::map<std::string, int> revenueByPlacement;
    for (const auto& row : keyed) {
        if (row.find(" \"ad_revenue\" ") == std::string::npos) {
            withoutRevenue.push_back(row);
            continue;
        }
        // Each paid impression: the value, currency, precision, network, unit, placement, type.
        EXPECT_NE(row.find("reporter,unity|value_micros,"), std::string::npos) << row;
        EXPECT_NE(row.find("|currency,USD|precision,estimated|network,"), std::string::npos) << row;
        const auto at = row.find("|placement,");
        ASSERT_NE(at, std::string::npos) << row;
        ++revenueByPlacement[row.substr(at + 11, row.find('|', at + 11) - at - 11)];
    }
    // The rows a run without the keys writes are exactly those of the run with them, less the
    // revenue rows: nothing else is added, dropped, reordered or moved in time.
    EXPECT_EQ(withoutRevenue, plain);
    // The bot's level ends show the level-end interstitial (the headless run shows no banner).
    EXPECT_GT(revenueByPlacement["levelend_it"], 0);
    for (const auto& row : plain)
        EXPECT_EQ(row.find("ad_revenue"), std::string::npos) << row;

    // The report draws the revenue from those rows.
    const RunResult report =
        run({"report", "--data-dir", (m_dir / "keyed").string(), "--out", (m_dir / "r.html").string()});
    ASSERT_EQ(report.status, 0) << report.err;
    const std::string page = readWhole(m_dir / "r.html");
    EXPECT_NE(page.find("Revenue: 0.0"), std::string::npos);
    EXPECT_NE(page.find("chart-revenue"), std::string::npos);
    EXPECT_EQ(page.find("No revenue was reported."), std::string::npos);
    const RunResult plainReport =
        run({"report", "--data-dir", (m_dir / "plain").string(), "--out", (m_dir / "p.html").string()});
    ASSERT_EQ(plainReport.status, 0) << plainReport.err;
    EXPECT_NE(readWhole(m_dir / "p.html").find("No revenue was reported."), std::string::npos);
}

} // namespace
} // namespace ghost::apptest
