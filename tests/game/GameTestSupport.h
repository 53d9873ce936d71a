#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Bridge.h"
#include "engine/Engine.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Scenes.h"
#include "networks/common/Driver.h"
#include "sdk/TARNManager.h"
#include "testing/HeadlessEngine.h"
#include "testing/RecordingBridge.h"

namespace ghost::game::testsupport {

using ghost::testing::RecordingBridge;

/// A headless engine with the game's scenes registered, the script ad driver (nothing fills
/// unless a test says so), a recording bridge and a clean process.
class GameTest : public ::testing::Test {
protected:
    void SetUp() override { start(ghost::testing::HeadlessOptions{}); }
    void TearDown() override {
        m_headless.reset();
        ghost::testing::resetProcessState();
    }

    void start(ghost::testing::HeadlessOptions options) {
        m_headless.reset();
        ghost::testing::resetProcessState();
        networks::useScript();
        m_headless = std::make_unique<ghost::testing::HeadlessEngine>(options);
        bridge = std::make_shared<RecordingBridge>();
        // Registered before the SDK opens its handle, so the SDK keeps to this one.
        engine().bridge().registerClass(Tarn::TARNManager::javaClassName, bridge);
        registerScenes(engine());
    }

    /// Starts the SDK the way the splash scene does, without waiting for it.
    void startSdk() { Tarn::TARNManager::init(); }

    Engine& engine() { return m_headless->engine(); }
    ghost::testing::HeadlessEngine& headless() { return *m_headless; }
    void step(int frames = 1) { m_headless->step(frames); }

    /// Starts the SDK and plays level index (0-based) from its first frames; player is its ghost.
    GameManager& openLevel(int index) {
        startSdk();
        engine().preferences().setInt("Level", index);
        engine().loadSceneNow("Game");
        step(2);
        player = engine().findObject("Ghost");
        EXPECT_TRUE(player);
        return *GameManager::instance;
    }

    /// Just behind a hunter, out of its radar but touching its body.
    static Vec3 behind(GameObject& hunter) {
        return hunter.transform().position() -
               hunter.child(0)->getComponent<SectorCollider>()->worldDirection() * 0.6f;
    }

    std::shared_ptr<RecordingBridge> bridge;
    /// The ghost of the level openLevel opened.
    GameObject* player = nullptr;

private:
    std::unique_ptr<ghost::testing::HeadlessEngine> m_headless;
};

} // namespace ghost::game::testsupport
