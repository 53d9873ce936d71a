#pragma once

#include <cstdint>
#include <string>

#include "engine/Bridge.h"
#include "sdk/TarnTypes.h"

namespace Tarn {

/// Analytics reporting: turns an event (a name and ordered text pairs) into one
/// "reportEvent" call on the platform bridge, addressed to the vendor "umeng", and offers
/// typed shortcuts for the standard game events. Static members only; main thread only.
/// The call is synchronous: the pairs are read once during the call and not kept.
class TARNReport {
public:
    static inline const std::string TAG = "TARNUnityReport";
    static inline const std::string VD_UMENG = "umeng";
    static inline const std::string EVENTNAME_STARTBUTTONDOWN = "StartButtonDown";
    static inline const std::string EVENTNAME_LEVELBUTTONDOWN = "LevelButtonDown";
    static inline const std::string EVENTNAME_ADEVENT = "ADEVENT";
    static inline const std::string EVENTNAME_ADSHOW = "ADSHOW";
    static inline const std::string LEVEL_STATUS_ENTER = "0";
    static inline const std::string LEVEL_STATUS_WIN = "1";
    static inline const std::string LEVEL_STATUS_LOST = "-1";
    static constexpr int VIRCOIN_CHANNEL_REWARDVIDEO = 2;
    /// The longest event name a collector takes, in bytes; longer names are warned about.
    static constexpr size_t EVENT_NAME_MAX_BYTES = 128;

    /// The bridge class the events go to; read when the handle is first opened.
    static std::string javaClassName;

    /// The bridge handle, opened on javaClassName on first use and kept for the run.
    static const ghost::BridgeHandle& m_AJClass();

    /// "reporter,unity" then "|key,value" per pair in order, nothing escaped; an absent value
    /// writes "|key,". Null or empty params give the head alone.
    static std::string buildParamString(const EventParams* eventParam);

    /// In debug mode (the global configuration's "debug"), an event that the parameter string
    /// cannot carry as meant gets one warning line per fault before it is sent as it is: an
    /// empty name, a name over EVENT_NAME_MAX_BYTES, a "|" or "," or a control character in a
    /// key or value (a value "x|item,sword" would read as a second pair).
    static void reportEvent(const OptString& eventName, const EventParams* eventParam = nullptr);
    static void reportEvent(const OptString& eventName, const EventParams& eventParam) {
        reportEvent(eventName, &eventParam);
    }
    /// Adds "RunCount" = AppRunCount to the caller's own params (which keep it), or to a fresh
    /// set when given none. The params must not hold "RunCount" already.
    static void reportEventWithRunCount(const OptString& eventName, EventParams* eventParam = nullptr);

    static void reportPay(int32_t cash, int32_t source, int32_t coin, const OptString& item, int32_t amount,
                          const OptString& level, const OptString& user_level);
    static void reportBuy(const OptString& item, int32_t amount, const OptString& coin,
                          const OptString& level, const OptString& user_level);
    static void reportUse(const OptString& item, int32_t amount, const OptString& coin,
                          const OptString& level, const OptString& user_level);
    static void reportLevel(const OptString& level, const OptString& status, const OptString& duration,
                            const OptString& user_level);
    static void reportBouns(int32_t source, int32_t coin, const OptString& level,
                            const OptString& user_level);

    /// Back to the state at program start (javaClassName and the handle).
    static void resetState();

private:
    static ghost::BridgeHandle s_AJClass;
};

} // namespace Tarn
