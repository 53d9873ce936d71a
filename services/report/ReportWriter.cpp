/*
 * Produces the report page in a fixed order: chart script, queries, rendering, then a temporary
 * file renamed over the target. Each step that fails returns before the target is touched, so an
 * earlier report stays in place.
 */
#include "services/report/ReportWriter.h"

#include <fstream>
#include <system_error>

#include <unistd.h>

#include "services/report/ReportPage.h"
#include "services/report/ReportQueries.h"

namespace ghost::report {

bool ReportWriter::write(EventSource& source, const TimeWindow& window, const std::filesystem::path& out,
                         ReportData& data, std::string& error) {
    // Loaded first, so a missing chart library is reported before any query runs.
    const auto chart = ReportPage::loadChartScript(error);
    if (!chart) return false;
    std::string queryError;
    if (!ReportQueries::load(source, window, data, queryError)) {
        error = source.describe() + " refused a report query: " + queryError;
        return false;
    }
    const std::string page = ReportPage::render(data, *chart);
    std::filesystem::path temporary = out;
    // Staying in the target's folder keeps the rename within one file system, and the process id
    // keeps two running processes from sharing a temporary file.
    temporary += ".tmp-" + std::to_string(::getpid());
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(page.data(), static_cast<std::streamsize>(page.size()));
        // Closing flushes the buffer, so a late write error shows in the check below.
        file.close();
        if (!file) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            error = "cannot write " + out.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, out, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        error = "cannot write " + out.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace ghost::report
