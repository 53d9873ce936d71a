/*
 * Turns game events into a name and one parameter string and sends them over the bridge. The
 * reports for paying, buying, using, levels and bonuses each build an EventParams with fixed keys
 * and end in reportEvent, which does the joining and the bridge call. The handle is opened by the
 * first event and dropped by resetState, which runs from the hook that TARNManager registers, so
 * the two classes are reset together.
 */
#include "sdk/TARNReport.h"

#include <string>

#include "sdk/BridgeClassName.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/bridge/DesktopBridge.h"

namespace Tarn {

namespace {

// Has the same "key,value" form as the pairs added behind it, so the string is never empty, even
// for an event without parameters.
const std::string PARAM_HEAD = "reporter,unity";

ghost::BridgeArg textArg(const OptString& s) {
    if (s) return *s;
    return std::monostate{};
}

/// What in a key or value would change how the parameter string reads, or nothing.
const char* fieldFault(std::string_view text) {
    // Stops at the first fault, so a text with several of them gives one warning.
    for (const char c : text) {
        if (c == '|' || c == ',') return "a separator (\"|\" or \",\") that splits the pair";
        // The cast matters where char is signed: the UTF-8 byte 0xC3 would read as -61 there and
        // be taken for a control character.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character";
    }
    return nullptr;
}

// Only warns; the event is still sent as it is.
void warnAboutEvent(const OptString& eventName, const EventParams* eventParam) {
    const auto warn = [](const std::string& message) {
        TARNUtil::TARNLog(TARNUtil::LOG_TYPE_WARNING, TARNReport::TAG, "reportEvent check: " + message);
    };
    const std::string name = eventName.value_or("");
    if (name.empty()) warn("the event name is empty");
    // Counts bytes, not characters, so an "é" in UTF-8 counts twice. A name of exactly the limit
    // passes.
    if (name.size() > TARNReport::EVENT_NAME_MAX_BYTES)
        warn("the event name is " + std::to_string(name.size()) + " bytes, over " +
             std::to_string(TARNReport::EVENT_NAME_MAX_BYTES));
    if (!eventParam) return;
    for (const auto& [key, value] : *eventParam) {
        if (const char* fault = fieldFault(key)) warn("event " + name + ": a key holds " + fault);
        // An absent value has nothing to check, as it is sent as an empty text.
        if (const char* fault = value ? fieldFault(*value) : nullptr) {
            std::string message = "event " + name + ": the value of ";
            message += key;
            message += " holds ";
            message += fault;
            warn(message);
        }
    }
}

} // namespace

// Read when the handle is opened, so a changed name takes effect only while s_AJClass is empty.
std::string TARNReport::javaClassName = BRIDGE_CLASS_NAME;
ghost::BridgeHandle TARNReport::s_AJClass;

// The reporter keeps a handle of its own, apart from TARNManager's. The hook is registered before
// the handle is stored, so a reset will find and drop it.
const ghost::BridgeHandle& TARNReport::m_AJClass() {
    if (s_AJClass.empty()) {
        TARNManager::registerResetHook();
        s_AJClass = bridge::openHandle(javaClassName);
    }
    return s_AJClass;
}

// A level "3" and an absent item give "reporter,unity|game_level,3|game_item,": the key stays even
// without a value. Nothing is escaped, so a "|" or "," inside a text reads as a separator.
std::string TARNReport::buildParamString(const EventParams* eventParam) {
    std::string out = PARAM_HEAD;
    if (!eventParam) return out;
    for (const auto& [key, value] : *eventParam) {
        out += '|';
        out += key;
        out += ',';
        if (value) out += *value;
    }
    return out;
}

void TARNReport::reportEvent(const OptString& eventName, const EventParams* eventParam) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportEvent");
    // Looks through every key and value, so it is done only when ifDebug() returns true.
    if (TARNManager::ifDebug()) warnAboutEvent(eventName, eventParam);
    const std::string param = buildParamString(eventParam);
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                      "reportEvent name " + eventName.value_or("") + " param " + param);
    // An absent name goes over as an empty argument, while param is always a text.
    bridge::callHandle(m_AJClass(), "reportEvent", {std::monostate{}, VD_UMENG, textArg(eventName), param});
}

