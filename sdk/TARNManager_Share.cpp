/*
 * Logs share and mail requests and forwards them through the handle from AJClass. Both calls
 * belong on the main thread and return nothing, so the caller does not learn the outcome.
 */
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/bridge/DesktopBridge.h"

namespace Tarn {

namespace {

// Keeps an absent text apart from an empty one: nullopt becomes an empty argument, "" stays a
// text.
ghost::BridgeArg arg(const OptString& text) {
    if (!text) return std::monostate{};
    return *text;
}

} // namespace

void TARNManager::shareString(const OptString& shareSubject, const OptString& shareBody) {
    TARN_MAIN_THREAD_ONLY("TARNManager.shareString");
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                      "shareString subject " + shareSubject.value_or("") + " body " + shareBody.value_or(""));
    bridge::callHandle(AJClass(), "shareString", {std::monostate{}, arg(shareSubject), arg(shareBody)});
}

void TARNManager::mailString(const OptString& address, const OptString& subject, const OptString& body) {
    TARN_MAIN_THREAD_ONLY("TARNManager.mailString");
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_DEBUG, TAG,
                      "mailString subject " + subject.value_or("") + " body " + body.value_or(""));
    bridge::callHandle(AJClass(), "mailString", {std::monostate{}, arg(address), arg(subject), arg(body)});
}

} // namespace Tarn
