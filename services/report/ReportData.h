#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ghost::report {

/// The figures of one report, as the store computed them; ratios are left to the reader
/// (the page), so every store gives the same counts.
struct ReportData {
    struct Totals {
        int64_t events = 0;
        int64_t installs = 0;
        int64_t sessions = 0;
        std::optional<int64_t> firstMs; ///< the earliest event, UTC ms
        std::optional<int64_t> lastMs;
    };
    /// One UTC day (days since 1970-01-01); days without players are listed with zeros.
    struct Day {
        int64_t day = 0;
        int64_t active = 0;      ///< installs with any event that day
        int64_t newInstalls = 0; ///< installs whose first event is that day
        int64_t sessions = 0;    ///< sessions that began that day
        int64_t levelMs = 0;     ///< level time ended that day (won and lost levels' durations)
        int64_t spanMs = 0;      ///< first to last event of the sessions that began that day
    };
    /// The installs first seen on one day and how many came back on day 1, 3 and 7 after.
    struct Cohort {
        int64_t day = 0;
        int64_t installs = 0;
        /// No value when that day is past the report's last day: not yet known.
        std::array<std::optional<int64_t>, 3> returned;
    };
    static constexpr std::array<int, 3> RETURN_DAYS = {1, 3, 7};
    struct Level {
        std::string level;
        int64_t starts = 0;
        int64_t wins = 0;
        int64_t losses = 0;
        int64_t players = 0;            ///< installs with any event of this level
        int64_t stopped = 0;            ///< installs whose highest level is this one
        std::optional<double> medianMs; ///< of won and lost attempts; none when none ended
    };
    /// One ad unit of one network and ad type, from the controllers' events.
    struct AdUnit {
        std::string network;
        std::string adType;
        std::string unit;
        int64_t requests = 0;
        int64_t fills = 0;
        int64_t shows = 0;
        int64_t clicks = 0;
        int64_t closes = 0;
        int64_t failures = 0;
    };
    /// The façade's show calls of one placement: ready (an ad was shown) or not (a load instead).
    struct Placement {
        std::string placement;
        int64_t readyAsks = 0;
        int64_t loadAsks = 0;
    };
    struct Revenue {
        std::string network;
        std::string placement;
        std::string currency;
        int64_t impressions = 0;
        int64_t micros = 0; ///< the sum of the values, millionths of the currency
    };
    struct ShopItem {
        std::string item;
        int64_t purchases = 0;
        int64_t amount = 0;
        int64_t coins = 0;
    };

    std::string source;
    Totals totals;
    std::vector<Day> days;
    std::vector<Cohort> cohorts;
    std::vector<Level> levels;
    std::vector<AdUnit> adUnits;
    std::vector<Placement> placements;
    int64_t interstitialShows = 0; ///< shows of every network's interstitial units
    int64_t levelEndArrivals = 0;  ///< level ends that asked for the level-end ad ("iner_arrive")
    int64_t levelEndShows = 0;     ///< of those, the ones that showed it ("iner_trigger")
    std::vector<Revenue> revenue;
    std::vector<ShopItem> shop;
};

} // namespace ghost::report
