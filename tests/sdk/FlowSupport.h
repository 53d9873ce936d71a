#pragma once

// Shared pieces of the start-up, facade, level and refresh tests: a bridge that records
// what the SDK sends, and a headless engine over an asset folder written by the test.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Bridge.h"
#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "networks/common/Driver.h"
#include "networks/unityads/Advertisement.h"
#include "networks/unityads/UnityAdsScript.h"
#include "sdk/BridgeClassName.h"
#include "testing/HeadlessEngine.h"
#include "testing/RecordingBridge.h"
#include "testing/TempDir.h"

namespace flowtest {

inline const std::string BRIDGE_CLASS = Tarn::BRIDGE_CLASS_NAME;

using ghost::testing::RecordingBridge;
using ghost::testing::TempDir;
using BridgeCall = RecordingBridge::Call;

/// A Unity Ads setup: a level-end interstitial and a banner, each with one unit that never
/// expires and has no show limit, so a unit made ready stays ready.
inline const char* TEST_ADCFG = R"({
  "vendorList": [ { "name": "Unity", "appid": "1234567" } ],
  "placeList": [
    { "name": "levelend_it", "type": "Interstitial", "playModel": "Priority", "launchTime": 0, "show": true,
      "adList": [ { "source": "Unity", "adid": "unit_it", "loadSecond": 0, "showTimes": 0 } ] },
    { "name": "banner_position", "type": "Banner", "playModel": "Priority", "launchTime": 0, "show": true,
      "adList": [ { "source": "Unity", "adid": "unit_banner", "loadSecond": 0, "showTimes": 0 } ] }
  ]
})";

inline void writeFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

/// Process state reset, assets written by the test (texts from the repository's tables),
/// the recording bridge in place and the scripted ad networks.
class FlowWorld {
public:
    /// No value: that file is left out of the asset folder.
    explicit FlowWorld(std::optional<std::string> gbcfg,
                       std::optional<std::string> adcfg = std::string(TEST_ADCFG),
                       ghost::SystemLanguage language = ghost::SystemLanguage::English) {
        ghost::testing::resetProcessState();
        const auto source = ghost::testing::sourceAssetsDir();
        std::filesystem::copy(source / "localizations", m_assets.path() / "localizations",
                              std::filesystem::copy_options::recursive);
        if (gbcfg) writeFile(m_assets.path() / "gbcfg.json", *gbcfg);
        if (adcfg) writeFile(m_assets.path() / "adcfg.json", *adcfg);
        ghost::networks::useScript();
        ghost::testing::HeadlessOptions options;
        options.assetsDir = m_assets.path();
        options.language = language;
        m_headless = std::make_unique<ghost::testing::HeadlessEngine>(options);
        bridge = std::make_shared<RecordingBridge>();
        engine().bridge().registerClass(BRIDGE_CLASS, bridge);
    }
    ~FlowWorld() {
        m_headless.reset();
        ghost::testing::resetProcessState();
    }

    ghost::testing::HeadlessEngine& headless() { return *m_headless; }
    ghost::Engine& engine() { return m_headless->engine(); }
    const std::filesystem::path& assetsDir() const { return m_assets.path(); }

    /// Makes a Unity unit ready and lets its notice arrive.
    void makeReady(const std::string& unit) {
        ghost::unityads::script::setReady(unit, true);
        ghost::unityads::script::raiseReady(unit);
        m_headless->step(2);
    }
    void makeUnready(const std::string& unit) { ghost::unityads::script::setReady(unit, false); }

    std::shared_ptr<RecordingBridge> bridge;

private:
    TempDir m_assets;
    std::unique_ptr<ghost::testing::HeadlessEngine> m_headless;
};

} // namespace flowtest
