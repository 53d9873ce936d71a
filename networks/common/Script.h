#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ghost::networks {

/// One operation a client was asked for, with its arguments as text.
struct CallRecord {
    std::string network;   ///< "admob", "topon" or "unityads"
    std::string operation; ///< e.g. "loadAd", "showBannerAd"
    std::vector<std::string> args;

    /// "network.operation(arg1, arg2)".
    std::string toString() const;
    bool operator==(const CallRecord&) const = default;
};

/// The script driver's record of every call the clients received, in order. Events and
/// notices are raised by hand through each network's script functions (admob::script,
/// topon::script, unityads::script). Thread-safe.
class Script {
public:
    std::vector<CallRecord> calls() const;
    /// Calls to one network, in order.
    std::vector<CallRecord> calls(std::string_view network) const;
    /// Calls of one operation of one network, in order.
    std::vector<CallRecord> calls(std::string_view network, std::string_view operation) const;
    size_t count(std::string_view network, std::string_view operation) const;
    void clear();

    void record(CallRecord call);

private:
    mutable std::mutex m_mutex;
    std::vector<CallRecord> m_calls;
};

} // namespace ghost::networks
