#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "services/report/ReportData.h"

namespace ghost::report {

/// a / b, or no value when b is 0 or less.
std::optional<double> ratio(int64_t a, int64_t b);
/// "42.5%", or "-" for no value.
std::string percent(std::optional<double> share);
/// The value with this many decimals, or "-".
std::string decimal(std::optional<double> value, int decimals);
/// Milliseconds as "1 h 02 min", "3 min 05 s" or "12.3 s", or "-".
std::string duration(std::optional<double> ms);
/// A UTC day (days since 1970-01-01) as "YYYY-MM-DD".
std::string dayText(int64_t day);
/// "YYYY-MM-DD" as a UTC day (days since 1970-01-01); no value for anything else or a date
/// that does not exist.
std::optional<int64_t> parseDay(const std::string& text);
/// The page's opening paragraph: who played, how long, where they stop, what the ads did.
std::string summary(const ReportData& data);

} // namespace ghost::report
