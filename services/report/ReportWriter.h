#pragma once

#include <filesystem>
#include <string>

#include "services/report/EventSource.h"
#include "services/report/ReportData.h"

namespace ghost::report {

/// Runs a report's queries on a store and writes its page. The file appears whole or not at
/// all: it is written beside the target, then renamed over it.
class ReportWriter {
public:
    /// False, with one line of why in error, when the chart library is missing, the store
    /// refused a query or the file could not be written. data receives the figures.
    static bool write(EventSource& source, const TimeWindow& window, const std::filesystem::path& out,
                      ReportData& data, std::string& error);
};

} // namespace ghost::report
