#pragma once

#include <functional>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {

/// Start-up of the AdMob client, process-wide.
class MobileAds {
public:
    using InitializationCallback = std::function<void(const InitializationStatus&)>;
    /// Starts the client; the callback runs once on the client's own thread when start-up is
    /// complete. Calling again starts nothing new but still calls its callback.
    static void initialize(InitializationCallback onComplete);
    static bool isInitialized();
};

} // namespace ghost::admob
