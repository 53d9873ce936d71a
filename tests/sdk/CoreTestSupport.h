#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "engine/Bridge.h"
#include "engine/Engine.h"
#include "sdk/bridge/DesktopBridge.h"
#include "testing/HeadlessEngine.h"

namespace coretest {

/// Records every bridge call; registered before the SDK opens its handle, so it wins over the
/// desktop bridge.
class RecordingBridge : public ghost::BridgeClass {
public:
    struct Call {
        std::string method;
        ghost::BridgeArgs args;
    };
    void callStatic(std::string_view method, const ghost::BridgeArgs& args) override {
        calls.push_back({std::string(method), args});
    }
    std::vector<Call> calls;
};

/// A folder of its own under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("ghost-sdkcore-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// Writes bytes to a file below the folder, creating its folders.
    void write(const std::filesystem::path& relative, std::string_view bytes) const {
        const auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path m_path;
};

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
