#pragma once

#include <string>

namespace ghost::topon {

/// Start-up of the TopOn client, process-wide.
class ATSDK {
public:
    static void setChannel(const std::string& channel);
    static void setLogDebug(bool enabled);
    /// Starts the client. Loads made before start-up fail with a load-failed notice.
    static void initSDK(const std::string& appId, const std::string& appKey);
    static bool isInitialized();
};

} // namespace ghost::topon
