/*
 * Turns one AdvertInspection into lines of text in three forms: a padded table, the same rows
 * split by tabs, and JSON objects, one a line. Both text forms take their cells from tableRows and
 * end with appendNotes, so they differ only in how a row is joined, and both give a single notice
 * while inspection.ready is false. The JSON form reads the fields itself and runs in either case,
 * with the flag written into its pacing object. Nothing is kept between calls.
 */
#include "sdk/AdvertPanelText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace Tarn::advertisement {

namespace {

std::string seconds(double value) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

/// Lays rows out in columns as wide as their widest cell.
std::vector<std::string> columns(const std::vector<std::vector<std::string>>& rows) {
    // Two passes are needed: a cell can be padded only once the widest cell of its column is
    // known. Rows may differ in length, and the list of widths grows to the longest row.
    std::vector<size_t> width;
    for (const auto& row : rows) {
        width.resize(std::max(width.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], row[i].size());
    }
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Two blanks part the columns: with a width of 5, the cell "ab" gets 5 - 2 + 2 = 5
            // blanks. The width is never below the cell's own size, so the unsigned subtraction
            // cannot wrap. The last cell gets no padding, which keeps blanks off the line's end.
            if (i + 1 < row.size()) line += std::string(width[i] - row[i].size() + 2, ' ');
        }
        out.push_back(line);
    }
    return out;
}

/// Seconds, or null where there is no value.
nlohmann::ordered_json secondsJson(double value) {
    if (value < 0) return nullptr;
    return value;
}

/// A cap, or null where there is none.
nlohmann::ordered_json capJson(int32_t cap) {
    // Zero is a cap like any other; only a negative number means there is none.
    if (cap < 0) return nullptr;
    return cap;
}

// The braces of key and value pairs become a JSON object, and ordered_json keeps the keys in the
// order written here. The three times pass through secondsJson, while the counts and revenueMicros
// stay raw numbers.
nlohmann::ordered_json controllerJson(const ControllerInspection& c) {
    return {{"network", c.network},
            {"unit", c.unitId},
            {"state", c.state},
            {"loads", c.loads},
            {"failures", c.failures},
            {"shows", c.shows},
            {"lastError", c.lastError},
            {"lastFillSeconds", secondsJson(c.lastFillSeconds)},
            {"expirySecondsLeft", secondsJson(c.expirySecondsLeft)},
            {"showsOfThisLoad", c.showsOfThisLoad},
            {"showTimesLimit", c.showTimesLimit},
            {"paidEvents", c.paidEvents},
            {"revenueMicros", c.revenueMicros},
            {"currency", c.currency},
            {"retryFailures", c.retryFailures},
            {"retryInSeconds", secondsJson(c.retryInSeconds)}};
}

/// Micros as currency units with four decimals ("0.0123"); "-" before any paid event.
std::string revenue(int32_t paidEvents, int64_t micros) {
    // Both must be zero for the "-", so a paid event worth nothing still prints "0.0000".
    // Otherwise 12300 micros / 1e6 gives "0.0123".
    if (paidEvents == 0 && micros == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(micros) / 1e6);
    return text;
}

} // namespace

