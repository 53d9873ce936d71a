#pragma once

/// The Unity Ads client's inner working.
namespace ghost::unityads::detail {

inline constexpr const char* NETWORK = "unityads";
inline constexpr const char* DISPLAY_NAME = "Unity Ads";

void resetClient();

} // namespace ghost::unityads::detail
