#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/Bridge.h"
#include "engine/Engine.h"
#include "sdk/bridge/DesktopBridge.h"
#include "testing/HeadlessEngine.h"
#include "testing/RecordingBridge.h"
#include "testing/TempDir.h"

namespace coretest {

using ghost::testing::RecordingBridge;
using ghost::testing::TempDir;

/// A headless engine over the SDK's state at program start; the state is reset again at the end.
class CoreEngine {
public:
    explicit CoreEngine(ghost::testing::HeadlessOptions options = {}) {
        ghost::testing::resetProcessState();
        m_engine = std::make_unique<ghost::testing::HeadlessEngine>(std::move(options));
    }
    ~CoreEngine() {
        m_engine.reset();
        ghost::testing::resetProcessState();
    }
    ghost::testing::HeadlessEngine& headless() { return *m_engine; }
    ghost::Engine& engine() { return m_engine->engine(); }
    ghost::CaptureSink& log() { return m_engine->log(); }

    /// A recording bridge under the platform bridge's class name.
    RecordingBridge& recordBridge() {
        auto bridge = std::make_shared<RecordingBridge>();
        engine().bridge().registerClass(Tarn::bridge::DesktopBridge::CLASS_NAME, bridge);
        m_recording = bridge;
        return *bridge;
    }

private:
    std::unique_ptr<ghost::testing::HeadlessEngine> m_engine;
    std::shared_ptr<RecordingBridge> m_recording;
};

} // namespace coretest
