#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Bridge.h"

namespace ghost::testing {

/// Stands in for the platform's bridge class and records every call it is given. Register it
/// under the bridge's class name before the SDK opens its handle, so the SDK keeps to it.
class RecordingBridge : public BridgeClass {
public:
    struct Call {
        std::string method;
        BridgeArgs args;
        /// The arguments as texts: null as "<null>", numbers in decimal.
        std::vector<std::string> texts() const;
    };
    /// An analytics event: its name and its parameter string.
    struct Event {
        std::string name;
        std::string params;
    };

    void callStatic(std::string_view method, const BridgeArgs& args) override;

    std::vector<Call> callsOf(std::string_view method) const;
    /// The analytics events ("reportEvent" calls), in order.
    std::vector<Event> events() const;
    std::vector<std::string> eventNames() const;

    std::vector<Call> calls;
};

} // namespace ghost::testing
