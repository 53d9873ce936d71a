/*
 * Runs the game program as a child process with its "ads" command and checks what it prints and
 * the status it exits with. The output is tested in two forms: a table, searched for fixed pieces
 * of text, and JSON lines, parsed one by one and told apart by their "kind". Tests that need
 * another configuration copy the assets into the test's directory, edit the copy and pass it with
 * --assets. Others steer the run with action flags such as --fail and --show.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    // rfind with start position 0 can match only at the very beginning, so this means "starts with
    // PLACEMENT".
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
        // With exceptions turned off, a malformed line gives a discarded value, which is not an
        // object. The ASSERT below then fails and prints the line instead of the test ending in a
        // parse exception.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        const std::string kind = j.value("kind", "");
        // The kind is tested first because operator[] on a const json must not be given a key that
        // is absent; other kinds of line need not have a name.
        if (kind == "vendor" && j["name"] == "TopOn") {
            const std::string appid = j["appid"];
            // Everything after the first '|' must be asterisks: "id|****" leaves "****", in which
            // no other character is found. Without a '|', find() gives npos, adding 1 wraps to 0,
            // and the whole string would have to be asterisks.
            EXPECT_EQ(appid.substr(appid.find('|') + 1).find_first_not_of('*'), std::string::npos) << appid;
        }
        if (kind == "placement" && j["name"] == "levelend_it") {
            // An ASSERT, since the lines below index into the array and an index past its end is
            // undefined for a const json.
            ASSERT_EQ(j["controllers"].size(), 3u);
            EXPECT_EQ(j["controllers"][0]["network"], "Admob");
            EXPECT_EQ(j["controllers"][0]["state"], "loaded");
            EXPECT_GT(j["controllers"][0]["lastFillSeconds"].get<double>(), 0.0);
        }
        // The comparison counts as 0 or 1, so this adds one for each placement line.
        placements += kind == "placement";
        pacing = pacing || (kind == "pacing" && j["lowestLevel"] == 2);
    }
    EXPECT_EQ(placements, 4);
    EXPECT_TRUE(pacing);
}

TEST_F(AdsCommand, APlacementNoCallerAsksForIsPointedOut) {
    namespace fs = std::filesystem;
    // The configuration is edited in a copy, which leaves the assets of the source tree as they
    // are for the other tests.
    const fs::path assets = m_dir / "assets";
    fs::copy(fs::path(GHOST_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    auto config = nlohmann::ordered_json::parse(readWhole(assets / "adcfg.json"));
    // The new entry is a copy of the first placement with another name, so it is valid in every
    // other respect and the name alone sets it apart.
    auto extra = config["placeList"][0];
    extra["name"] = "bonus_it";
    config["placeList"].push_back(extra);
    fs::remove(assets / "adcfg.json");
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // child process reads the file.
    std::ofstream(assets / "adcfg.json") << config.dump();

    RunResult r = run({"--data-dir", dataDir(), "--assets", assets.string(), "ads", "--seconds", "1"});
    EXPECT_NE(r.out.find("placement bonus_it: configured, but the game never asks for it"), std::string::npos)
        << r.out;
    // The two placements the game does ask for must not be named, otherwise a message printed for
    // every placement would pass too.
    EXPECT_EQ(r.out.find("placement levelend_it: configured"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("placement doublecoins_rv: configured"), std::string::npos) << r.out;
}

// The debugger from the command line: AdMob's level-end unit is made to fail, so the show of
// the placement moves down the waterfall to TopOn, which then reports what the ad earned.
TEST_F(AdsCommand, AFailedUnitHandsTheShowToTheNextControllerWhoseRevenueIsCarried) {
    RunResult r =
        run({"--data-dir", dataDir(), "ads", "--seconds", "4", "--json", "--fail",
             "admob:nofill:ca-app-pub-7315018455214863/2206481915", "--show", "levelend_it", "--after", "5"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    std::istringstream lines(r.out);
    std::vector<std::string> actions;
    // The checks below sit behind a filter, so without this flag the test would pass if no
    // levelend_it line were printed.
    bool checked = false;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        if (j["kind"] == "action") actions.push_back(j["line"]);
        if (j["kind"] != "placement" || j["name"] != "levelend_it") continue;
        checked = true;
        const auto& admob = j["controllers"][0];
        const auto& topon = j["controllers"][1];
        EXPECT_EQ(admob["failures"], 1);
        EXPECT_EQ(admob["lastError"], "No fill.");
        EXPECT_EQ(admob["revenueMicros"], 0);
        EXPECT_EQ(topon["shows"], 1);
        EXPECT_EQ(topon["paidEvents"], 1);
        EXPECT_GT(topon["revenueMicros"].get<int64_t>(), 0);
        EXPECT_EQ(topon["currency"], "USD");
        // The placement's revenue is the sum over its controllers; with AdMob at 0 it must equal
        // TopOn's share. lastIndex 1 names the same controller by its position in the list.
        EXPECT_EQ(j["revenueMicros"], topon["revenueMicros"]);
        EXPECT_EQ(j["lastIndex"], 1);
    }
    EXPECT_TRUE(checked);
    // Compared as a whole, so the order counts as well: the failure is set up before the show, and
    // no other action may be reported.
    EXPECT_EQ(actions, (std::vector<std::string>{
                           "fail the next load of admob unit ca-app-pub-7315018455214863/2206481915: nofill",
                           "show levelend_it: shown by #1 TopOn b62b1f12c7a9e4"}));
}

TEST_F(AdsCommand, EachActionFlagPrintsOneLineAndARefusalFailsTheCommand) {
    struct Row {
        std::vector<std::string> flags;
        // The exit status expected: 0 when the action is carried out, 1 when it is refused. A
        // refusal still prints its line, with the reason.
        int status;
        const char* line;
    };
    // "#1" or "#2" after a placement picks a controller by its index from 0. The banner row gives
    // no index, and its answer names #0.
    const std::vector<Row> rows{
        {{"--reset-pacing", "levelend_it"},
         0,
         "action: reset pacing levelend_it: interval counter, cooling time and cap counts"},
        {{"--expire", "levelend_it#1"},
         0,
         "action: expire levelend_it #1 TopOn b62b1f12c7a9e4: its next check reloads"},
        {{"--load", "gethint_rv#1"}, 0, "action: load gethint_rv #1 Unity Rewarded_Desktop"},
        {{"--show", "levelend_it#2"}, 0, "action: show levelend_it #2 Unity Interstitial_Desktop"},
        {{"--expire", "banner_position"},
         1,
         "action: expire banner_position #0 TopOn b62b1f1a4e0d37 refused: banners never expire"},
        {{"--fail", "topon"},
         1,
         "action: fail refused: \"topon\" is not NETWORK:nofill|timeout|network[:UNIT]"},
        {{"--load", "nowhere"}, 1, "action: load refused: no placement nowhere"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags[0] + " " + row.flags[1]);
        std::vector<std::string> args{"--data-dir", dataDir(), "ads", "--seconds", "3", "--after", "1"};
        args.insert(args.end(), row.flags.begin(), row.flags.end());
        RunResult r = run(args);
        EXPECT_EQ(r.status, row.status) << r.err;
        // The added newline makes the match reach the end of the printed line, so extra text after
        // the expected words fails the row.
        EXPECT_NE(r.out.find(std::string(row.line) + "\n"), std::string::npos) << r.out;
    }
}

TEST_F(AdsCommand, WithConsentRequiredAndNoAnswerNothingIsRequestedAndTheViewsSayWhy) {
    namespace fs = std::filesystem;
    const fs::path assets = m_dir / "assets";
    fs::copy(fs::path(GHOST_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
    auto global = nlohmann::ordered_json::parse(readWhole(assets / "gbcfg.json"));
    // This one setting is changed and no answer is given in the run, so both consents are expected
    // to be "unknown".
    global["consent_required"] = true;
    fs::remove(assets / "gbcfg.json");
    std::ofstream(assets / "gbcfg.json") << global.dump();

    RunResult table = run({"--data-dir", dataDir(), "--assets", assets.string(), "ads", "--seconds", "2"});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("consent: required, personalised ads unknown, analytics unknown"),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("ad requests wait for the player's answer"), std::string::npos) << table.out;

    RunResult json =
        run({"--data-dir", dataDir(), "--assets", assets.string(), "ads", "--seconds", "2", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    std::istringstream lines(json.out);
    bool consent = false;
    for (std::string line; std::getline(lines, line);) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        if (j.value("kind", "") == "placement") {
            for (const auto& c : j["controllers"]) {
                // The loads counter must stay 0 for each controller of each placement, which shows
                // that the requests were held back and not merely left unfilled.
                EXPECT_EQ(c["loads"], 0) << "no request before the answer: " << line;
            }
        }
        if (j.value("kind", "") != "consent") continue;
        consent = true;
        EXPECT_EQ(j["required"], true);
        EXPECT_EQ(j["personalisedAds"], "unknown");
        // The held requests are counted as waiting, so they are kept for the player's answer and
        // not dropped.
        EXPECT_GT(j["waitingRequests"].get<int>(), 0);
    }
    EXPECT_TRUE(consent) << json.out;
}

} // namespace
