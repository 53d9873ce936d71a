#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ghost::services::collector {

/// Inflates one gzip member with a bound on what it may grow to, so a small body cannot
/// unfold into a large one (a gzip bomb).
class Gzip {
public:
    enum class Result { Ok, Malformed, Truncated, TooLarge };

    /// out holds the inflated bytes on Ok. TooLarge once the output passes maxBytes, or passes
    /// maxRatio times the input's size beyond ratioFloorBytes. Bytes after the member are
    /// Malformed. [Units: bytes]
    static Result inflate(std::string_view in, std::string& out, size_t maxBytes, size_t maxRatio,
                          size_t ratioFloorBytes);
    /// For tests and the load generator.
    static std::string deflate(std::string_view in);
};

} // namespace ghost::services::collector
