#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ghost {

/// The one door every JSON text passes on its way in (files, stored copies, remote answers).
/// It refuses a text that is too large or nested too deep before the parser sees it, so a
/// value that passed can be copied, compared and dumped by the library's recursive code.
/// Free functions, any thread.

/// Deepest nesting of arrays and objects that passes [Limit: >= 1] [Units: levels]. The
/// shipped files nest at most 5 levels.
inline constexpr std::size_t MAX_JSON_DEPTH = 64;
/// Largest text that passes [Limit: >= 1] [Units: bytes]. The shipped files are under 2 KB.
inline constexpr std::size_t MAX_JSON_BYTES = std::size_t{1024} * 1024;

struct JsonLimits {
    std::size_t maxBytes = MAX_JSON_BYTES;
    std::size_t maxDepth = MAX_JSON_DEPTH;
};

/// Why text may not pass ("nested deeper than 64 levels", "larger than 1048576 bytes"), or
/// no value when it is inside the limits. A cheap scan, no parse.
std::optional<std::string> jsonRefusal(std::string_view text, const JsonLimits& limits = {});

/// The outcome of one pass through the door, for callers that word their own error line.
struct JsonResult {
    /// Discarded when refused or when the text is not JSON.
    nlohmann::ordered_json value = nlohmann::ordered_json::value_t::discarded;
    /// The limit that refused the text; empty when it was parsed.
    std::string refusal;
    bool refused() const { return !refusal.empty(); }
};

/// Parses text inside the limits; writes no log line.
JsonResult parseJsonChecked(std::string_view text, const JsonLimits& limits = {});

/// Parses text inside the limits: the value, discarded when the text is not JSON (the caller
/// words that error). Text outside the limits is not parsed: one error line
/// "json: <source> refused: <reason>" and no value.
std::optional<nlohmann::ordered_json> parseJson(std::string_view text, std::string_view source,
                                                const JsonLimits& limits = {});

} // namespace ghost
