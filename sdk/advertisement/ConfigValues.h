#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "sdk/TarnTypes.h"

namespace Tarn::advertisement {

/// Whether a configuration value is an integer that fits 32 signed bits.
inline bool isInt32(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    if (!value.is_number_integer()) return false;
    const auto v = value.get<int64_t>();
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

/// The 32-bit integer under key of object; false, leaving out alone, when it is absent or
/// not such an integer.
inline bool readInt32(const Json& object, const char* key, int32_t& out) {
    if (!object.is_object()) return false;
    const auto it = object.find(key);
    if (it == object.end() || !isInt32(*it)) return false;
    out = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

/// TopOn's application id text: the app id and the app key joined by "|" (a further "|" ends
/// the key). hasKey is false when there is no "|".
struct TopOnAppId {
    std::string id;
    std::string key;
    bool hasKey = false;

    static TopOnAppId split(const std::string& text) {
        const auto bar = text.find('|');
        if (bar == std::string::npos) return {text, std::string(), false};
        const auto keyEnd = text.find('|', bar + 1);
        return {text.substr(0, bar),
                text.substr(bar + 1, keyEnd == std::string::npos ? std::string::npos : keyEnd - bar - 1),
                true};
    }
};

} // namespace Tarn::advertisement
