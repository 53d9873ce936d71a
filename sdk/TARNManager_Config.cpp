/*
 * Keeps the manager's settings, read from the gbcfg JSON text, and its bridge handle, opened on
 * first use. readGbConfig copies chosen keys into static fields and keeps the whole document,
 * which getGBConfigString then answers from. Both the handle and the settings register one shared
 * reset hook before they are filled, so a process reset puts the manager, the reporter and the
 * localization back together.
 */
#include <string>

#include "engine/Json.h"
#include "engine/ProcessState.h"
#include "sdk/BridgeClassName.h"
#include "sdk/ConfigLogText.h"
#include "sdk/Consent.h"
#include "sdk/TARNLocalization.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNManagerLog.h"
#include "sdk/TARNReport.h"
#include "sdk/TARNUtil.h"
#include "sdk/bridge/DesktopBridge.h"

namespace Tarn {

namespace {

// The hook clears this as its last step, so the first use after a reset registers again.
bool s_resetHookRegistered = false;

// A missing key and a value of the wrong type both give nullopt, but only the second is logged:
// {"appname": 5} warns, {} does not.
OptString textOf(const Json& cfg, const char* key) {
    const auto it = cfg.find(key);
    if (it == cfg.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    managerlog::line(TARNUtil::LOG_TYPE_WARNING, std::string("gbcfg key ") + key + " is not a text, ignored");
    return std::nullopt;
}

// Only JSON booleans count; any other value keeps the flag as it was.
void readFlag(const Json& cfg, const char* key, bool& flag) {
    const auto it = cfg.find(key);
    if (it == cfg.end()) return;
    if (it->is_boolean()) {
        flag = it->get<bool>();
        return;
    }
    managerlog::line(TARNUtil::LOG_TYPE_WARNING,
                     std::string("gbcfg key ") + key + " is not a boolean, ignored");
}

} // namespace

// Returns a reference to the static handle, which resetState empties; fetch it again for each call
// instead of keeping it.
const ghost::BridgeHandle& TARNManager::AJClass() {
    if (s_AJClass.empty()) {
        registerResetHook();
        s_AJClass = bridge::openHandle(javaClassName);
    }
    return s_AJClass;
}

void TARNManager::resetState() {
    m_adManager = nullptr;
    m_appname = std::string();
    m_appdesc = std::string();
    m_channel = std::string();
    m_ifDebug = false;
    m_ifLocal = false;
    m_ifInit = false;
    m_gbcfgJson.reset();
    javaClassName = BRIDGE_CLASS_NAME;
    m_advertParam.reset();
    m_advertCoolingTimeTable.reset();
    m_levelTimeDic.reset();
    m_levelStartSeconds.reset();
    m_levelNum = 0;
    s_AJClass = ghost::BridgeHandle();
}

void TARNManager::registerResetHook() {
    if (s_resetHookRegistered) return;
    s_resetHookRegistered = true;
    ghost::ProcessState::addResetHook("Tarn.core", [] {
        TARNManager::resetState();
        TARNReport::resetState();
        TARNLocalization::resetState();
        s_resetHookRegistered = false;
    });
}

void TARNManager::readGbConfig(const OptString& cfgString) {
    managerlog::line(TARNUtil::LOG_TYPE_DEBUG, "read gbcfg " + configLogText(cfgString.value_or("")));
    if (TARNUtil::isNullorEmptyString(cfgString)) return;

    auto parsed = ghost::parseJson(*cfgString, "gbcfg");
    if (!parsed) return;
    Json cfg = std::move(*parsed);
    if (cfg.is_discarded() || !cfg.is_object()) {
        managerlog::line(TARNUtil::LOG_TYPE_ERROR,
                         "read gbcfg failed: the text is not a JSON object, nothing applied");
        return;
    }
    // Fields change only from here on, so a refused text leaves the former configuration whole.
    registerResetHook();
    // Texts are replaced even when their key is missing, while flags keep their value. After
    // {"appdesc":"x","debug":true}, reading {"appname":"A"} clears m_appdesc but leaves m_ifDebug
    // true.
    m_appname = textOf(cfg, "appname");
    m_appdesc = textOf(cfg, "appdesc");
    m_channel = textOf(cfg, "channel");
    readFlag(cfg, "debug", m_ifDebug);
    readFlag(cfg, "uselocal", m_ifLocal);
    // The move must stay behind the reads above, which still need cfg.
    m_gbcfgJson = std::move(cfg);
    Consent::configApplied();
}

// Text values come back bare and others as JSON text: "a" gives a, 5 gives 5, true gives true. A
// key holding null gives the text null, not nullopt.
OptString TARNManager::getGBConfigString(const std::string& tag) {
    if (!m_gbcfgJson) return std::nullopt;
    const auto it = m_gbcfgJson->find(tag);
    if (it == m_gbcfgJson->end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

void TARNManager::CallQuit(const OptString& gameObject) {
    bridge::callHandle(AJClass(), "Quit", {gameObject ? ghost::BridgeArg(*gameObject) : ghost::BridgeArg()});
}

void TARNManager::setAppRunCount(int32_t appRunCount) {
    bridge::callHandle(AJClass(), "setAppRunCount", {appRunCount});
}

} // namespace Tarn
