/*
 * Keeps the process-wide refresh status, builds the form sent with remote configuration requests,
 * and downloads a URL into a file as a coroutine. The form and the download share no state with
 * each other. The download reports its outcome through log lines alone, so a finished task does
 * not tell the caller whether the file was written.
 */
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"

namespace Tarn {

RemoteRefreshStatus& RemoteRefreshStatus::last() {
    static RemoteRefreshStatus status;
    // This initializer runs once, on the first call, so the reset hook is registered a single time
    // however often last() is called. The hook assigns a fresh value in place, which keeps
    // references already handed out valid.
    static const bool hooked = [] {
        ghost::ProcessState::addResetHook("Tarn.refresh", [] { status = RemoteRefreshStatus{}; });
        return true;
    }();
    (void)hooked;
    return status;
}

ghost::FormFields TARNUtil::getWebRequestParam(const OptString& channel) {
    const std::string did = DeviceID();
    const OptString baseId = TARNManager::getGBConfigString("base_application_id");
    // An empty base identifier names no package; the service is asked about this one then.
    const std::string packageName =
        isNullorEmptyString(baseId) ? ghost::Engine::current().app().identifier() : *baseId;
    ghost::FormFields form{
        {"did", did},
        {"package_name", packageName},
        {"channel", channel.value_or("")},
        {"os", "Android"},
    };
    TARNLog(LOG_TYPE_DEBUG, TAG,
            "getWebRequestParam did " + did + " package_name " + packageName + " channel " +
                channel.value_or(""));
    return form;
}

// Both texts are taken by value because the coroutine still uses them after the co_await, when the
// caller's own strings may be gone.
ghost::Task TARNUtil::netRequest(std::string url, std::string filename) {
    TARNLog(LOG_TYPE_DEBUG, TAG, "Download url " + url);
    auto request = ghost::Engine::current().http().get(url);
    co_await ghost::WaitRequest{request};
    TARNLog(LOG_TYPE_DEBUG, TAG, "Download url " + url + " return ");
    // Failure is tested before the write, so an error body cannot replace a good file from an
    // earlier download.
    if (request->failed()) {
        TARNLog(LOG_TYPE_ERROR, TAG, "VantroNetLoader netRequest error " + request->error());
    } else if (ghost::writeFileAtomically(filename, request->body())) {
        TARNLog(LOG_TYPE_DEBUG, TAG, "Download file save file " + filename);
    } else {
        TARNLog(LOG_TYPE_ERROR, TAG, "Download file save failed " + filename);
    }
    TARNLog(LOG_TYPE_DEBUG, TAG, "Download file return call");
}

} // namespace Tarn