// Adds RunCount to the caller's own parameters, so the entry is still there after the call.
// Without parameters a local set is used, which lives until the event is sent.
void TARNReport::reportEventWithRunCount(const OptString& eventName, EventParams* eventParam) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportEventWithRunCount");
    EventParams fresh;
    EventParams& params = eventParam ? *eventParam : fresh;
    params.add("RunCount", std::to_string(TARNUtil::AppRunCount()));
    reportEvent(eventName, &params);
}

// Numbers are turned into text because EventParams holds texts. An absent item or level still
// sends its key, so each payment carries the same seven keys.
void TARNReport::reportPay(int32_t cash, int32_t source, int32_t coin, const OptString& item, int32_t amount,
                           const OptString& level, const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportPay");
    const EventParams params{{"game_cash", std::to_string(cash)},     {"game_source", std::to_string(source)},
                             {"game_coin", std::to_string(coin)},     {"game_item", item},
                             {"game_amount", std::to_string(amount)}, {"game_level", level},
                             {"game_user_level", user_level}};
    reportEvent("um_plus_game_pay", &params);
}

namespace {

// Buying and using an item report the same keys in the same order.
EventParams itemParams(const OptString& item, int32_t amount, const OptString& coin, const OptString& level,
                       const OptString& user_level) {
    return EventParams{{"game_item", item},
                       {"game_amount", std::to_string(amount)},
                       {"game_coin", coin},
                       {"game_level", level},
                       {"game_user_level", user_level}};
}

} // namespace

// Here coin is a text that may be absent, unlike the number in reportPay, and it is sent as given.
void TARNReport::reportBuy(const OptString& item, int32_t amount, const OptString& coin,
                           const OptString& level, const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportBuy");
    const EventParams params = itemParams(item, amount, coin, level, user_level);
    reportEvent("um_plus_game_buy", &params);
}

// Differs from reportBuy in the event name alone; a change to the keys belongs in itemParams.
void TARNReport::reportUse(const OptString& item, int32_t amount, const OptString& coin,
                           const OptString& level, const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportUse");
    const EventParams params = itemParams(item, amount, coin, level, user_level);
    reportEvent("um_plus_game_use", &params);
}

// levelStart passes "0" as duration and levelEnd passes milliseconds unless its caller gave a
// value. The text is neither parsed nor checked here.
void TARNReport::reportLevel(const OptString& level, const OptString& status, const OptString& duration,
                             const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportLevel");
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                      "reportLevel level " + level.value_or("") + " status " + status.value_or("") +
                          " duration " + duration.value_or("") + " user_level " + user_level.value_or(""));
    const EventParams params{{"game_level", level},
                             {"game_status", status},
                             {"game_duration", duration},
                             {"game_user_level", user_level}};
    reportEvent("um_plus_game_level", &params);
}

// The source goes out as "game_bonus_source", not as the "game_source" that reportPay uses, so the
// two cannot be read by one key.
void TARNReport::reportBouns(int32_t source, int32_t coin, const OptString& level,
                             const OptString& user_level) {
    TARN_MAIN_THREAD_ONLY("TARNReport.reportBouns");
    const EventParams params{{"game_bonus_source", std::to_string(source)},
                             {"game_coin", std::to_string(coin)},
                             {"game_level", level},
                             {"game_user_level", user_level}};
    reportEvent("um_plus_game_bonus", &params);
}

// Leaves the handle empty, so the next event opens a new one with the restored class name.
void TARNReport::resetState() {
    javaClassName = BRIDGE_CLASS_NAME;
    s_AJClass = ghost::BridgeHandle();
}

} // namespace Tarn
