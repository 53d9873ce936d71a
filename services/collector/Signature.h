#pragma once

#include <string>
#include <string_view>

namespace ghost::services::collector {

/// The batch signature: "sha256=" + the lowercase hex HMAC-SHA256 of the body bytes under the
/// write key.
class Signature {
public:
    static std::string sign(std::string_view key, std::string_view body);
    /// True only for a header that is exactly the signature of body; compared in constant time.
    static bool verify(std::string_view key, std::string_view body, std::string_view header);
};

} // namespace ghost::services::collector
