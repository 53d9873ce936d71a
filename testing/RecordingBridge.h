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
    /// One call the SDK made on the bridge.
    struct Call {
        std::string method; ///< the bridge method's name ("reportEvent", "mailString", ...)
        BridgeArgs args;    ///< its arguments, in order
        /// The arguments as texts: null as "<null>", numbers in decimal.
        std::vector<std::string> texts() const;
    };
    /// An analytics event: its name and its parameter string.
    struct Event {
        std::string name;   ///< the event's name
        std::string params; ///< its parameter string ("reporter,unity|key,value...")
    };

    /// Records the call; answers nothing.
    void callStatic(std::string_view method, const BridgeArgs& args) override;

    /// The calls of method, in the order they were made.
    std::vector<Call> callsOf(std::string_view method) const;
    /// The analytics events ("reportEvent" calls), in order.
    std::vector<Event> events() const;
    /// The names of events(), in order.
    std::vector<std::string> eventNames() const;

    /// Every call so far, in order; a test may clear it.
    std::vector<Call> calls;
};

} // namespace ghost::testing
