/*
 * Starts the manager: counts the run, picks one of two copies of the gbcfg text, applies it and
 * fetches the ad manager. The stored copy, which a remote refresh writes, wins when both copies
 * name the same channel or when the packaged one is unusable; otherwise the packaged copy is
 * taken. An engine must exist before init is called, and a repeated call does nothing until a
 * reset clears m_ifInit.
 */
#include <cstdint>
#include <cstdio>
#include <limits>

#include "engine/Engine.h"
#include "engine/Json.h"
#include "sdk/ConfigLogText.h"
#include "sdk/MainThreadCheck.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNManagerLog.h"
#include "sdk/TARNUtil.h"
#include "sdk/advertisement/AdvertManager.h"

namespace Tarn {

namespace {

/// A copy that does not parse as a JSON object cannot be applied; it counts as absent.
OptString dropIfNotObject(OptString copy, const char* which) {
    // Null and empty pass through unchanged, because init tests for both at once.
    if (TARNUtil::isNullorEmptyString(copy)) return copy;
    const auto parsed = ghost::parseJson(*copy, std::string(which) + " gbcfg");
    if (!parsed) return std::nullopt;
    if (parsed->is_object()) return copy;
    managerlog::error(std::string("TARNManager ") + which + " gbcfg is not a JSON object, ignored");
    return std::nullopt;
}

// Expects text that is already known to be a JSON object; init calls it only on copies that came
// through dropIfNotObject. A channel that is not a text counts as none.
OptString channelOf(const std::string& text) {
    const Json json = ghost::parseJsonChecked(text).value;
    const auto it = json.find("channel");
    if (it == json.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

} // namespace

bool TARNManager::init() {
    // Has to come first, since the steps below work with the engine. The message goes straight to
    // stderr for the same reason.
    if (!ghost::Engine::currentOrNull()) {
        std::fputs("TARNManager init: no engine exists yet: construct a ghost::Engine (or, in tests, a "
                   "ghost::testing::HeadlessEngine) first; nothing was started\n",
                   stderr);
        return false;
    }
    TARN_MAIN_THREAD_ONLY("TARNManager.init");
    managerlog::debug("TARNManager init");
    // False therefore also means "already started". Returning before the counter keeps a second
    // call from counting the same run twice.
    if (m_ifInit) return false;
    registerResetHook();
    // A counter already at the top (only a damaged store holds one) stays there instead of overflowing.
    const int32_t runs = TARNUtil::AppRunCount();
    TARNUtil::AppRunCount(runs == std::numeric_limits<int32_t>::max() ? runs : runs + 1);

    OptString stored = TARNUtil::getPreferenceString(TARNUtil::PREFERENCE_TAG_GBCONFIG);
    managerlog::debug("TARNManager read localCFG " + configLogText(stored.value_or("")));
    stored = dropIfNotObject(std::move(stored), "stored");
    // The lines show the packaged text as read, also when it is then refused.
    const OptString packagedText = TARNUtil::getStringFromStreamingAssets("gbcfg.json");
    const OptString packaged = dropIfNotObject(packagedText, "packaged");

    OptString chosen;
    if (TARNUtil::isNullorEmptyString(stored)) {
        managerlog::debug("TARNManager read localCFG null use assets " +
                          configLogText(packagedText.value_or("")));
        chosen = packaged;
    } else {
        managerlog::debug("TARNManager read assetsCFG " + configLogText(packagedText.value_or("")));
        if (TARNUtil::isNullorEmptyString(packaged)) {
            chosen = stored;
        } else {
            // With stored channel "a" and packaged channel "b" the packaged copy wins, so settings
            // kept from another channel do not outlive a change of package. Two copies without a
            // channel end the same way.
            const OptString storedChannel = channelOf(*stored);
            const OptString packagedChannel = channelOf(*packaged);
            managerlog::debug("TARNManager read localChannel " + storedChannel.value_or("") +
                              " assetsChannel " + packagedChannel.value_or(""));
            // An empty channel names no channel, so it never matches, not even another empty one.
            if (!TARNUtil::isNullorEmptyString(storedChannel) &&
                !TARNUtil::isNullorEmptyString(packagedChannel) && *storedChannel == *packagedChannel) {
                chosen = stored;
            } else {
                managerlog::error("Init with diff channel local " + storedChannel.value_or("") + " assets " +
                                  packagedChannel.value_or(""));
                chosen = packaged;
            }
        }
    }

    // A missing configuration does not stop the start: the fields keep their present values and
    // init still returns true.
    if (TARNUtil::isNullorEmptyString(chosen))
        managerlog::error("Can not find gbcfg.json");
    else
        readGbConfig(chosen);

    // Must follow readGbConfig, which fills the name, the description and the debug flag passed
    // here.
    m_adManager = advertisement::AdvertManager::getInstance(m_appname, m_appdesc, m_ifDebug);
    m_ifInit = true;
    return true;
}

} // namespace Tarn
