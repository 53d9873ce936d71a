/*
 * Turns an AdvertInspection into lines in three forms: aligned columns, tab-separated cells and
 * JSON. The first two share their rows, pacing lines and notes on unasked placements, and differ
 * only in how they join the cells of a row. The JSON form reads the inspection directly and keeps
 * numbers as numbers. A manager that is not ready gives one fixed line in the text forms, while
 * the JSON form still writes its objects, with "ready" false in the last one. Nothing here keeps
 * state between calls.
 */
#include "app/AdsView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "game/Adcontrol.h"
#include "game/WinPanel.h"

namespace ghost::app {

namespace {

using Tarn::advertisement::AdvertInspection;
using Tarn::advertisement::ControllerInspection;

// A negative value means there is none and prints as "-", while 0 is a real time and prints as
// "0.0"; 2.34 becomes "2.3".
std::string seconds(double value) {
    if (value < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

/// Lays rows out in columns as wide as their widest cell.
std::vector<std::string> columns(const std::vector<std::vector<std::string>>& rows) {
    // The widths need a pass of their own, since no cell can be padded before the widest one of
    // its column is known. They count bytes, not characters.
    std::vector<size_t> width;
    for (const auto& row : rows) {
        // Only ever grows, with new columns starting at 0, so a short row after a long one does
        // not drop widths already found.
        width.resize(std::max(width.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i)
            width[i] = std::max(width[i], row[i].size());
    }
    std::vector<std::string> out;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            // Pads to the column's width plus a gap of two: "ab" in a column 9 wide gets 9 - 2 + 2
            // = 9 spaces. The width is at least the cell's size, so the subtraction cannot wrap. A
            // row's last cell gets no padding.
            if (i + 1 < row.size()) line += std::string(width[i] - row[i].size() + 2, ' ');
        }
        out.push_back(line);
    }
    return out;
}

/// Seconds, or null where there is no value.
nlohmann::ordered_json secondsJson(double value) {
    // null keeps the key in the object, so a script can tell a missing time from 0.
    if (value < 0) return nullptr;
    return value;
}

// ordered_json keeps the keys in the order written here, where the plain json type would sort them
// by name.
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
            {"showTimesLimit", c.showTimesLimit}};
}

} // namespace

namespace {

/// The table's rows, header first; empty before the ad manager exists.
std::vector<std::vector<std::string>> tableRows(const AdvertInspection& inspection) {
    std::vector<std::vector<std::string>> rows = {{"PLACEMENT", "TYPE", "MODEL", "#", "NETWORK", "UNIT",
                                                   "STATE", "LOADS", "FAILS", "SHOWS", "FILL S", "EXPIRES S",
                                                   "LAST ERROR"}};
    for (const auto& p : inspection.placements) {
        const std::string model = p.playModel + (p.enabled ? "" : " (off)");
        // Only five cells: the rows may differ in length, and both ways of joining them allow for
        // that.
        if (p.controllers.empty()) rows.push_back({p.name, p.type, model, "-", "(no ads)"});
        for (size_t i = 0; i < p.controllers.size(); ++i) {
            const auto& c = p.controllers[i];
            const bool first = i == 0;
            // The star marks the placement's lastIndex: with three controllers and a lastIndex of
            // 1 the cells read "0", "1*", "2". A negative lastIndex marks none.
            const std::string index = std::to_string(i) + (static_cast<int32_t>(i) == p.lastIndex ? "*" : "");
            // The placement's own cells are filled on its first row only and left blank below,
            // which keeps every later cell in its column.
            rows.push_back({first ? p.name : "", first ? p.type : "", first ? model : "", index, c.network,
                            c.unitId, c.state, std::to_string(c.loads), std::to_string(c.failures),
                            std::to_string(c.shows), seconds(c.lastFillSeconds), seconds(c.expirySecondsLeft),
                            c.lastError.empty() ? "-" : c.lastError});
        }
    }
    return rows;
}

// A negative interval counter is shown as "(not set)"; 0 is a real count and prints as a number.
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

/// The placements the game asks for; a configured one outside this list is never requested.
bool isAsked(const std::string& placement) {
    return placement == game::Adcontrol::INTERSTITIAL_PLACEMENT ||
           placement == game::Adcontrol::BANNER_PLACEMENT ||
           placement == game::Adcontrol::REWARDVIDEO_PLACEMENT ||
           placement == game::WinPanel::DOUBLE_COINS_PLACEMENT;
}

std::vector<std::string> unaskedLines(const AdvertInspection& inspection) {
    std::vector<std::string> out;
    for (const auto& p : inspection.placements)
        if (!isAsked(p.name))
            out.push_back("placement " + p.name + ": configured, but the game never asks for it");
    return out;
}

} // namespace

std::vector<std::string> adsTable(const AdvertInspection& inspection) {
    // Returning here keeps a bare header and pacing figures from a manager that is not ready out
    // of the answer.
    if (!inspection.ready) return {NOT_STARTED};
    auto out = columns(tableRows(inspection));
    out.emplace_back();
    for (auto& line : pacingLines(inspection))
        out.push_back(std::move(line));
    for (auto& line : unaskedLines(inspection))
        out.push_back(std::move(line));
    return out;
}

std::vector<std::string> adsPanelLines(const AdvertInspection& inspection) {
    if (!inspection.ready) return {NOT_STARTED};
    std::vector<std::string> out;
    for (const auto& row : tableRows(inspection)) {
        std::string line;
        // The tab goes before each cell but the first. Blank cells keep their tabs, so a
        // placement's second controller starts with three of them and its index stays in the
        // fourth column.
        for (size_t i = 0; i < row.size(); ++i)
            line += (i == 0 ? "" : "\t") + row[i];
        out.push_back(std::move(line));
    }
    out.emplace_back();
    for (auto& line : pacingLines(inspection))
        out.push_back(std::move(line));
    for (auto& line : unaskedLines(inspection))
        out.push_back(std::move(line));
    return out;
}

// Has no early return when the manager is not ready: the pacing object is written regardless, so a
// script gets at least one line and reads "ready" from it.
std::vector<std::string> adsJsonLines(const AdvertInspection& inspection) {
    std::vector<std::string> out;
    for (const auto& v : inspection.vendors)
        out.push_back(
            nlohmann::ordered_json{{"kind", "vendor"}, {"name", v.name}, {"appid", v.appId}}.dump());
    for (const auto& p : inspection.placements) {
        // Made as an array from the start, so a placement without controllers gives [] and not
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
                                             {"asked", isAsked(p.name)},
                                             {"controllers", std::move(controllers)}}
                          .dump());
    }
    const auto& pacing = inspection.pacing;
    // The figures go out raw: an interval counter of -1 stays -1 here, where the text forms say
    // "(not set)".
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
    return out;
}

} // namespace ghost::app