namespace {

/// The table's rows, header first; empty before the ad manager exists.
std::vector<std::vector<std::string>> tableRows(const AdvertInspection& inspection) {
    // The header row is there even with no placements, and readiness is not tested here: adsTable
    // and adsPanelLines do that first.
    std::vector<std::vector<std::string>> rows = {{"PLACEMENT", "TYPE", "MODEL", "#", "NETWORK", "UNIT",
                                                   "STATE", "LOADS", "FAILS", "SHOWS", "FILL S", "EXPIRES S",
                                                   "REVENUE", "LAST ERROR"}};
    for (const auto& p : inspection.placements) {
        const std::string model = p.playModel + (p.enabled ? "" : " (off)");
        // A placement without controllers still gets a row, of five cells instead of fourteen; the
        // loop below then adds nothing for it.
        if (p.controllers.empty()) rows.push_back({p.name, p.type, model, "-", "(no ads)"});
        for (size_t i = 0; i < p.controllers.size(); ++i) {
            const auto& c = p.controllers[i];
            const bool first = i == 0;
            // The star marks the controller at lastIndex: with lastIndex 1 the rows read "0",
            // "1*", "2". A value that matches no controller, such as a negative one, leaves them
            // all unmarked.
            const std::string index = std::to_string(i) + (static_cast<int32_t>(i) == p.lastIndex ? "*" : "");
            // Name, type and model stand on the first row of a placement only; the later rows keep
            // empty cells there, so the other cells stay in their columns.
            rows.push_back({first ? p.name : "", first ? p.type : "", first ? model : "", index, c.network,
                            c.unitId, c.state, std::to_string(c.loads), std::to_string(c.failures),
                            std::to_string(c.shows), seconds(c.lastFillSeconds), seconds(c.expirySecondsLeft),
                            revenue(c.paidEvents, c.revenueMicros), c.lastError.empty() ? "-" : c.lastError});
        }
    }
    return rows;
}

// Always two lines: first the configured limits, then the running state. A negative
// intervalCounter reads "(not set)".
std::vector<std::string> pacingLines(const AdvertInspection& inspection) {
    const auto& pacing = inspection.pacing;
    return {
        "pacing " + pacing.placement + ": lowest level " + std::to_string(pacing.lowestLevel) +
            ", level interval " + std::to_string(pacing.levelInterval) + ", cooling time " +
            std::to_string(pacing.coolingSeconds) + " s",
        "pacing " + pacing.placement + ": interval counter " +
            (pacing.intervalCounter < 0 ? std::string("(not set)") : std::to_string(pacing.intervalCounter)) +
            ", cooling time left " + std::to_string(pacing.coolingSecondsLeft) + " s, level " +
            std::to_string(pacing.levelNum)};
}

const char* const NOT_STARTED = "the ad manager has not started";

/// Whether the game requests placement; with no list given, every placement counts as asked.
bool isAsked(const std::string& placement, const std::vector<std::string>& asked) {
    return asked.empty() || std::find(asked.begin(), asked.end(), placement) != asked.end();
}

/// One line per placement that earned anything: the sum over its units.
std::vector<std::string> revenueLines(const AdvertInspection& inspection) {
    std::vector<std::string> out;
    for (const auto& p : inspection.placements) {
        // The events are added up here, but the amount printed is the placement's own
        // revenueMicros. If the units name different currencies, the last one that is not empty is
        // shown.
        int32_t paid = 0;
        std::string currency;
        for (const auto& c : p.controllers) {
            paid += c.paidEvents;
            if (!c.currency.empty()) currency = c.currency;
        }
        // With three events and 12300 micros in USD, the line ends "0.0123 USD from 3 paid
        // events". As paid is above zero here, revenue() cannot answer "-".
        if (paid > 0)
            out.push_back("revenue " + p.name + ": " + revenue(paid, p.revenueMicros) + " " + currency +
                          " from " + std::to_string(paid) + " paid " + (paid == 1 ? "event" : "events"));
    }
    return out;
}

/// One line per unit whose retry waits, and one per placement with a cap (opt-in keys only).
std::vector<std::string> retryAndCapLines(const AdvertInspection& inspection) {
    std::vector<std::string> out;
    for (const auto& p : inspection.placements) {
        for (size_t i = 0; i < p.controllers.size(); ++i) {
            const auto& c = p.controllers[i];
            // Negative means no retry is waiting; zero still gets a line.
            if (c.retryInSeconds < 0) continue;
            out.push_back("retry " + p.name + " #" + std::to_string(i) + " " + c.network + ": next try in " +
                          seconds(c.retryInSeconds) + " s (failure " + std::to_string(c.retryFailures) + ")");
        }
        // Skips the caps line, not the retry lines already added above. One cap of zero or more is
        // enough to get it.
        if (p.capSession < 0 && p.capDay < 0) continue;
        std::string line = "caps " + p.name + ":";
        if (p.capSession >= 0)
            line += " session " + std::to_string(p.sessionShows) + " of " + std::to_string(p.capSession);
        // The comma is written only when the session part stands before it.
        if (p.capDay >= 0)
            line += std::string(p.capSession >= 0 ? "," : "") + " day " + std::to_string(p.dayShows) +
                    " of " + std::to_string(p.capDay);
        // Only the first word of capHeld is used: "day reached" would print "the day cap holds".
        // Without a blank, find gives npos and substr keeps the whole text.
        line += p.capHeld.empty() ? ", none holds"
                                  : "; the " + p.capHeld.substr(0, p.capHeld.find(' ')) + " cap holds";
        out.push_back(std::move(line));
    }
    return out;
}

/// What the networks are told of the player's consent, and what waits for the answer.
std::string consentLine(const AdvertInspection& inspection) {
    const auto& c = inspection.consent;
    // The required flag, the two recorded answers and the child-directed mark come first, then
    // what follows from them for ad serving and analytics uploads.
    std::string line = std::string("consent: ") + (c.required ? "required" : "not required") +
                       ", personalised ads " + c.personalisedAds + ", analytics " + c.analytics +
                       (c.childDirected ? ", child-directed" : "") + "; the networks serve " +
                       (c.personalisedAllowed ? "personalised" : "non-personalised") + " ads" +
                       (c.analyticsUploads ? "" : ", analytics stay on this machine");
    if (c.waitingRequests > 0)
        line += "; " + std::to_string(c.waitingRequests) + " ad requests wait for the player's answer";
    return line;
}

/// A configured placement outside asked is never requested by the game.
std::vector<std::string> unaskedLines(const AdvertInspection& inspection,
                                      const std::vector<std::string>& asked) {
    std::vector<std::string> out;
    for (const auto& p : inspection.placements)
        if (!isAsked(p.name, asked))
            out.push_back("placement " + p.name + ": configured, but the game never asks for it");
    return out;
}

/// The lines under the table, the same in the console and in the panel: pacing, consent,
/// revenue, retries and caps, and placements nobody asks for.
void appendNotes(std::vector<std::string>& out, const AdvertInspection& inspection,
                 const std::vector<std::string>& asked) {
    // An empty line sets the notes apart from the table above.
    out.emplace_back();
    for (auto& line : pacingLines(inspection))
        out.push_back(std::move(line));
    out.push_back(consentLine(inspection));
    for (auto& line : revenueLines(inspection))
        out.push_back(std::move(line));
    for (auto& line : retryAndCapLines(inspection))
        out.push_back(std::move(line));
    for (auto& line : unaskedLines(inspection, asked))
        out.push_back(std::move(line));
}

} // namespace

