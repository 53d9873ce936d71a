/*
 * Computes the report's figures by letting the store group its events and then merging the grouped
 * answers. The query builders return SQL text over one shared relation, the events of the window,
 * and all() lists them in a fixed order. load() runs them in that order, keeps each answer in its
 * Answers field and fills the caller's data only after the last one succeeded. The read functions
 * join answers by day, level or ad unit and take cells by column position, so a SELECT list and
 * its reader must change together. readCohorts() needs the totals that load() fills in first.
 */
#include "services/report/ReportQueries.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <map>
#include <utility>

namespace ghost::report {

namespace {

constexpr const char* LEVEL_EVENT = "um_plus_game_level";
constexpr const char* BUY_EVENT = "um_plus_game_buy";
constexpr const char* REVENUE_EVENT = "ad_revenue";
// The placements query passes the literal 7 for this prefix, so that number has to stay equal to
// its length.
constexpr const char* SHOW_PREFIX = "ADSHOW_";
constexpr int64_t MS_PER_DAY = 86'400'000;
/// Beyond this many days between the first and the last event (a stray clock), only the days
/// that have events are listed.
constexpr int64_t MAX_LISTED_DAYS = 3660;

// Whole numbers are parsed as integers first, since a double is not exact beyond 2^53. "1.5e3"
// stops the integer parse at the point and falls through to give 1500; empty text gives 0.
int64_t toInt(const std::string& text) {
    int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc() && ptr == text.data() + text.size()) return value;
    // Sums and averages may come back as floating text ("15.0"); anything else counts 0.
    char* end = nullptr;
    const double real = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(real) ? static_cast<int64_t>(std::llround(real)) : 0;
}

// Stricter than toInt(): the whole text must be a finite number, so an empty cell or "nan" gives
// no value instead of a 0 that would pass for a real median.
std::optional<double> toReal(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A column missing from a short row reads as empty text, which toInt() counts as 0. The static
// string outlives the call, so the returned reference stays valid.
const std::string& cell(const std::vector<std::string>& row, size_t index) {
    static const std::string empty;
    return index < row.size() ? row[index] : empty;
}

bool endsWith(const std::string& text, const std::string& tail) {
    // The length is tested first because the subtraction is unsigned and would wrap for a text
    // shorter than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

/// Numbered levels in number order, then any others in text order.
bool levelBefore(const ReportData::Level& a, const ReportData::Level& b) {
    int64_t na = 0;
    int64_t nb = 0;
    const auto pa = std::from_chars(a.level.data(), a.level.data() + a.level.size(), na);
    const auto pb = std::from_chars(b.level.data(), b.level.data() + b.level.size(), nb);
    const bool numberA = pa.ec == std::errc() && pa.ptr == a.level.data() + a.level.size();
    const bool numberB = pb.ec == std::errc() && pb.ptr == b.level.data() + b.level.size();
    if (numberA != numberB) return numberA;
    // Equal numbers spelled differently, such as "07" and "7", fall through to text order, so two
    // distinct names never compare as equal.
    if (numberA && na != nb) return na < nb;
    return a.level < b.level;
}

} // namespace

ReportQueries::ReportQueries(Sql sql, std::string events) : m_sql(sql), m_events(std::move(events)) {}

// Common base of the level queries: lifts three parameters out of params as the columns lvl, st
// and dt. The queries built on it count st '0' as a start, '1' as a win and '-1' as a loss.
std::string ReportQueries::levelRows() const {
    return "(SELECT install_id, d, " + m_sql.param("params", "game_level") + " AS lvl, " +
           m_sql.param("params", "game_status") + " AS st, " + m_sql.param("params", "game_duration") +
           " AS dt FROM " + m_events + " WHERE name = " + Sql::quote(LEVEL_EVENT) + ")";
}

std::string ReportQueries::totals() const {
    return "SELECT COUNT(*), COUNT(DISTINCT install_id), MIN(utc_ms), MAX(utc_ms) FROM " + m_events;
}

std::string ReportQueries::days() const {
    return "SELECT d, COUNT(DISTINCT install_id) FROM " + m_events + " GROUP BY d";
}

// A session is the pair of install_id and run. One that passes midnight counts wholly on its first
// day, and one with a single event adds a span of 0.
std::string ReportQueries::sessions() const {
    return "SELECT d0, COUNT(*), SUM(span) FROM (SELECT install_id, run, MIN(d) AS d0, MAX(utc_ms) - "
           "MIN(utc_ms) "
           "AS span FROM " +
           m_events + " GROUP BY install_id, run) GROUP BY d0";
}

// Only wins and losses add time, each on the day of its own event.
std::string ReportQueries::levelTime() const {
    return "SELECT d, SUM(" + m_sql.wholeNumber("dt") + ") FROM " + levelRows() +
           " WHERE st = '1' OR st = '-1' GROUP BY d";
}

// First means first inside the window: the relation holds nothing earlier, so an install active
// before the window counts as new on its first day within it.
std::string ReportQueries::newInstalls() const {
    return "SELECT d0, COUNT(*) FROM (SELECT install_id, MIN(d) AS d0 FROM " + m_events +
           " GROUP BY install_id) GROUP BY d0";
}

// DISTINCT leaves one row per install and day, so many events on a return day still count once. An
// install first seen on day 100 and active on 101 and 103 adds 1 to (100, 1) and 1 to (100, 3).
// The list 1, 3, 7 has to match ReportData::RETURN_DAYS.
std::string ReportQueries::returns() const {
    return "SELECT d0, d - d0 AS k, COUNT(*) FROM (SELECT install_id, MIN(d) AS d0 FROM " + m_events +
           " GROUP BY install_id)" +
           m_sql.joinUsing("(SELECT DISTINCT install_id, d FROM " + m_events + ")", "install_id") +
           " WHERE d - d0 IN (1, 3, 7) GROUP BY d0, k";
}

// The conditional sums count a level's starts, wins and losses in one grouping, while a player is
// counted once however many attempts there were.
std::string ReportQueries::levels() const {
    return "SELECT lvl, SUM(CASE WHEN st = '0' THEN 1 ELSE 0 END), SUM(CASE WHEN st = '1' THEN 1 ELSE 0 "
           "END), "
           "SUM(CASE WHEN st = '-1' THEN 1 ELSE 0 END), COUNT(DISTINCT install_id), "
           "SUM(CASE WHEN st = '1' OR st = '-1' THEN " +
           m_sql.wholeNumber("dt") + " ELSE 0 END) FROM " + levelRows() + " GROUP BY lvl";
}

// The relation is limited to ended attempts before medianBy() sees it, so starts have no influence
// on the median.
std::string ReportQueries::levelMedians() const {
    return m_sql.medianBy("(SELECT lvl, " + m_sql.wholeNumber("dt") + " AS ms FROM " + levelRows() +
                              " WHERE st = '1' OR st = '-1')",
                          "lvl", "ms");
}

// Levels are compared as numbers, because as text '9' would rank above '10'. Each install is
// counted at one level only, its highest.
std::string ReportQueries::stops() const {
    return "SELECT hi, COUNT(*) FROM (SELECT install_id, MAX(" + m_sql.wholeNumber("lvl") + ") AS hi FROM " +
           levelRows() + " GROUP BY install_id) GROUP BY hi";
}

// Ad events are recognised by shape: a dash in the name and an event-name entry in params. The
// answer has one row per name, unit and event, which readAds() folds into one entry per unit.
std::string ReportQueries::ads() const {
    return "SELECT name, u, e, COUNT(*) FROM (SELECT name, " + m_sql.param("params", "ad-id") + " AS u, " +
           m_sql.param("params", "event-name") + " AS e FROM " + m_events +
           " WHERE name LIKE '%-%' AND params LIKE '%|event-name,%') GROUP BY name, u, e";
}

// The prefix is compared for equality because an underscore in a LIKE pattern would match any
// character.
std::string ReportQueries::placements() const {
    return "SELECT name, COUNT(*) FROM " + m_events + " WHERE " + m_sql.prefix("name", 7) + " = " +
           Sql::quote(SHOW_PREFIX) + " OR name = 'iner_arrive' OR name = 'iner_trigger' GROUP BY name";
}

// The currency is part of the grouping, so amounts of different currencies are never added
// together.
std::string ReportQueries::revenue() const {
    return "SELECT nw, pl, cur, COUNT(*), SUM(" + m_sql.wholeNumber("v") + ") FROM (SELECT " +
           m_sql.param("params", "network") + " AS nw, " + m_sql.param("params", "placement") + " AS pl, " +
           m_sql.param("params", "currency") + " AS cur, " + m_sql.param("params", "value_micros") +
           " AS v FROM " + m_events + " WHERE name = " + Sql::quote(REVENUE_EVENT) + ") GROUP BY nw, pl, cur";
}

std::string ReportQueries::shop() const {
    return "SELECT it, COUNT(*), SUM(" + m_sql.wholeNumber("am") + "), SUM(" + m_sql.wholeNumber("co") +
           ") FROM (SELECT " + m_sql.param("params", "game_item") + " AS it, " +
           m_sql.param("params", "game_amount") + " AS am, " + m_sql.param("params", "game_coin") +
           " AS co FROM " + m_events + " WHERE name = " + Sql::quote(BUY_EVENT) + ") GROUP BY it";
}

// Positions matter: load() pairs each text with the answer at the same index, so a new query needs
// its Rows field at the same place there.
std::vector<std::string> ReportQueries::all() const {
    return {totals(),       days(),  sessions(), levelTime(),  newInstalls(), returns(), levels(),
            levelMedians(), stops(), ads(),      placements(), revenue(),     shop()};
}

namespace {

struct Answers {
    Rows totals, days, sessions, levelTime, newInstalls, returns, levels, medians, stops, ads, placements,
        revenue, shop;
};

// Merges four answers by day; a day missing from one of them keeps zeros for its figures. It also
// adds up totals.sessions, which the totals query does not answer.
void readDays(const Answers& a, const TimeWindow& window, ReportData& data) {
    std::map<int64_t, ReportData::Day> days;
    const auto at = [&days](const std::string& day) -> ReportData::Day& {
        auto& entry = days[toInt(day)];
        entry.day = toInt(day);
        return entry;
    };
    for (const auto& row : a.days)
        at(cell(row, 0)).active = toInt(cell(row, 1));
    for (const auto& row : a.sessions) {
        auto& day = at(cell(row, 0));
        day.sessions = toInt(cell(row, 1));
        day.spanMs = toInt(cell(row, 2));
        data.totals.sessions += day.sessions;
    }
    for (const auto& row : a.levelTime)
        at(cell(row, 0)).levelMs = toInt(cell(row, 1));
    for (const auto& row : a.newInstalls)
        at(cell(row, 0)).newInstalls = toInt(cell(row, 1));
    // Without events the list stays empty even for a bounded window, and the page then prints a
    // note instead of rows of zeros.
    if (days.empty()) return;
    int64_t first = days.begin()->first;
    int64_t last = days.rbegin()->first;
    // Widens the list to the window's edges. The end is exclusive, hence the - 1: an end of
    // 172,800,000, where day 2 starts, gives 172,799,999 / 86,400,000 = day 1.
    if (window.fromMs) first = std::min(first, *window.fromMs / MS_PER_DAY);
    if (window.untilMs) last = std::max(last, (*window.untilMs - 1) / MS_PER_DAY);
    // operator[] creates a missing day with zeros and leaves the figures of an existing one as
    // they are.
    if (last - first < MAX_LISTED_DAYS)
        for (int64_t day = first; day <= last; ++day)
            days[day].day = day;
    for (auto& [day, figures] : days)
        data.days.push_back(figures);
}

void readCohorts(const Answers& a, const TimeWindow& window, ReportData& data) {
    std::map<std::pair<int64_t, int64_t>, int64_t> returned;
    for (const auto& row : a.returns)
        returned[{toInt(cell(row, 0)), toInt(cell(row, 1))}] = toInt(cell(row, 2));
    if (!data.totals.lastMs) return;
    // A return is known up to the report's last day: the window's end, else the last event.
    const int64_t lastDay =
        window.untilMs ? (*window.untilMs - 1) / MS_PER_DAY : *data.totals.lastMs / MS_PER_DAY;
    for (const auto& row : a.newInstalls) {
        ReportData::Cohort cohort;
        cohort.day = toInt(cell(row, 0));
        cohort.installs = toInt(cell(row, 1));
        for (size_t i = 0; i < ReportData::RETURN_DAYS.size(); ++i) {
            const int64_t k = ReportData::RETURN_DAYS[i];
            // Leaves the value empty, which differs from the 0 set below for a known day without
            // returns. With lastDay 105, the cohort of day 100 gets figures for days 101 and 103,
            // while 107 stays empty.
            if (cohort.day + k > lastDay) continue;
            const auto found = returned.find({cohort.day, k});
            cohort.returned[i] = found == returned.end() ? 0 : found->second;
        }
        data.cohorts.push_back(cohort);
    }
    // GROUP BY promises no order of rows, so the cohorts are sorted here.
    std::sort(data.cohorts.begin(), data.cohorts.end(),
              [](const auto& x, const auto& y) { return x.day < y.day; });
}

void readLevels(const Answers& a, ReportData& data) {
    std::map<std::string, ReportData::Level> levels;
    for (const auto& row : a.levels) {
        auto& level = levels[cell(row, 0)];
        level.level = cell(row, 0);
        level.starts = toInt(cell(row, 1));
        level.wins = toInt(cell(row, 2));
        level.losses = toInt(cell(row, 3));
        level.players = toInt(cell(row, 4));
    }
    for (const auto& row : a.medians) {
        const auto found = levels.find(cell(row, 0));
        if (found != levels.end()) found->second.medianMs = toReal(cell(row, 1));
    }
    std::map<int64_t, int64_t> stops;
    for (const auto& row : a.stops)
        stops[toInt(cell(row, 0))] += toInt(cell(row, 1));
    for (auto& [text, level] : levels) {
        // The highest level is a number; a level named otherwise is nobody's highest.
        int64_t number = 0;
        // Comparing the number's own spelling with the text lets only "7" take the stop count of
        // 7; "07" would otherwise take it too, and the same installs would show twice.
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
        if (parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() &&
            std::to_string(number) == text) {
            const auto found = stops.find(number);
            if (found != stops.end()) level.stopped = found->second;
        }
        data.levels.push_back(level);
    }
    // The map held the levels in text order, with "10" before "2".
    std::sort(data.levels.begin(), data.levels.end(), levelBefore);
}

void readAds(const Answers& a, ReportData& data) {
    std::map<std::tuple<std::string, std::string, std::string>, ReportData::AdUnit> units;
    for (const auto& row : a.ads) {
        const std::string& name = cell(row, 0);
        // Only the first dash splits: "net-a-b" is network "net" with ad type "a-b".
        const size_t dash = name.find('-');
        ReportData::AdUnit key;
        key.network = name.substr(0, dash);
        key.adType = dash == std::string::npos ? std::string() : name.substr(dash + 1);
        key.unit = cell(row, 1);
        // try_emplace() inserts key only for a unit not yet seen and otherwise returns the entry
        // already there, so the rows of a unit's different events add up in one place.
        auto& unit = units.try_emplace({key.network, key.adType, key.unit}, key).first->second;
        const std::string& what = cell(row, 2);
        const int64_t count = toInt(cell(row, 3));
        // Other event names leave the counts alone, though their unit is already listed by now.
        if (what == "request")
            unit.requests += count;
        else if (what == "onAdReady")
            unit.fills += count;
        else if (what == "onAdShow")
            unit.shows += count;
        else if (what == "onAdClick")
            unit.clicks += count;
        else if (what == "onAdClosed")
            unit.closes += count;
        else if (what == "onAdFailed")
            unit.failures += count;
    }
    for (auto& [key, unit] : units) {
        if (unit.adType == "Interstitial") data.interstitialShows += unit.shows;
        data.adUnits.push_back(unit);
    }
    std::map<std::string, ReportData::Placement> placements;
    const std::string prefix = SHOW_PREFIX;
    for (const auto& row : a.placements) {
        const std::string& name = cell(row, 0);
        const int64_t count = toInt(cell(row, 1));
        if (name == "iner_arrive")
            data.levelEndArrivals += count;
        else if (name == "iner_trigger")
            data.levelEndShows += count;
        else if (endsWith(name, "_show") || endsWith(name, "_load")) {
            // The 5 is the length of "_show" and of "_load". "ADSHOW_home_show" has 16 characters,
            // and 16 - 7 - 5 = 4 of them from position 7 give "home".
            const std::string placement = name.substr(prefix.size(), name.size() - prefix.size() - 5);
            auto& entry = placements[placement];
            entry.placement = placement;
            (endsWith(name, "_show") ? entry.readyAsks : entry.loadAsks) += count;
        }
    }
    for (auto& [name, placement] : placements)
        data.placements.push_back(placement);
}

// Cells are placed by aggregate initialisation, so the SELECT columns must keep the order of the
// struct's fields.
void readMoney(const Answers& a, ReportData& data) {
    for (const auto& row : a.revenue)
        data.revenue.push_back(
            {cell(row, 0), cell(row, 1), cell(row, 2), toInt(cell(row, 3)), toInt(cell(row, 4))});
    for (const auto& row : a.shop)
        data.shop.push_back({cell(row, 0), toInt(cell(row, 1)), toInt(cell(row, 2)), toInt(cell(row, 3))});
    std::sort(data.revenue.begin(), data.revenue.end(), [](const auto& x, const auto& y) {
        return std::tie(x.network, x.placement, x.currency) < std::tie(y.network, y.placement, y.currency);
    });
    std::sort(data.shop.begin(), data.shop.end(),
              [](const auto& x, const auto& y) { return x.item < y.item; });
}

} // namespace

bool ReportQueries::load(EventSource& source, const TimeWindow& window, ReportData& data,
                         std::string& error) {
    // The relation is asked for once, so all queries cover the same window.
    const ReportQueries q(source.sql(), source.events(window));
    Answers a;
    // In the order of all(), so a store's own client given all() runs exactly these.
    Rows* const answers[] = {&a.totals,     &a.days,    &a.sessions, &a.levelTime, &a.newInstalls,
                             &a.returns,    &a.levels,  &a.medians,  &a.stops,     &a.ads,
                             &a.placements, &a.revenue, &a.shop};
    const std::vector<std::string> texts = q.all();
    assert(texts.size() == std::size(answers) && "one answer per query");
    // A refused query returns before data is reset below, so the caller keeps its earlier figures.
    for (size_t i = 0; i < texts.size() && i < std::size(answers); ++i)
        if (!source.query(texts[i], *answers[i], error)) return false;

    data = ReportData();
    data.source = source.describe();
    if (!a.totals.empty()) {
        const auto& row = a.totals.front();
        data.totals.events = toInt(cell(row, 0));
        data.totals.installs = toInt(cell(row, 1));
        // An empty store answers no minimum (SQLite) or zero (ClickHouse).
        if (data.totals.events > 0) {
            data.totals.firstMs = toInt(cell(row, 2));
            data.totals.lastMs = toInt(cell(row, 3));
        }
    }
    readDays(a, window, data);
    readCohorts(a, window, data);
    readLevels(a, data);
    readAds(a, data);
    readMoney(a, data);
    return true;
}

} // namespace ghost::report
