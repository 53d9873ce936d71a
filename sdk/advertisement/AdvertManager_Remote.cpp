/*
 * Fetches the advertising configuration over HTTP in an engine task that suspends until the
 * request ends, then applies it to the running manager. The answer is compared with the stored
 * text, parsed, applied and only then stored; a step that fails ends the task. A shared status
 * record is updated on the way, so its flags show how far the last refresh got.
 */
#include "engine/Engine.h"
#include "engine/Json.h"
#include "sdk/ConfigLogText.h"
#include "sdk/RemoteRefreshStatus.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn::advertisement {

namespace {

constexpr const char* ADCONFIG_PATH = "/appserver/index.php/GetADConfig";

} // namespace

ghost::Task AdvertManager::updateRemoteConfig(std::string channel) {
    auto& status = RemoteRefreshStatus::last().advertising;
    // Cleared before the first exit, so that no flag or error of an earlier refresh remains.
    status = RemoteRefreshEndpoint{};

    if (SdkSettings::configService().empty()) {
        log(TARNUtil::LOG_TYPE_ERROR, "updateRemoteConfig has no valid config service address, nothing sent");
        co_return;
    }
    const ghost::FormFields form = TARNUtil::getWebRequestParam(channel);
    status.url = SdkSettings::configService() + ADCONFIG_PATH;
    log(TARNUtil::LOG_TYPE_DEBUG, "updateRemoteConfig " + status.url);
    status.requested = true;
    const auto request = ghost::Engine::current().http().postForm(status.url, form);
    co_await ghost::WaitRequest{request};

    if (request->failed()) {
        status.error = request->error();
        log(TARNUtil::LOG_TYPE_ERROR, "get remote config netRequest error " + request->error());
        co_return;
    }
    status.answered = true;
    status.answer = request->body();
    const OptString stored = TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG);
    if (!TARNUtil::isNullorEmptyString(stored) && *stored == status.answer) {
        status.unchanged = true;
        log(TARNUtil::LOG_TYPE_DEBUG, "get remote config same with local");
        co_return;
    }
    log(TARNUtil::LOG_TYPE_DEBUG, "get remote config " + configLogText(status.answer));
    const auto config = ghost::parseJson(status.answer, "remote adconfig answer");
    if (!config) co_return;
    if (!config->is_object()) {
        log(TARNUtil::LOG_TYPE_ERROR, "get remote config is not a JSON object, not applied");
        co_return;
    }
    // A refused answer, such as a third configuration in one run, is not stored, so the stored
    // text stays the last one accepted here and the next refresh does not take the refused answer
    // for unchanged.
    if (!libInitByJConfig(*config)) co_return;
    status.applied = true;
    TARNUtil::setPreferenceString(TARNUtil::PREFERENCE_TAG_ADCONFIG, status.answer);
    status.stored = true;
}

} // namespace Tarn::advertisement
