#pragma once

#include <string>

namespace Tarn {

/// What the last remote refresh did at one endpoint of the configuration service.
struct RemoteRefreshEndpoint {
    bool requested = false;
    bool answered = false;  ///< a reply with a success status arrived
    bool unchanged = false; ///< the reply equals the stored copy
    bool applied = false;
    bool stored = false;
    std::string url;
    std::string error;  ///< the request's error text when it failed
    std::string answer; ///< the reply's text
};

/// The outcome of the last global refresh and of the advertising refresh it ran, for
/// callers that report on it (the refresh command). Each refresh task resets its endpoint
/// when it starts. Main thread only.
struct RemoteRefreshStatus {
    RemoteRefreshEndpoint global;
    RemoteRefreshEndpoint advertising;

    static RemoteRefreshStatus& last();
};

} // namespace Tarn
