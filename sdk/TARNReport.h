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
    /// The tag of the reporter's log lines.
    static inline const std::string TAG = "TARNUnityReport";
    /// The vendor every event is addressed to.
    static inline const std::string VD_UMENG = "umeng";
    /// Event name: the start button was pressed.
    static inline const std::string EVENTNAME_STARTBUTTONDOWN = "StartButtonDown";
    /// Event name: a level button was pressed.
    static inline const std::string EVENTNAME_LEVELBUTTONDOWN = "LevelButtonDown";
    /// Event name: an ad event of the mediation layer.
    static inline const std::string EVENTNAME_ADEVENT = "ADEVENT";
    /// Event name prefix of the show-or-load facade ("ADSHOW_<placement>_show").
    static inline const std::string EVENTNAME_ADSHOW = "ADSHOW";
    /// reportLevel status: the level was entered.
    static inline const std::string LEVEL_STATUS_ENTER = "0";
    /// reportLevel status: the level was won.
    static inline const std::string LEVEL_STATUS_WIN = "1";
    /// reportLevel status: the level was lost.
    static inline const std::string LEVEL_STATUS_LOST = "-1";
    /// reportBouns source: coins a rewarded video gave.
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
    ///
    /// Reports eventName with its pairs (null: none) through the bridge; on the desktop it is
    /// stored in the data folder's "events.db" and uploaded when a collector is set. Main thread.
    static void reportEvent(const OptString& eventName, const EventParams* eventParam = nullptr);
    /// reportEvent with the pairs given by reference.
    static void reportEvent(const OptString& eventName, const EventParams& eventParam) {
        reportEvent(eventName, &eventParam);
    }
    /// Adds "RunCount" = AppRunCount to the caller's own params (which keep it), or to a fresh
    /// set when given none. The params must not hold "RunCount" already.
    static void reportEventWithRunCount(const OptString& eventName, EventParams* eventParam = nullptr);

    /// A payment: event "um_plus_game_pay" with game_cash (money paid), game_source, game_coin
    /// (coins bought), game_item, game_amount, game_level and game_user_level.
    static void reportPay(int32_t cash, int32_t source, int32_t coin, const OptString& item, int32_t amount,
                          const OptString& level, const OptString& user_level);
    /// An item bought with coins: "um_plus_game_buy" with game_item, game_amount, game_coin
    /// (its price), game_level and game_user_level.
    static void reportBuy(const OptString& item, int32_t amount, const OptString& coin,
                          const OptString& level, const OptString& user_level);
    /// An item used: "um_plus_game_use" with the keys of reportBuy.
    static void reportUse(const OptString& item, int32_t amount, const OptString& coin,
                          const OptString& level, const OptString& user_level);
    /// A level entered, won or lost (status LEVEL_STATUS_*): "um_plus_game_level" with
    /// game_level, game_status, game_duration (whole milliseconds) and game_user_level.
    static void reportLevel(const OptString& level, const OptString& status, const OptString& duration,
                            const OptString& user_level);
    /// Coins given (source, e.g. VIRCOIN_CHANNEL_REWARDVIDEO): "um_plus_game_bonus" with
    /// game_bonus_source, game_coin, game_level and game_user_level.
    static void reportBouns(int32_t source, int32_t coin, const OptString& level,
                            const OptString& user_level);

    /// Back to the state at program start (javaClassName and the handle).
    static void resetState();

private:
    static ghost::BridgeHandle s_AJClass;
};

} // namespace Tarn
