/*
 * Fetches a fresh gbcfg text from the config service in a coroutine, then starts the ad manager's
 * own refresh. A new answer is applied, stored for the next init and passed over the bridge, in
 * that order, and RemoteRefreshStatus::last() records how far it got. A failed request or an
 * unchanged answer still leads on to the advertising refresh.
 */
#include "engine/Engine.h"
#include "engine/Json.h"
#include "sdk/ConfigLogText.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNManagerLog.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"
#include "sdk/bridge/DesktopBridge.h"

namespace Tarn {

namespace {

constexpr const char* GBCONFIG_PATH = "/appserver/index.php/GetGBConfig";

} // namespace

ghost::Task TARNManager::updateRemoteConfig() {
    auto& status = RemoteRefreshStatus::last().global;
    // Both records are cleared up front, so an early return cannot leave results of a former run
    // looking like this one's.
    status = RemoteRefreshEndpoint{};
    RemoteRefreshStatus::last().advertising = RemoteRefreshEndpoint{};

    if (SdkSettings::configService().empty()) {
        managerlog::error("updateRemoteConfig has no valid config service address, nothing sent");
        co_return;
    }
    const ghost::FormFields form = TARNUtil::getWebRequestParam(m_channel);
    status.url = SdkSettings::configService() + GBCONFIG_PATH;
    managerlog::debug("updateRemoteConfig " + status.url);
    status.requested = true;
    const auto request = ghost::Engine::current().http().postForm(status.url, form);
    // The rest runs once the request has finished, so m_adManager is looked at then and not when
    // the refresh began.
    co_await ghost::WaitRequest{request};

    if (request->failed()) {
        status.error = request->error();
        managerlog::error("get remote config netRequest error " + request->error());
    } else {
        status.answered = true;
        status.answer = request->body();
        const OptString stored = TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG);
        // Compares the raw text: the same settings with keys in another order count as new.
        if (!TARNUtil::isNullorEmptyString(stored) && *stored == status.answer) {
            status.unchanged = true;
            managerlog::debug("get remote config same with local");
        } else {
            managerlog::debug("get remote config " + configLogText(status.answer));
            // readGbConfig does not tell whether it accepted the text, hence the second parse
            // below.
            readGbConfig(status.answer);
            // A reply that is not a configuration must not reach the next start-up, nor the
            // advertising endpoint of a service that is plainly answering nonsense.
            if (!status.answer.empty() && !ghost::parseJsonChecked(status.answer).value.is_object())
                co_return;
            // An empty answer gets this far: it applies nothing but replaces the stored copy, so
            // the next init falls back to the packaged one.
            status.applied = !status.answer.empty();
            TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG, status.answer);
            status.stored = true;
            bridge::callHandle(AJClass(), "setGBConfig", {std::monostate{}, status.answer});
        }
    }

    // Tested this late so that the gbcfg part also works before init.
    if (m_adManager == nullptr) {
        managerlog::error("updateRemoteConfig before init, advertising config not refreshed");
        co_return;
    }
    co_await m_adManager->updateRemoteConfig(m_channel.value_or(""));
}

} // namespace Tarn
