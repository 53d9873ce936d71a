#pragma once

#include <cstdint>
#include <mutex>

namespace ghost {

/// Where the engine takes its time from. Frame time is monotonic seconds; the local wall
/// clock is counted in 100-nanosecond ticks since 0001-01-01 00:00 local time.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since the clock was made; never goes back.
    virtual double monotonicSeconds() const = 0;
    /// Local wall-clock time in 100-ns ticks since 0001-01-01 00:00.
    virtual int64_t localTicks() const = 0;
};

/// The machine's clocks (steady clock and local time zone).
class SystemClock final : public Clock {
public:
    SystemClock();
    double monotonicSeconds() const override;
    int64_t localTicks() const override;

private:
    int64_t m_startNanos;
};

/// A clock that moves only when told: "31 seconds later" is one call. Thread-safe, so a
/// simulated network thread may read it.
class ManualClock final : public Clock {
public:
    /// Starts at monotonic 0 and at the given wall time (default 2026-01-01 12:00 local).
    explicit ManualClock(int64_t startTicks = DEFAULT_START_TICKS);
    double monotonicSeconds() const override;
    int64_t localTicks() const override;

    /// Moves both the monotonic and the wall clock forward.
    void advance(double seconds);
    void setLocalTicks(int64_t ticks);

    static constexpr int64_t DEFAULT_START_TICKS = 639'028'656'000'000'000LL;

private:
    mutable std::mutex m_mutex;
    double m_seconds = 0.0;
    int64_t m_ticks;
};

} // namespace ghost
