#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/TaskScheduler.h"
#include "engine/render/FigureSet.h"

namespace ghost {

/// The engine's state behind its public interface; shared by the engine's own sources.
struct Engine::Impl {
    explicit Impl(EngineOptions&& opts);

    EngineOptions options;
    std::shared_ptr<Clock> clock;
    Application app;
    std::unique_ptr<PreferenceStore> preferences;
    HttpClient http;
    BridgeRegistry bridge;
    Random random;
    FigureSets figures;
    MainThreadQueue queue;

    FrameTime time;
    double startSeconds = 0.0;
    bool paused = false;
    /// Frame seconds that passed while paused; time = realTime - pausedSeconds.
    double pausedSeconds = 0.0;
    bool inFrame = false;
    bool quit = false;

    std::map<std::string, SceneBuilder, std::less<>> scenes;
    std::string activeScene;
    std::optional<std::string> pendingScene;

    /// Every live object in creation order; the engine owns them all.
    std::vector<std::shared_ptr<GameObject>> objects;
    std::vector<GameObject*> pendingDestroy;
    /// Components attached but not started yet.
    std::vector<std::weak_ptr<Component>> pendingStart;

    std::vector<std::pair<int, std::function<void()>>> frameHooks;
    int nextHookId = 1;

    TaskScheduler scheduler{time};

    std::unique_ptr<Input> input;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<NavigationSystem> navigation;
    std::unique_ptr<PhysicsSystem> physics;
};

} // namespace ghost
