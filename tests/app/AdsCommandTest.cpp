#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/app/GhostProcess.h"

namespace {

using namespace ghost::apptest;

using AdsCommand = GhostProcessTest;

TEST_F(AdsCommand, TableShowsEveryPlacementsControllersThenThePacing) {
    RunResult r = run({"--data-dir", dataDir(), "ads", "--seconds", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header.rfind("PLACEMENT", 0), 0u) << header;
    // The start-up request of the level-end interstitial has filled in the simulated seconds.
    EXPECT_NE(r.out.find("levelend_it      Interstitial  Rotate    0  Admob"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("loaded  1      0      0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pacing levelend_it: lowest level 2, level interval 2, cooling time 60 s"),
              std::string::npos)
        << r.out;
}

TEST_F(AdsCommand, JsonLinesCarryTheSameDataWithTheAppKeyMasked) {
    RunResult r = run({"--data-dir", dataDir(), "ads", "--seconds", "4", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    int placements = 0;
    bool pacing = false;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        const std::string kind = j.value("kind", "");
        if (kind == "vendor" && j["name"] == "TopOn") {
            const std::string appid = j["appid"];
            EXPECT_EQ(appid.substr(appid.find('|') + 1).find_first_not_of('*'), std::string::npos) << appid;
        }
        if (kind == "placement" && j["name"] == "levelend_it") {
            ASSERT_EQ(j["controllers"].size(), 3u);
            EXPECT_EQ(j["controllers"][0]["network"], "Admob");
            EXPECT_EQ(j["controllers"][0]["state"], "loaded");
            EXPECT_GT(j["controllers"][0]["lastFillSeconds"].get<double>(), 0.0);
        }
        placements += kind == "placement";
        pacing = pacing || (kind == "pacing" && j["lowestLevel"] == 2);
    }
    EXPECT_EQ(placements, 4);
    EXPECT_TRUE(pacing);
}

TEST_F(AdsCommand, APlacementNoCallerAsksForIsPointedOut) {
    namespace fs = std::filesystem;
    const fs::path assets = m_dir / "assets";
    fs::copy(fs::path(GHOST_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    auto config = nlohmann::ordered_json::parse(readWhole(assets / "adcfg.json"));
    auto extra = config["placeList"][0];
    extra["name"] = "bonus_it";
    config["placeList"].push_back(extra);
    fs::remove(assets / "adcfg.json");
    std::ofstream(assets / "adcfg.json") << config.dump();

    RunResult r = run({"--data-dir", dataDir(), "--assets", assets.string(), "ads", "--seconds", "1"});
    EXPECT_NE(r.out.find("placement bonus_it: configured, but the game never asks for it"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("placement levelend_it: configured"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("placement doublecoins_rv: configured"), std::string::npos) << r.out;
}

} // namespace
