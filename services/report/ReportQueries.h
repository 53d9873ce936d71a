#pragma once

#include <string>
#include <vector>

#include "services/report/EventSource.h"
#include "services/report/ReportData.h"

namespace ghost::report {

/// Every query of a report, built for one store's dialect and window, and the reading of their
/// answers into ReportData. The figures are grouped in the store; what comes back is a few rows
/// per day, level, unit or item.
class ReportQueries {
public:
    ReportQueries(Sql sql, std::string events);

    /// The query texts in the order load runs them, as a store's own client would run them.
    std::vector<std::string> all() const;
    /// Runs every query on source; false with why at the first the store refused.
    static bool load(EventSource& source, const TimeWindow& window, ReportData& data, std::string& error);

    std::string totals() const;
    std::string days() const;
    std::string sessions() const;
    std::string levelTime() const;
    std::string newInstalls() const;
    std::string returns() const;
    std::string levels() const;
    std::string levelMedians() const;
    std::string stops() const;
    std::string ads() const;
    std::string placements() const;
    std::string revenue() const;
    std::string shop() const;

private:
    std::string levelRows() const;

    Sql m_sql;
    std::string m_events;
};

} // namespace ghost::report
