#pragma once

// What the fuzz targets share: one quiet headless engine for the whole run, and the split of
// one input into the several texts a target feeds.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "testing/HeadlessEngine.h"

namespace ghost::fuzz {

/// The one engine of the run, made on first use; the log goes nowhere.
inline testing::HeadlessEngine& engine() {
    static const auto headless = [] {
        auto made = std::make_unique<testing::HeadlessEngine>();
        Log::clearSinks();
        return made;
    }();
    return *headless;
}

/// Sends the log nowhere for the rest of the run, for a target that needs no engine.
inline void quietLog() {
    static const bool quiet = [] {
        Log::clearSinks();
        return true;
    }();
    (void)quiet;
}

inline std::string_view textOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The input cut at each NUL byte into exactly parts texts (the last ones empty when the input
/// has fewer NULs; the last one keeps any further NULs).
inline std::vector<std::string> splitInput(std::string_view input, size_t parts) {
    std::vector<std::string> out;
    while (out.size() + 1 < parts) {
        const auto nul = input.find('\0');
        out.emplace_back(input.substr(0, nul));
        input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
    }
    out.emplace_back(input);
    return out;
}

/// Stops the run like a failed assertion when a property the input must not break is broken.
inline void require(bool property) {
    if (!property) __builtin_trap();
}

} // namespace ghost::fuzz
