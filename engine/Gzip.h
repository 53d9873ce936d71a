#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ghost {

/// Gzip streams (RFC 1952) in memory, for request bodies. Free functions, any thread.

/// The bytes compressed as one gzip member; no value only when the compressor cannot start.
std::optional<std::string> gzipCompress(std::string_view bytes);

/// The bytes of a gzip stream; no value when it is not one, is cut short, or would decompress
/// to more than maxBytes (a small body that unpacks to a huge one is refused before it is).
std::optional<std::string> gzipDecompress(std::string_view bytes, size_t maxBytes);

} // namespace ghost
