#pragma once

#include <functional>

#include "networks/admob/AdTypes.h"

namespace ghost::admob {

/// Whether requests are to be treated as directed at children.
enum class TagForChildDirectedTreatment { Unspecified, True, False };

/// Settings that apply to every ad request made after they are set, process-wide.
struct RequestConfiguration {
    TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
    /// Requests ask for non-personalised ads only.
    bool nonPersonalizedAds = false;
};

/// Start-up of the AdMob client, process-wide.
class MobileAds {
public:
    using InitializationCallback = std::function<void(const InitializationStatus&)>;
    /// Starts the client; the callback runs once on the client's own thread when start-up is
    /// complete. Calling again starts nothing new but still calls its callback.
    static void initialize(InitializationCallback onComplete);
    static bool isInitialized();
    /// Applies to the requests made from now on; may come before initialize.
    static void setRequestConfiguration(const RequestConfiguration& configuration);
    static RequestConfiguration getRequestConfiguration();
};

} // namespace ghost::admob
