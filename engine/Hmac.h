#pragma once

#include <string>
#include <string_view>

namespace ghost {

/// Message authentication for request bodies. Free functions, any thread.

/// HMAC-SHA256 of message under key, as 64 lowercase hex characters.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

/// Equal texts, compared in a time that does not depend on where they first differ.
bool equalInConstantTime(std::string_view a, std::string_view b);

} // namespace ghost
