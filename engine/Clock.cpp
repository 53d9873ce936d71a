/*
 * Supplies elapsed seconds and local wall time in 100 ns ticks since 0001-01-01, read from the
 * system or moved by hand under a mutex.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace ghost {

namespace {
// Seconds from 0001-01-01 to 1970-01-01.
constexpr int64_t UNIX_EPOCH_SECONDS = 62'135'596'800LL;
constexpr int64_t TICKS_PER_SECOND = 10'000'000;

int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

SystemClock::SystemClock() : m_startNanos(steadyNanos()) {}

double SystemClock::monotonicSeconds() const {
    // Subtracting as integers first keeps nanoseconds that a double would round away in a large
    // count.
    return static_cast<double>(steadyNanos() - m_startNanos) * 1e-9;
}

int64_t SystemClock::localTicks() const {
    auto now = std::chrono::system_clock::now();
    auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    int64_t seconds = sinceEpoch / 1'000'000'000;
    int64_t subTicks = (sinceEpoch % 1'000'000'000) / 100;
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    long offset = 0;
    // If the conversion fails, the offset stays 0 and the result is in UTC.
    if (localtime_r(&t, &local)) offset = local.tm_gmtoff;
    // At UTC+1, 1.5 s after the Unix epoch gives (1 + 3600 + 62135596800) * 10000000 + 5000000 =
    // 621356004015000000.
    return (seconds + offset + UNIX_EPOCH_SECONDS) * TICKS_PER_SECOND + subTicks;
}

ManualClock::ManualClock(int64_t startTicks) : m_ticks(startTicks) {}

double ManualClock::monotonicSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_seconds;
}

int64_t ManualClock::localTicks() const {
    std::lock_guard lock(m_mutex);
    return m_ticks;
}

void ManualClock::advance(double seconds) {
    // Written as a negation so that NaN is rejected along with zero and negative steps.
    if (!(seconds > 0.0)) return;
    std::lock_guard lock(m_mutex);
    m_seconds += seconds;
    m_ticks += std::llround(seconds * static_cast<double>(TICKS_PER_SECOND));
}

// Leaves m_seconds alone, so wall time can jump either way while monotonic time holds.
void ManualClock::setLocalTicks(int64_t ticks) {
    std::lock_guard lock(m_mutex);
    m_ticks = ticks;
}

} // namespace ghost
