#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace ghost {

/// Wall time of the frames of a run, kept when asked for (--frame-stats), with what made
/// the long ones long. A frame runs from the start of one engine frame to the start of the
/// next, less the time the loop slept in between, so drawing and presenting count. Its
/// causes are what was noted while it ran. Process-wide; main thread only.
class FrameStats {
public:
    enum Cause : uint8_t {
        LEVEL_START = 1, ///< a level's objects started
        MESH = 2,        ///< a navigation mesh was built or waited for
        ART = 4,         ///< drawings were rasterised anew
        RESIZE = 8,      ///< the window changed size
    };
    struct Frame {
        uint64_t number = 0; ///< the engine's frame count when it started
        double seconds = 0.0;
        uint8_t causes = 0;
    };

    /// Off (the default): every other call does nothing. Turning it on starts afresh.
    static void enable(bool on);
    static bool enabled();

    /// The engine's frame number starts: the frame before it ends.
    static void frameStart(uint64_t number);
    /// The same at a given instant, for callers that keep their own clock.
    static void frameStartAt(uint64_t number, std::chrono::steady_clock::time_point now);
    /// The loop slept between frames; left out of the frame.
    static void slept(std::chrono::steady_clock::duration d);
    static void note(Cause cause);
    /// A window showed a new picture in the running frame (a calm one shows fewer than frames).
    static void pictureShown();

    /// The frame ended last (number 0 before any).
    static Frame last();
    /// Frames ended so far.
    static uint64_t count();
    /// Pictures a window showed so far.
    static uint64_t pictures();
    /// Seconds that share (0..1) of the ended frames last at most, to the nearest 50 us;
    /// 0 without frames.
    static double percentile(double share);
    /// The longest ended frames, longest first (at most KEPT_LONGEST).
    static std::vector<Frame> longest();
    /// A few lines for people: percentiles, the pictures a window showed (when it showed
    /// any), then the longest frames with their causes.
    static std::vector<std::string> report(size_t longestShown = 5);
    /// "level start, mesh" and so on; "-" for none.
    static std::string causeNames(uint8_t causes);

    static constexpr size_t KEPT_LONGEST = 10;
};

} // namespace ghost
