#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "services/report/ReportData.h"

namespace ghost::report {

/// The report as one self-contained HTML page: a text summary, then per section a chart and a
/// table of its figures. Store text (level names, units, placements) is escaped for HTML, and
/// the figures reach the charts as JSON that cannot end its script element.
class ReportPage {
public:
    /// chartScript: the charting library's own text, inlined as it is.
    static std::string render(const ReportData& data, const std::string& chartScript);

    /// The charting library's text: $GHOST_CHART_JS when set, else the installed package's
    /// file. No value, with why in error, when neither is readable or its text could end
    /// its script element.
    static std::optional<std::string> loadChartScript(std::string& error);

    /// Text made safe to stand in HTML text or a quoted attribute.
    static std::string escapeHtml(const std::string& text);
    /// JSON text made safe to stand inside a script element: no "<", ">" or "&" is left raw.
    static std::string scriptSafeJson(const std::string& json);
    /// The page's own script: builds the charts from the figures and writes its self-check.
    static const char* pageScript();
};

} // namespace ghost::report