std::vector<std::string> adsTable(const AdvertInspection& inspection, const std::vector<std::string>& asked) {
    if (!inspection.ready) return {NOT_STARTED};
    auto out = columns(tableRows(inspection));
    appendNotes(out, inspection, asked);
    return out;
}

std::vector<std::string> adsPanelLines(const AdvertInspection& inspection,
                                       const std::vector<std::string>& asked) {
    if (!inspection.ready) return {NOT_STARTED};
    std::vector<std::string> out;
    for (const auto& row : tableRows(inspection)) {
        std::string line;
        // Empty cells keep their tabs, so a continued row of a placement starts with three tabs
        // and its index still falls in the fourth column.
        for (size_t i = 0; i < row.size(); ++i)
            line += (i == 0 ? "" : "\t") + row[i];
        out.push_back(std::move(line));
    }
    appendNotes(out, inspection, asked);
    return out;
}

// Unlike the text forms, this one does not return early when inspection.ready is false; a script
// has to read "ready" in the pacing object. The lines come as vendors, placements, pacing,
// consent.
std::vector<std::string> adsJsonLines(const AdvertInspection& inspection,
                                      const std::vector<std::string>& asked) {
    std::vector<std::string> out;
    for (const auto& v : inspection.vendors)
        out.push_back(
            nlohmann::ordered_json{{"kind", "vendor"}, {"name", v.name}, {"appid", v.appId}}.dump());
    for (const auto& p : inspection.placements) {
        // Starting from an explicit array makes a placement without controllers print [] and not
        // null.
        auto controllers = nlohmann::ordered_json::array();
        for (const auto& c : p.controllers)
            controllers.push_back(controllerJson(c));
        out.push_back(nlohmann::ordered_json{{"kind", "placement"},
                                             {"name", p.name},
                                             {"type", p.type},
                                             {"playModel", p.playModel},
                                             {"launchTime", p.launchTime},
                                             {"show", p.enabled},
                                             {"lastIndex", p.lastIndex},
                                             {"asked", isAsked(p.name, asked)},
                                             {"revenueMicros", p.revenueMicros},
                                             {"retry", p.retry},
                                             {"capSession", capJson(p.capSession)},
                                             {"capDay", capJson(p.capDay)},
                                             {"sessionShows", p.sessionShows},
                                             {"dayShows", p.dayShows},
                                             {"capHeld", p.capHeld},
                                             {"controllers", std::move(controllers)}}
                          .dump());
    }
    const auto& pacing = inspection.pacing;
    // The numbers go out raw: a negative intervalCounter, which the text forms call "(not set)",
    // stays a negative number here.
    out.push_back(nlohmann::ordered_json{{"kind", "pacing"},
                                         {"ready", inspection.ready},
                                         {"placement", pacing.placement},
                                         {"lowestLevel", pacing.lowestLevel},
                                         {"levelInterval", pacing.levelInterval},
                                         {"intervalCounter", pacing.intervalCounter},
                                         {"coolingSeconds", pacing.coolingSeconds},
                                         {"coolingSecondsLeft", pacing.coolingSecondsLeft},
                                         {"levelNum", pacing.levelNum}}
                      .dump());
    const auto& consent = inspection.consent;
    out.push_back(nlohmann::ordered_json{{"kind", "consent"},
                                         {"required", consent.required},
                                         {"personalisedAds", consent.personalisedAds},
                                         {"analytics", consent.analytics},
                                         {"childDirected", consent.childDirected},
                                         {"personalisedAllowed", consent.personalisedAllowed},
                                         {"analyticsUploads", consent.analyticsUploads},
                                         {"waitingRequests", consent.waitingRequests}}
                      .dump());
    return out;
}

} // namespace Tarn::advertisement
