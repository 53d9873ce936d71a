/*
 * Checks the size and bracket depth of a JSON text in one linear scan and hands it to the parser
 * only if both are inside the limits. parseJson logs the refusals that parseJsonChecked reports,
 * and that one takes them from jsonRefusal.
 */
#include "engine/Json.h"

#include "engine/Log.h"

namespace ghost {

std::optional<std::string> jsonRefusal(std::string_view text, const JsonLimits& limits) {
    if (text.size() > limits.maxBytes) return "larger than " + std::to_string(limits.maxBytes) + " bytes";
    // Brackets inside strings are not structure; outside them the count is the parser's depth,
    // since anything the parser accepts has balanced, string-delimited brackets.
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit itself still passes: with maxDepth 2, "[[" reaches 2 and goes on, while a
            // third "[" makes 3 and is refused.
            if (++depth > limits.maxDepth)
                return "nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closer at depth 0 never gets here, since the unsigned count would wrap; the parser
            // rejects such text.
            --depth;
        }
    }
    return std::nullopt;
}

JsonResult parseJsonChecked(std::string_view text, const JsonLimits& limits) {
    JsonResult result;
    if (auto refusal = jsonRefusal(text, limits)) {
        result.refusal = std::move(*refusal);
        return result;
    }
    // The false turns parse exceptions off, so malformed text yields a discarded value.
    result.value = nlohmann::ordered_json::parse(text, nullptr, false);
    return result;
}

std::optional<nlohmann::ordered_json> parseJson(std::string_view text, std::string_view source,
                                                const JsonLimits& limits) {
    JsonResult result = parseJsonChecked(text, limits);
    if (result.refused()) {
        Log::error("json: " + std::string(source) + " refused: " + result.refusal);
        return std::nullopt;
    }
    // Malformed text also ends here, so callers must check for a discarded value as well as for no
    // value.
    return std::move(result.value);
}

} // namespace ghost
