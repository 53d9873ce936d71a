/*
 * Turns a series of frame starts into a histogram of frame durations and a short list of the
 * longest frames. The start of a frame closes the one before it, so the running frame is missing
 * from every figure until the next start. Between two starts, sleeps and causes gather in the
 * shared state; closing the frame then moves it into the bins, the list and the last frame at
 * once. Percentiles are read from the bins, while the maximum comes from the list and is exact.
 */
#include "engine/FrameStats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace ghost {

namespace {

using Clock = std::chrono::steady_clock;
using Frame = FrameStats::Frame;

/// Width of a histogram bin. [Units: s] Finer than any frame budget is split into.
constexpr double BIN_SECONDS = 50e-6;
/// Bins; longer frames share the last one and are told by the longest list. [Units: bins]
constexpr size_t BINS = 20000;

struct State {
    // Off leaves the bins empty, so code that indexes them must check this flag or inFrame first.
    bool on = false;
    bool inFrame = false;
    Clock::time_point start;
    Clock::duration slept{};
    Frame current;
    Frame last;
    uint64_t frames = 0;
    uint64_t pictures = 0;
    std::vector<uint32_t> bins;
    std::vector<Frame> longest;
};

State& state() {
    static State s;
    return s;
}

// Does nothing before the first start, when no frame is open. The duration is held at zero or
// more, because a sleep longer than the frame would give a negative bin index.
void endFrame(State& s, Clock::time_point now) {
    if (!s.inFrame) return;
    s.current.seconds = std::chrono::duration<double>(now - s.start - s.slept).count();
    s.current.seconds = std::max(s.current.seconds, 0.0);
    // Rounds to the nearest bin: 16.7 ms / 50 us = 334. From about 1 s on, frames land in bin
    // 19999.
    const auto bin = std::min(BINS - 1, static_cast<size_t>(std::lround(s.current.seconds / BIN_SECONDS)));
    ++s.bins[bin];
    ++s.frames;
    auto& l = s.longest;
    if (l.size() < FrameStats::KEPT_LONGEST || s.current.seconds > l.back().seconds) {
        // Inserts before the first strictly shorter frame, so the list stays longest first and
        // equal frames keep their order of arrival.
        auto at =
            std::find_if(l.begin(), l.end(), [&](const Frame& f) { return f.seconds < s.current.seconds; });
        l.insert(at, s.current);
        if (l.size() > FrameStats::KEPT_LONGEST) l.pop_back();
    }
    s.last = s.current;
    s.inFrame = false;
}

std::string ms(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

} // namespace

void FrameStats::enable(bool on) {
    State& s = state();
    // Turning it off also drops all results, so read them first.
    s = State{};
    s.on = on;
    if (on) s.bins.assign(BINS, 0);
}

bool FrameStats::enabled() {
    return state().on;
}

void FrameStats::frameStart(uint64_t number) {
    if (state().on) frameStartAt(number, Clock::now());
}

void FrameStats::frameStartAt(uint64_t number, Clock::time_point now) {
    State& s = state();
    if (!s.on) return;
    // Must come before the fields below are overwritten, as it still needs the old start and
    // sleep.
    endFrame(s, now);
    s.inFrame = true;
    s.start = now;
    s.slept = {};
    s.current = Frame{number, 0.0, 0};
}

void FrameStats::slept(Clock::duration d) {
    if (State& s = state(); s.on && s.inFrame) s.slept += d;
}

void FrameStats::note(Cause cause) {
    if (State& s = state(); s.on && s.inFrame) s.current.causes |= cause;
}

void FrameStats::pictureShown() {
    if (State& s = state(); s.on) ++s.pictures;
}

Frame FrameStats::last() {
    return state().last;
}

uint64_t FrameStats::count() {
    return state().frames;
}

double FrameStats::percentile(double share) {
    const State& s = state();
    if (s.frames == 0) return 0.0;
    // A zero-based rank among the sorted frames: with 10 frames and share 0.9, 0.9 * 9 = 8.1 gives
    // 8, so the loop stops at the bin holding the ninth shortest.
    const auto wanted =
        static_cast<uint64_t>(std::clamp(share, 0.0, 1.0) * static_cast<double>(s.frames - 1));
    uint64_t seen = 0;
    for (size_t i = 0; i < s.bins.size(); ++i) {
        seen += s.bins[i];
        if (seen > wanted) return static_cast<double>(i) * BIN_SECONDS;
    }
    return s.longest.empty() ? 0.0 : s.longest.front().seconds;
}

uint64_t FrameStats::pictures() {
    return state().pictures;
}

std::vector<Frame> FrameStats::longest() {
    return state().longest;
}

std::string FrameStats::causeNames(uint8_t causes) {
    static constexpr std::array<std::pair<uint8_t, const char*>, 4> NAMES{
        {{LEVEL_START, "level start"}, {MESH, "mesh"}, {ART, "art"}, {RESIZE, "resize"}}};
    std::string out;
    for (const auto& [bit, name] : NAMES) {
        if ((causes & bit) == 0) continue;
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out.empty() ? "-" : out;
}

std::vector<std::string> FrameStats::report(size_t longestShown) {
    std::vector<std::string> lines;
    const State& s = state();
    lines.push_back("frames: " + std::to_string(s.frames) + ", p50 " + ms(percentile(0.5)) + ", p90 " +
                    ms(percentile(0.9)) + ", p99 " + ms(percentile(0.99)) + ", max " +
                    ms(s.longest.empty() ? 0.0 : s.longest.front().seconds));
    if (s.pictures > 0) lines.push_back("pictures: " + std::to_string(s.pictures));
    for (size_t i = 0; i < std::min(longestShown, s.longest.size()); ++i) {
        const Frame& f = s.longest[i];
        lines.push_back("longest: frame " + std::to_string(f.number) + ", " + ms(f.seconds) + ", " +
                        causeNames(f.causes));
    }
    return lines;
}

} // namespace ghost
