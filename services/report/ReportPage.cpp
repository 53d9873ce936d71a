/*
 * Builds the report page as one string from figures already computed. render() passes one Html
 * buffer and one JSON object through the section functions in page order; they append headings and
 * tables to the buffer and put chart series into the object under keys of their own. A part
 * without data adds no key, which is how the page's script knows to draw nothing for it. Canvas
 * ids and JSON keys must match the names used in that script. The chart library, the figures and
 * the script come last, in that order, since the script needs the other two as soon as it runs.
 */
#include "services/report/ReportPage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/report/ReportText.h"

namespace ghost::report {

namespace {

using nlohmann::json;

constexpr const char* CHART_FILES[] = {"/usr/share/javascript/chart.js/chart.umd.js",
                                       "/usr/share/javascript/chart.js/chart.min.js"};

// A missing ratio becomes null, which Chart.js treats as no data; a 0 would look like a measured
// figure.
json ratioJson(std::optional<double> value) {
    return value ? json(*value) : json(nullptr);
}

// Append-only page buffer whose raw() and text() return the buffer itself, so calls chain.
// Whatever comes from the store has to go in through text() or a helper that uses it, because
// raw() adds its argument unchanged.
class Html {
public:
    Html& raw(const std::string& text) {
        m_out += text;
        return *this;
    }
    Html& text(const std::string& text) {
        m_out += ReportPage::escapeHtml(text);
        return *this;
    }
    // Headings and cells are both escaped, so callers pass plain text. Row lengths are not checked
    // against the head: a new column needs its heading and its cell at the same position.
    void table(const std::vector<std::string>& head, const std::vector<std::vector<std::string>>& rows) {
        raw("<table><thead><tr>");
        for (const auto& h : head)
            raw("<th>").text(h).raw("</th>");
        raw("</tr></thead><tbody>");
        for (const auto& row : rows) {
            raw("<tr>");
            for (const auto& c : row)
                raw("<td>").text(c).raw("</td>");
            raw("</tr>");
        }
        raw("</tbody></table>\n");
    }
    // Leaves the section element open; the caller closes it on every path out, early returns
    // included. The id goes in unescaped, so it must be a fixed name.
    void section(const std::string& id, const std::string& title) {
        raw("<section id=\"" + id + "\"><h2>").text(title).raw("</h2>\n");
    }
    void chart(const std::string& id) {
        raw("<div class=\"chart\"><canvas id=\"" + id + "\"></canvas></div>\n");
    }
    void note(const std::string& text) { raw("<p class=\"note\">").text(text).raw("</p>\n"); }
    const std::string& str() const { return m_out; }

private:
    std::string m_out;
};

void players(const ReportData& d, Html& h, json& figures) {
    h.section("players", "Players");
    // No "players" key is set on this path, so the script skips both charts.
    if (d.days.empty()) {
        h.note("No events in this period.");
        h.raw("</section>\n");
        return;
    }
    // Parallel arrays with one entry per day, because Chart.js pairs values with labels by index.
    // A day without a ratio must still push a null, or later values would shift to the wrong day.
    json labels = json::array(), active = json::array(), fresh = json::array(), perInstall = json::array(),
         levelMin = json::array(), spanMin = json::array();
    std::vector<std::vector<std::string>> rows;
    for (const auto& day : d.days) {
        // Sessions count on the day they began, activity on any day with an event. One session
        // running over midnight can therefore leave the second day with 1 active install and 0
        // sessions to divide by.
        const auto perInstallValue = ratio(day.sessions, day.active);
        const auto levelPer = ratio(day.levelMs, day.sessions);
        const auto spanPer = ratio(day.spanMs, day.sessions);
        labels.push_back(dayText(day.day));
        active.push_back(day.active);
        fresh.push_back(day.newInstalls);
        perInstall.push_back(ratioJson(perInstallValue));
        // The chart's axis is in minutes: 90,000 ms per session becomes 1.5. The table takes the
        // same milliseconds through duration().
        levelMin.push_back(levelPer ? json(*levelPer / 60000.0) : json(nullptr));
        spanMin.push_back(spanPer ? json(*spanPer / 60000.0) : json(nullptr));
        rows.push_back({dayText(day.day), std::to_string(day.active), std::to_string(day.newInstalls),
                        std::to_string(day.sessions), decimal(perInstallValue, 2), duration(levelPer),
                        duration(spanPer)});
    }
    figures["players"] = {{"labels", labels},         {"active", active},
                          {"newInstalls", fresh},     {"sessionsPerInstall", perInstall},
                          {"levelMinutes", levelMin}, {"spanMinutes", spanMin}};
    h.chart("chart-players");
    h.chart("chart-playtime");
    h.table({"Day (UTC)", "Active installs", "New installs", "Sessions", "Sessions per install",
             "Level time per session", "First to last event per session"},
            rows);
    h.raw("</section>\n");
}

void retention(const ReportData& d, Html& h, json& figures) {
    h.section("retention", "Retention");
    if (d.cohorts.empty()) {
        h.note("No installs in this period.");
        h.raw("</section>\n");
        return;
    }
    json labels = json::array();
    // Indexed like RETURN_DAYS: 0 is day 1, 1 is day 3 and 2 is day 7.
    std::array<json, 3> series = {json::array(), json::array(), json::array()};
    std::vector<std::vector<std::string>> rows;
    for (const auto& c : d.cohorts) {
        labels.push_back(dayText(c.day));
        std::vector<std::string> row = {dayText(c.day), std::to_string(c.installs)};
        for (size_t i = 0; i < c.returned.size(); ++i) {
            // No value means the return day is not yet known, and the table says so; a known count
            // of 0 is printed as a count. With 5 of 20 installs back the share is 0.25 and the
            // chart gets 25.
            const auto share = c.returned[i] ? ratio(*c.returned[i], c.installs) : std::nullopt;
            series[i].push_back(share ? json(*share * 100.0) : json(nullptr));
            row.push_back(c.returned[i] ? std::to_string(*c.returned[i]) + " (" + percent(share) + ")"
                                        : "not yet");
        }
        rows.push_back(row);
    }
    figures["retention"] = {
        {"labels", labels}, {"day1", series[0]}, {"day3", series[1]}, {"day7", series[2]}};
    h.chart("chart-retention");
    h.table({"Install day (UTC)", "Installs", "Back on day 1", "Back on day 3", "Back on day 7"}, rows);
    h.raw("</section>\n");
}

void levels(const ReportData& d, Html& h, json& figures) {
    h.section("levels", "Level funnel");
    if (d.levels.empty()) {
        h.note("No level events in this period.");
        h.raw("</section>\n");
        return;
    }
    json labels = json::array(), starts = json::array(), wins = json::array(), losses = json::array(),
         reached = json::array(), stopped = json::array();
    std::vector<std::vector<std::string>> rows;
    for (const auto& l : d.levels) {
        // Measured against all installs of the period, not against the players of the level
        // before.
        const auto share = ratio(l.players, d.totals.installs);
        // Only finished attempts count: with 30 starts, 12 wins and 8 losses the rate is 12 / 20,
        // and the 10 starts without an end stay out of it.
        const auto winRate = ratio(l.wins, l.wins + l.losses);
        labels.push_back(l.level);
        starts.push_back(l.starts);
        wins.push_back(l.wins);
        losses.push_back(l.losses);
        stopped.push_back(l.stopped);
        reached.push_back(share ? json(*share * 100.0) : json(nullptr));
        rows.push_back({l.level, std::to_string(l.starts), std::to_string(l.wins), std::to_string(l.losses),
                        std::to_string(l.players), percent(share), percent(winRate), duration(l.medianMs),
                        std::to_string(l.stopped)});
    }
    figures["levels"] = {{"labels", labels}, {"starts", starts},   {"wins", wins},
                         {"losses", losses}, {"reached", reached}, {"stopped", stopped}};
    h.chart("chart-levels");
    h.table({"Level", "Starts", "Wins", "Losses", "Players", "Share of players", "Win rate", "Median time",
             "Stopped here"},
            rows);
    h.raw("</section>\n");
}

// Ad activity and revenue are independent halves: revenue is still listed when there are no ad
// events. Hence there is no early return, and the section is closed once at the end.
void ads(const ReportData& d, Html& h, json& figures) {
    h.section("ads", "Ads");
    if (d.adUnits.empty() && d.placements.empty()) {
        h.note("No ad events in this period.");
    } else {
        // Units are summed per network for the chart, while the table keeps one row per unit.
        std::map<std::string, ReportData::AdUnit> networks;
        std::vector<std::vector<std::string>> rows;
        for (const auto& u : d.adUnits) {
            auto& n = networks[u.network];
            n.network = u.network;
            n.requests += u.requests;
            n.fills += u.fills;
            n.shows += u.shows;
            n.clicks += u.clicks;
            n.closes += u.closes;
            n.failures += u.failures;
            rows.push_back({u.network, u.adType, u.unit, std::to_string(u.requests), std::to_string(u.fills),
                            std::to_string(u.shows), std::to_string(u.clicks), std::to_string(u.closes),
                            std::to_string(u.failures), percent(ratio(u.fills, u.requests)),
                            percent(ratio(u.shows, u.fills))});
        }
        json labels = json::array(), req = json::array(), fil = json::array(), sho = json::array(),
             cli = json::array(), clo = json::array();
        for (const auto& [name, n] : networks) {
            labels.push_back(name);
            req.push_back(n.requests);
            fil.push_back(n.fills);
            sho.push_back(n.shows);
            cli.push_back(n.clicks);
            clo.push_back(n.closes);
        }
        // Placements can exist without any ad unit; the chart and its table are then left out, and
        // the lines below still appear.
        if (!networks.empty()) {
            figures["ads"] = {{"labels", labels}, {"requests", req}, {"fills", fil},
                              {"shows", sho},     {"clicks", cli},   {"closes", clo}};
            h.chart("chart-ads");
            h.table({"Network", "Ad type", "Unit", "Requests", "Fills", "Shows", "Clicks", "Closes",
                     "Failures", "Fill rate", "Show rate"},
                    rows);
        }
        h.note("Interstitials per session: " + decimal(ratio(d.interstitialShows, d.totals.sessions), 2) +
               ".");
        std::vector<std::vector<std::string>> asks;
        for (const auto& p : d.placements)
            asks.push_back({p.placement, std::to_string(p.readyAsks), std::to_string(p.loadAsks),
                            percent(ratio(p.readyAsks, p.readyAsks + p.loadAsks))});
        if (!asks.empty())
            h.table({"Placement", "Show asked, ad ready", "Show asked, load instead", "Ready when asked"},
                    asks);
        if (d.levelEndArrivals > 0)
            h.note("Level ends that asked for the level-end ad: " + std::to_string(d.levelEndArrivals) +
                   "; shown: " + std::to_string(d.levelEndShows) + " (" +
                   percent(ratio(d.levelEndShows, d.levelEndArrivals)) + ").");
    }
    if (d.revenue.empty()) {
        h.note("No revenue was reported.");
    } else {
        json labels = json::array(), values = json::array();
        std::vector<std::vector<std::string>> rows;
        for (const auto& r : d.revenue) {
            // Values are in millionths: 1,250,000 micros is 1.25 of the currency.
            const double amount = static_cast<double>(r.micros) / 1e6;
            labels.push_back(r.network + " " + r.placement + " " + r.currency);
            values.push_back(amount);
            // eCPM is revenue per thousand impressions: micros / 1e6 / impressions * 1000, which
            // shortens to micros / (impressions * 1000). With 2,500,000 micros from 500
            // impressions that is 2,500,000 / 500,000 = 5.
            rows.push_back({r.network, r.placement, r.currency, std::to_string(r.impressions),
                            decimal(amount, 4), decimal(ratio(r.micros, r.impressions * 1000), 4)});
        }
        figures["revenue"] = {{"labels", labels}, {"values", values}};
        h.chart("chart-revenue");
        h.table({"Network", "Placement", "Currency", "Paid impressions", "Revenue", "eCPM"}, rows);
    }
    h.raw("</section>\n");
}

void shop(const ReportData& d, Html& h, json& figures) {
    h.section("shop", "Shop");
    if (d.shop.empty()) {
        h.note("No purchases were reported.");
        h.raw("</section>\n");
        return;
    }
    // Only the coins are charted; purchases and amounts appear in the table alone.
    json labels = json::array(), coins = json::array();
    std::vector<std::vector<std::string>> rows;
    for (const auto& s : d.shop) {
        labels.push_back(s.item);
        coins.push_back(s.coins);
        rows.push_back(
            {s.item, std::to_string(s.purchases), std::to_string(s.amount), std::to_string(s.coins)});
    }
    figures["shop"] = {{"labels", labels}, {"coins", coins}};
    h.chart("chart-shop");
    h.table({"Item", "Purchases", "Amount", "Coins spent"}, rows);
    h.raw("</section>\n");
}

// Chart.js sizes a responsive chart from its container, and the script turns the fixed aspect
// ratio off, so .chart has to supply both the height and the relative position.
constexpr const char* STYLE =
    "body{font-family:sans-serif;margin:1.5em auto;max-width:1100px;color:#222;background:#fff}"
    "h1{font-size:1.6em}h2{border-bottom:1px solid #ccc;padding-bottom:.2em}"
    ".summary{font-size:1.05em;line-height:1.5}.chart{position:relative;height:320px;margin:1em 0}"
    "table{border-collapse:collapse;font-size:.85em;margin:.5em 0 1em}"
    "th,td{border:1px solid #ddd;padding:.2em .5em;text-align:right}th{background:#f4f4f4}"
    "td:first-child,th:first-child{text-align:left}.note{color:#555}"
    "#selfcheck{color:#999;font-size:.75em}";

} // namespace

// Works in one pass, so the ampersands it writes are not escaped again. The bytes of multi-byte
// UTF-8 characters never equal the ASCII characters tested and pass through whole.
std::string ReportPage::escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Entities are not decoded inside a script element, so escapeHtml() would change the data here;
// JSON's own escapes are undone by JSON.parse.
std::string ReportPage::scriptSafeJson(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        // Inside a JSON string these escapes read as the same characters; outside one they
        // never occur, so the meaning is kept while no tag can open or close.
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> ReportPage::loadChartScript(std::string& error) {
    std::vector<std::string> candidates;
    // A set path replaces the defaults instead of joining them, so a wrong path ends in an error
    // and not in another library being used unnoticed. An empty value counts as unset.
    if (const char* setting = std::getenv("GHOST_CHART_JS"); setting && *setting)
        candidates.emplace_back(setting);
    else
        candidates.assign(std::begin(CHART_FILES), std::end(CHART_FILES));
    for (const auto& file : candidates) {
        std::ifstream in(file, std::ios::binary);
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        std::string script = text.str();
        // HTML matches tag names without regard to case, so the check runs on a lower-case copy;
        // the returned text keeps its case.
        std::string lower = script;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Either sequence changes where the HTML parser sees the script element end. The file is
        // refused, not edited, and the search stops here even if another candidate is left.
        if (lower.find("</script") != std::string::npos || lower.find("<!--") != std::string::npos) {
            error = "the chart library " + file + " holds text that would end its script element";
            return std::nullopt;
        }
        return script;
    }
    error = "no chart library at " + candidates.front() +
            (candidates.size() > 1 ? " or " + candidates.back() : std::string()) +
            " (install libjs-chart.js, or set GHOST_CHART_JS)";
    return std::nullopt;
}

std::string ReportPage::render(const ReportData& data, const std::string& chartScript) {
    Html h;
    json figures = json::object();
    // The error listener goes in the head, ahead of the other scripts, so that a failure while the
    // library or the page's script loads is recorded for the self-check.
    h.raw("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<title>ghost report</title><style>")
        .raw(STYLE)
        .raw("</style>\n<script>window.reportErrors=[];window.addEventListener('error',function(e){"
             "window.reportErrors.push(String(e.message));});</script>\n</head><body>\n<h1>ghost "
             "report</h1>\n");
    h.raw("<p class=\"summary\">").text(summary(data)).raw("</p>\n");
    players(data, h, figures);
    retention(data, h, figures);
    levels(data, h, figures);
    ads(data, h, figures);
    shop(data, h, figures);
    // The library is inlined raw because escaping would break its code. The self-check element
    // stands ahead of the scripts, so it exists when they fill it.
    h.raw("<pre id=\"selfcheck\"></pre>\n<script>").raw(chartScript).raw("</script>\n");
    // Store text may hold any bytes; broken UTF-8 is replaced rather than refused.
    const std::string dumped = figures.dump(-1, ' ', false, json::error_handler_t::replace);
    // The browser does not run a script element of this type; it only keeps the text for the
    // page's script to parse.
    h.raw("<script id=\"figures\" type=\"application/json\">").raw(scriptSafeJson(dumped)).raw("</script>\n");
    h.raw("<script>").raw(pageScript()).raw("</script>\n</body></html>\n");
    return h.str();
}

} // namespace ghost::report
