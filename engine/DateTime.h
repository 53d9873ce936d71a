#pragma once

#include <cstdint>
#include <string>

namespace ghost {

/// A local date and time, counted in 100-nanosecond ticks since 0001-01-01 00:00.
/// Tick 0 is the earliest representable time.
struct DateTime {
    static constexpr int64_t TICKS_PER_SECOND = 10'000'000;

    int64_t ticks = 0;

    static constexpr DateTime minValue() { return DateTime{0}; }
    static DateTime fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;

    /// Whole seconds from other to this, the fraction dropped (toward zero).
    int64_t secondsSince(DateTime other) const { return (ticks - other.ticks) / TICKS_PER_SECOND; }
    double secondsSinceExact(DateTime other) const {
        return static_cast<double>(ticks - other.ticks) / TICKS_PER_SECOND;
    }
    DateTime addSeconds(double seconds) const;

    /// This local time as UTC milliseconds since 1970-01-01, through the machine's time zone
    /// (in an hour that a clock change repeats, the zone's first reading).
    int64_t toUnixMillis() const;

    /// "2026-01-01 12:00:00"
    std::string toString() const;

    auto operator<=>(const DateTime&) const = default;
};

} // namespace ghost
