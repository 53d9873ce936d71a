/*
 * Turns report figures into text: ratios, percentages, durations and dates, and from these one
 * paragraph about the whole period. A missing figure travels as an empty optional from ratio into
 * the formatters, which print "-" for it, so callers can format without checking first. dayText
 * and parseDay convert between day numbers and dates in opposite directions, and parseDay relies
 * on dayText to reject dates that do not exist.
 */
#include "services/report/ReportText.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace ghost::report {

std::optional<double> ratio(int64_t a, int64_t b) {
    if (b <= 0) return std::nullopt;
    return static_cast<double>(a) / static_cast<double>(b);
}

std::string decimal(std::optional<double> value, int decimals) {
    if (!value) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

// The share is a fraction, so 0.425 gives "42.5%".
std::string percent(std::optional<double> share) {
    return share ? decimal(*share * 100.0, 1) + "%" : "-";
}

std::string duration(std::optional<double> ms) {
    if (!ms) return "-";
    char text[64];
    const double seconds = *ms / 1000.0;
    if (seconds < 60.0) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else {
        // Rounding to whole seconds comes before the choice between minutes and hours, so 3599.6 s
        // becomes 3600 and prints as "1 h 00 min", not as "60 min 00 s".
        const auto whole = static_cast<int64_t>(std::llround(seconds));
        if (whole < 3600)
            std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(whole / 60),
                          static_cast<long long>(whole % 60));
        else
            std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(whole / 3600),
                          static_cast<long long>(whole / 60 % 60));
    }
    return text;
}

std::string dayText(int64_t day) {
    // Days to the proleptic Gregorian calendar, by eras of 400 years.
    const int64_t z = day + 719468;
    // Integer division truncates toward zero, so a negative z is first moved down by 146096 to
    // round toward the earlier era. That keeps doe within 0 to 146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Years start on 1 March here, which puts the leap day last. Day 0 arrives with era 4, yoe 369
    // and doy 306, and gives mp 10, d 1, m 1 and so 1970-01-01.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[80];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d));
    return text;
}

std::optional<int64_t> parseDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Checking each digit first matters because stoll throws on text without a number and accepts
    // signs and leading spaces.
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    const int64_t y0 = std::stoll(text.substr(0, 4));
    const int64_t m = std::stoll(text.substr(5, 2));
    const int64_t d = std::stoll(text.substr(8, 2));
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const int64_t y = m <= 2 ? y0 - 1 : y0;
    const int64_t era = y / 400;
    const int64_t yoe = y - era * 400;
    // Months count from March as in dayText, so February is 11. 2023-02-31 gives doy 367 where
    // that year ends at 364, and so lands on 2023-03-03.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t day = era * 146097 + doe - 719468;
    // The 31st of a short month comes back as another date, and is refused.
    if (dayText(day) != text) return std::nullopt;
    return day;
}

std::string summary(const ReportData& data) {
    const auto& t = data.totals;
    // Returning here protects the dates below: firstMs and lastMs are dereferenced unchecked, so
    // they must be set whenever events is not 0.
    if (t.events == 0) return "No events in this period (" + data.source + ").";
    std::string text = std::to_string(t.installs) + (t.installs == 1 ? " install" : " installs") +
                       " played " + std::to_string(t.sessions) +
                       (t.sessions == 1 ? " session" : " sessions") + " from " +
                       dayText(*t.firstMs / 86'400'000) + " to " + dayText(*t.lastMs / 86'400'000) +
                       " (UTC), " + std::to_string(t.events) + " events, read from " + data.source + ".";
    int64_t cohort = 0;
    int64_t back = 0;
    // A cohort without a next-day figure is left out of both sums, so it does not lower the share.
    for (const auto& c : data.cohorts)
        if (c.returned[0]) {
            cohort += c.installs;
            back += *c.returned[0];
        }
    if (cohort > 0) text += " " + percent(ratio(back, cohort)) + " came back the day after their first day.";
    const ReportData::Level* stop = nullptr;
    const ReportData::Level* hardest = nullptr;
    for (const auto& l : data.levels) {
        // The strict comparison keeps the earlier level in data.levels on a tie.
        if (l.stopped > 0 && (!stop || l.stopped > stop->stopped)) stop = &l;
        const auto rate = ratio(l.wins, l.wins + l.losses);
        // Levels with fewer than three decided plays are passed over, since one loss would make
        // them 0%. It also means the ratio of hardest always has a value to dereference.
        if (rate && l.wins + l.losses >= 3 &&
            (!hardest || *rate < *ratio(hardest->wins, hardest->wins + hardest->losses)))
            hardest = &l;
    }
    if (stop)
        text += " Players most often stop at level " + stop->level + " (" + std::to_string(stop->stopped) +
                " of " + std::to_string(t.installs) + ").";
    if (hardest)
        text += " The lowest win rate is level " + hardest->level + "'s, " +
                percent(ratio(hardest->wins, hardest->wins + hardest->losses)) + ".";
    int64_t requests = 0;
    int64_t fills = 0;
    int64_t shows = 0;
    for (const auto& u : data.adUnits) {
        requests += u.requests;
        fills += u.fills;
        shows += u.shows;
    }
    if (requests > 0)
        text += " Ads: " + std::to_string(requests) + " requests, " + percent(ratio(fills, requests)) +
                " filled, " + std::to_string(shows) + " shown.";
    if (data.revenue.empty()) {
        text += " No revenue was reported.";
    } else {
        // Amounts are summed per currency and never across them, and the map prints currencies in
        // sorted order. A sum of 1234567 micros prints as 1.2346; from 100 whole units on, two
        // decimals are used.
        std::map<std::string, int64_t> byCurrency;
        for (const auto& r : data.revenue)
            byCurrency[r.currency] += r.micros;
        text += " Revenue:";
        for (const auto& [currency, micros] : byCurrency)
            // Small sums keep their cents' fractions, which single impressions are paid in.
            text += " " + decimal(static_cast<double>(micros) / 1e6, micros >= 100'000'000 ? 2 : 4) + " " +
                    currency;
        text += ".";
    }
    return text;
}

} // namespace ghost::report
