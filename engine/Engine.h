#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Bridge.h"
#include "engine/Clock.h"
#include "engine/DateTime.h"
#include "engine/GameObject.h"
#include "engine/Http.h"
#include "engine/MainThreadQueue.h"
#include "engine/PreferenceStore.h"
#include "engine/Random.h"
#include "engine/Task.h"

namespace ghost {

/// Frame time of the running frame.
struct FrameTime {
    double deltaTime = 0.0;  ///< seconds since the previous frame (0 in the first)
    double time = 0.0;       ///< seconds since the engine started, at this frame's start
    uint64_t frameCount = 0; ///< frames begun so far, this one included
    /// Seconds since the engine started, paused stretches included (interface motion).
    double realTime = 0.0;
};

struct EngineOptions {
    /// Who the program is and where it keeps its things, the program's to say
    /// (ApplicationConfig::forProduct). An engine needs an application identifier.
    ApplicationConfig app;
    /// Null: the system clock.
    std::shared_ptr<Clock> clock;
    /// Seconds per frame when > 0 (headless runs, tests): frame time then advances by this
    /// step whatever the clock says. 0: frame time follows the clock.
    double fixedDeltaTime = 0.0;
    HttpSettings http;
    uint64_t randomSeed = 0; ///< 0: seeded from the system
};

class FigureSets;
class Input;
class NavigationSystem;
class PhysicsSystem;
class UiSystem;

/// A per-frame stage added from outside the engine (a front end's): runs after the engine's
/// own navigation and physics stages.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    /// After the physics stage, before tasks resume.
    virtual void update(Engine& engine) = 0;
    /// When a scene is about to be unloaded or the engine ends.
    virtual void onSceneUnload(Engine& /*engine*/) {}
};

using SceneBuilder = std::function<void(Engine&)>;

/// The game engine: frame loop, time, scenes and scene objects, tasks, the main-thread
/// queue and the platform services. One engine is current per process (current()); the SDK
/// and the game reach the services through it.
///
/// One frame, as runFrame() lists its stages: drain the main-thread queue; report the
/// system openers that ended (`Application::pollOpeners`); advance time;
/// poll HTTP; input (the frame's events, then the UI takes its taps); frame hooks; start
/// pending components; update components; navigation (agents walk); physics (contacts);
/// added systems; resume tasks; remove destroyed objects; load a requested scene; write the
/// preference changes of the frame.
class Engine {
public:
    /// Starts an engine and makes it current. options.app must name the program: an engine
    /// without an application identifier writes one line on stderr and aborts the program.
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    /// The current engine; asserts when there is none.
    static Engine& current();
    static Engine* currentOrNull();
    /// Whether the calling thread is the current engine's (the one that made it and runs its
    /// frames); true while no engine exists. Any thread.
    static bool onEngineThread();

    // Frame loop
    void runFrame();
    /// Runs frames until quit() or maxFrames; returns the frames run.
    uint64_t run(std::optional<uint64_t> maxFrames = std::nullopt);
    /// Ends the loop after the current frame.
    void quit();
    bool quitRequested() const;

    // Time
    const FrameTime& time() const;
    /// While paused, game time stands still from the next frame on: deltaTime is 0 and
    /// time() does not advance, so walkers, agents and task waits hold; realTime goes on.
    /// The wall clock (now()) is not touched.
    void setPaused(bool paused);
    bool paused() const;
    Clock& clock();
    /// Local wall clock.
    DateTime now() const;
    int64_t nowTicks() const;

    // Scenes
    void registerScene(const std::string& name, SceneBuilder builder);
    bool hasScene(const std::string& name) const;
    /// The registered scenes' names, sorted.
    std::vector<std::string> sceneNames() const;
    /// Takes effect at the end of the frame: objects not marked to survive are destroyed,
    /// then the builder runs. Error line for an unknown name.
    void loadScene(const std::string& name);
    /// Loads at once (start-up, tests); not during a frame.
    void loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const;

    // Scene objects
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// The object and its children go at the end of the frame (onDestroy runs then).
    void destroy(GameObject& object);
    /// The root of object survives scene loads.
    void dontDestroyOnLoad(GameObject& object);
    size_t countActiveWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    GameObject* findObject(std::string_view name) const;
    /// Every live object, roots first in creation order.
    std::vector<GameObject*> allObjects() const;
    template <class T> std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (auto* o : allObjects())
            for (const auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// The first of findComponents<T>(), looked for no further; null when there is none.
    template <class T> T* findComponent() const {
        for (auto* o : allObjects())
            for (const auto& c : o->components())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }

    // Tasks and the main thread
    /// A task owned by the engine itself; ends only when it finishes or the engine ends.
    TaskHandle startTask(Task task);
    /// Thread-safe; runs at the start of the next frame.
    void post(std::function<void()> work);
    MainThreadQueue& mainThreadQueue();
    /// Called every frame before component updates; returns an id for removeFrameHook.
    int addFrameHook(std::function<void()> hook);
    void removeFrameHook(int id);
    void addSystem(std::shared_ptr<EngineSystem> system);

    // The engine's own stages
    Input& input();
    NavigationSystem& navigation();
    PhysicsSystem& physics();
    /// Null until installUi(): without it taps never reach buttons.
    UiSystem* ui();
    UiSystem& installUi();

    template <class T> T* findSystem() const {
        for (const auto& s : m_systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // Platform services
    Application& app();
    PreferenceStore& preferences();
    HttpClient& http();
    BridgeRegistry& bridge();
    Random& random();

    /// What the scene's figures are drawn with: the sets the game registers.
    FigureSets& figures();
    const FigureSets& figures() const;

    struct Impl;

private:
    friend class GameObject;
    friend class Component;
    void removeDestroyed();
    void removeObjects(const std::vector<GameObject*>& subtree);
    void switchScene(const std::string& name);
    void advanceTime();
    void startComponents();
    void updateComponents();
    void runSystems();
    void unloadStages();

    std::unique_ptr<Impl> m_impl;
    std::vector<std::shared_ptr<EngineSystem>> m_systems;
};

} // namespace ghost
