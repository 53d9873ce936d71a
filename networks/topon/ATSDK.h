#pragma once

#include <string>

namespace ghost::topon {

/// How much of the player's data the client may use for its ads.
enum class ATGDPRLevel { Personalized, Nonpersonalized };

/// Start-up of the TopOn client, process-wide.
class ATSDK {
public:
    static void setChannel(const std::string& channel);
    static void setLogDebug(bool enabled);
    /// Starts the client. Loads made before start-up fail with a load-failed notice.
    static void initSDK(const std::string& appId, const std::string& appKey);
    static bool isInitialized();
    /// Applies to the loads made from now on; may come before initSDK.
    static void setGDPRLevel(ATGDPRLevel level);
    static ATGDPRLevel getGDPRLevel();
};

} // namespace ghost::topon
