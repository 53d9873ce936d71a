#pragma once

#include <map>
#include <string>

namespace ghost::topon {

/// Text-to-text extras of a load request.
using ATExtras = std::map<std::string, std::string>;

/// A banner size; usesPixel says the numbers are screen pixels, not density-independent.
struct ATSize {
    int width = 0;
    int height = 0;
    bool usesPixel = true;
    bool operator==(const ATSize&) const = default;
};

/// Extras of a banner load: the size the banner is requested at.
struct ATBannerExtras {
    ATSize bannerSize;
};

/// Screen edge a banner is shown at.
enum class ATBannerPosition { Top, Bottom };

/// Keys of the callback information that carry what an impression earned: the value in
/// millionths of the currency unit, the ISO 4217 currency and the value's precision.
inline constexpr const char* INFO_VALUE_MICROS = "value_micros";
inline constexpr const char* INFO_CURRENCY = "currency";
inline constexpr const char* INFO_PRECISION = "precision";

/// The callback information record that many notices carry: network, unit and revenue
/// details as text pairs.
struct ATCallbackInfo {
    std::map<std::string, std::string> fields;
    /// The pairs as a JSON object text.
    std::string toString() const;
};

} // namespace ghost::topon
