/*
 * Turns a count of 100-nanosecond ticks into calendar fields and back with integer arithmetic.
 * Each field getter recomputes its value from the ticks, going through whole seconds to a day
 * number or a second of the day. Only the conversion to Unix time consults the machine's time
 * zone.
 */
#include "engine/DateTime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace ghost {

namespace {

constexpr int64_t SECONDS_PER_DAY = 86'400;
// Days from 0001-01-01 to 1970-01-01.
constexpr int64_t UNIX_EPOCH_DAYS = 719'162;

// Proleptic Gregorian calendar, days relative to 1970-01-01.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day comes last and one formula fits the month
    // lengths. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 *
    // 146097 + 135080 - 719468 gives 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

Civil civilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: doy 306 gives mp 10, which is January, and the return line then
    // raises the year by one.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Rounds toward negative infinity, where plain division rounds toward zero. Tick -1 thus belongs
// to second -1, for which secondOfDay gives 86399, the last second of the day before.
int64_t floorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t totalSeconds(int64_t ticks) {
    return floorDiv(ticks, DateTime::TICKS_PER_SECOND);
}

int64_t secondOfDay(int64_t ticks) {
    const int64_t s = totalSeconds(ticks);
    return s - floorDiv(s, SECONDS_PER_DAY) * SECONDS_PER_DAY;
}

Civil civil(int64_t ticks) {
    return civilFromDays(floorDiv(totalSeconds(ticks), SECONDS_PER_DAY) - UNIX_EPOCH_DAYS);
}

} // namespace

DateTime DateTime::fromCivil(int year, int month, int day, int hour, int minute, int second) {
    const int64_t days =
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + UNIX_EPOCH_DAYS;
    // The time fields are added without a range check: hour 24 gives midnight of the next day.
    const int64_t seconds = days * SECONDS_PER_DAY + hour * 3600LL + minute * 60LL + second;
    return DateTime{seconds * TICKS_PER_SECOND};
}

int DateTime::year() const {
    return civil(ticks).year;
}
int DateTime::month() const {
    return civil(ticks).month;
}
int DateTime::day() const {
    return civil(ticks).day;
}
int DateTime::hour() const {
    return static_cast<int>(secondOfDay(ticks) / 3600);
}
int DateTime::minute() const {
    return static_cast<int>(secondOfDay(ticks) / 60 % 60);
}
int DateTime::second() const {
    return static_cast<int>(secondOfDay(ticks) % 60);
}

DateTime DateTime::addSeconds(double seconds) const {
    return DateTime{ticks + std::llround(seconds * static_cast<double>(TICKS_PER_SECOND))};
}

int64_t DateTime::toUnixMillis() const {
    std::tm local{};
    local.tm_year = year() - 1900;
    local.tm_mon = month() - 1;
    local.tm_mday = day();
    local.tm_hour = hour();
    local.tm_min = minute();
    local.tm_sec = second();
    // A negative value lets mktime decide whether daylight saving applies.
    local.tm_isdst = -1;
    std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1)) {
        // Outside what the zone can convert: read the fields as UTC rather than give nothing.
        local.tm_isdst = 0;
        seconds = timegm(&local);
    }
    // mktime works in whole seconds, so the milliseconds come from the ticks: a remainder of
    // 2,345,678 adds 234.
    const int64_t fraction = ticks % TICKS_PER_SECOND;
    return static_cast<int64_t>(seconds) * 1000 + fraction / (TICKS_PER_SECOND / 1000);
}

std::string DateTime::toString() const {
    const Civil c = civil(ticks);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, hour(), minute(),
                  second());
    return buf;
}

} // namespace ghost
