#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "services/report/ReportText.h"

namespace ghost::reporttest {

/// One event of a hand-made store.
struct FixtureEvent {
    std::string install;
    int64_t run = 1;
    int64_t utcMs = 0;
    std::string name;
    std::string params = "reporter,unity";
};

inline constexpr int64_t MS_PER_DAY = 86'400'000;

/// The first day of the hand-made store: 2026-01-05 (UTC).
inline int64_t fixtureDay0() {
    return *report::parseDay("2026-01-05");
}

/// UTC ms of a minute of a day after the fixture's first.
inline int64_t at(int day, int minute) {
    return (fixtureDay0() + day) * MS_PER_DAY + int64_t{minute} * 60'000;
}

inline FixtureEvent level(const std::string& install, int64_t run, int64_t utcMs, const std::string& lvl,
                          const std::string& status, int64_t durationMs) {
    return {install, run, utcMs, "um_plus_game_level",
            "reporter,unity|game_level," + lvl + "|game_status," + status + "|game_duration," +
                std::to_string(durationMs) + "|game_user_level,0"};
}

inline FixtureEvent ad(const std::string& install, int64_t run, int64_t utcMs, const std::string& name,
                       const std::string& unit, const std::string& what) {
    return {install, run, utcMs, name, "reporter,unity|ad-id," + unit + "|event-name," + what};
}

/// Three installs over four days (none on the third), written out of time order:
///  A: day 0 run 1 wins level 0 (60 s), loses then wins level 1 (30 s, 90 s), sees one
///     interstitial; day 1 run 2 loses level 2 (20 s); day 3 run 3 starts level 2 again.
///  B: day 0 run 1 wins level 0 (40 s), loses level 1 (50 s), asks twice for a rewarded video.
///  C: day 1 run 1 loses level 0 (10 s), buys one character for 100 coins, two paid impressions.
inline std::vector<FixtureEvent> handMadeEvents() {
    const std::string adm = "Admob-Interstitial";
    const std::string top = "TopOn-RewardVideo";
    std::vector<FixtureEvent> events = {
        // The last event of A's first session comes first, so no figure leans on row order.
        {"A", 1, at(0, 615), "iner_arrive"},
        level("A", 1, at(0, 600), "0", "0", 0),
        {"A", 1, at(0, 600), "level0_enter"},
        level("A", 1, at(0, 601), "0", "1", 60'000),
        {"A", 1, at(0, 601), "iner_arrive"},
        {"A", 1, at(0, 601), "ADSHOW_levelend_it_show"},
        ad("A", 1, at(0, 602), adm, "ca-int-1", "request"),
        ad("A", 1, at(0, 602), adm, "ca-int-1", "onAdReady"),
        ad("A", 1, at(0, 602), adm, "ca-int-1", "onAdShow"),
        ad("A", 1, at(0, 603), adm, "ca-int-1", "onAdClosed"),
        {"A", 1, at(0, 603), "iner_trigger"},
        level("A", 1, at(0, 604), "1", "0", 0),
        level("A", 1, at(0, 605), "1", "-1", 30'000),
        level("A", 1, at(0, 606), "1", "0", 0),
        level("A", 1, at(0, 608), "1", "1", 90'000),
        level("A", 2, at(1, 100), "2", "0", 0),
        level("A", 2, at(1, 101), "2", "-1", 20'000),
        level("A", 3, at(3, 50), "2", "0", 0),
        level("B", 1, at(0, 700), "0", "0", 0),
        level("B", 1, at(0, 701), "0", "1", 40'000),
        level("B", 1, at(0, 702), "1", "0", 0),
        level("B", 1, at(0, 703), "1", "-1", 50'000),
        ad("B", 1, at(0, 704), top, "b-rv-1", "request"),
        ad("B", 1, at(0, 704), top, "b-rv-1", "onAdFailed"),
        {"B", 1, at(0, 704), "ADSHOW_gethint_rv_load"},
        ad("B", 1, at(0, 705), top, "b-rv-1", "request"),
        ad("B", 1, at(0, 705), top, "b-rv-1", "onAdReady"),
        level("C", 1, at(1, 900), "0", "0", 0),
        level("C", 1, at(1, 901), "0", "-1", 10'000),
        {"C", 1, at(1, 902), "um_plus_game_buy",
         "reporter,unity|game_item,Ghost2|game_amount,1|game_coin,100|game_level,0|game_user_level,0"},
        {"C", 1, at(1, 903), "ad_revenue",
         "reporter,unity|value_micros,1500|currency,USD|precision,exact|network,Admob|unit,ca-int-1|"
         "placement,"
         "levelend_it|ad_type,Interstitial"},
        {"C", 1, at(1, 904), "ad_revenue",
         "reporter,unity|value_micros,1500|currency,USD|precision,exact|network,Admob|unit,ca-int-1|"
         "placement,"
         "levelend_it|ad_type,Interstitial"},
    };
    return events;
}

/// Writes events into a new store of the collector's layout; false when SQLite refused.
inline bool writeCollectorStore(const std::filesystem::path& file, const std::vector<FixtureEvent>& events) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    bool ok = sqlite3_exec(
                  db,
                  "CREATE TABLE IF NOT EXISTS events (event_id TEXT PRIMARY KEY, install_id TEXT NOT NULL,"
                  " seq INTEGER NOT NULL, run INTEGER NOT NULL, utc_ms INTEGER NOT NULL, local_time TEXT NOT "
                  "NULL, app TEXT NOT NULL, version TEXT NOT NULL, vendor TEXT NOT NULL, name TEXT NOT NULL,"
                  " params TEXT NOT NULL, received_ms INTEGER NOT NULL);"
                  "CREATE INDEX IF NOT EXISTS events_name_time ON events(name, utc_ms);"
                  "CREATE INDEX IF NOT EXISTS events_install_time ON events(install_id, utc_ms);"
                  "BEGIN;",
                  nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(
                   db,
                   "INSERT INTO events VALUES (?, ?, ?, ?, ?, '2026-01-05 10:00:00', 'ghost', '1.0.0',"
                   " 'umeng', ?, ?, ?)",
                   -1, &insert, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < events.size(); ++i) {
        const auto& e = events[i];
        const std::string id = e.install + "-" + std::to_string(i);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, e.install.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, static_cast<sqlite3_int64>(i));
        sqlite3_bind_int64(insert, 4, e.run);
        sqlite3_bind_int64(insert, 5, e.utcMs);
        sqlite3_bind_text(insert, 6, e.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 7, e.params.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 8, e.utcMs);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace ghost::reporttest
