#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/report/Sql.h"

namespace ghost::report {

/// Rows of a query's answer, every cell as the store's text for it.
using Rows = std::vector<std::vector<std::string>>;

/// The UTC milliseconds a report covers: from (inclusive) and until (exclusive), each open
/// when absent.
struct TimeWindow {
    std::optional<int64_t> fromMs;
    std::optional<int64_t> untilMs;
};

/// A store of analytics events that answers SQL. The report asks it only for figures grouped
/// in the store, never for every row. Owned by the report's caller; one thread at a time.
class EventSource {
public:
    virtual ~EventSource() = default;

    virtual Sql sql() const = 0;
    /// A parenthesised relation of the events in the window, whatever the store's layout, with
    /// the columns install_id (text), run (integer: the launch of the session), utc_ms, d (the
    /// UTC day: whole days since 1970-01-01), name and params (text, never null).
    virtual std::string events(const TimeWindow& window) const = 0;
    /// Runs one query; false with why when the store refused it.
    virtual bool query(const std::string& sql, Rows& rows, std::string& error) = 0;
    /// What the store is, for the page and for messages; holds no secret.
    virtual std::string describe() const = 0;
};

} // namespace ghost::report
