/*
 * Drives the game one frame at a time and owns the scene objects, with the shared state kept in
 * Impl. Changes that would disturb a running frame are only recorded: destroy marks and queues
 * objects, loadScene stores a name, and the end of runFrame carries both out, removals first.
 * Objects are owned by one flat list, while the parent and child links are plain pointers, so
 * removal has to clear those links before it releases anything. Callbacks into components,
 * systems, hooks and scene builders run inside guarded, which logs an exception and lets the
 * engine continue.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <unordered_set>

#include "engine/Component.h"
#include "engine/EngineImpl.h"
#include "engine/FrameStats.h"
#include "engine/Log.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/ui/UiSystem.h"

namespace ghost {

namespace {
Engine* g_current = nullptr;
// Atomic, unlike g_current: onEngineThread() reads it from any thread.
std::atomic<std::thread::id> g_engineThread;

// Seed 0 asks the system for a random seed, so it cannot itself serve as a repeatable one.
uint64_t seedFrom(uint64_t seed) {
    return seed != 0 ? seed : std::random_device{}();
}

template <class F> void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::error("engine: " + std::string(what) + " failed: " + e.what());
    } catch (...) {
        Log::error("engine: " + std::string(what) + " failed");
    }
}

// The object and every descendant, parents before children.
void collectSubtree(GameObject* root, std::vector<GameObject*>& out) {
    out.push_back(root);
    for (GameObject* child : root->children())
        collectSubtree(child, out);
}

// Calls visit on every object active in the hierarchy, parents before children, roots in
// creation order; an inactive object's subtree is skipped whole. Stops when visit returns true.
template <class F> bool visitActive(GameObject* object, F& visit) {
    if (!object->activeSelf()) return false;
    if (visit(object)) return true;
    for (GameObject* child : object->children())
        if (visitActive(child, visit)) return true;
    return false;
}

// The walk begins only at roots, since children are reached through their parents; starting at
// each object would visit children more than once.
template <class F> void visitActiveObjects(const std::vector<std::shared_ptr<GameObject>>& objects, F visit) {
    for (const auto& o : objects)
        if (!o->parent() && visitActive(o.get(), visit)) return;
}

GameObject* rootOf(GameObject* object) {
    while (object->parent())
        object = object->parent();
    return object;
}
} // namespace

// The other members are built from the options member, not from the moved-from opts, and http also
// needs clock. Members are initialised in the order Impl declares them, so options must stay
// declared ahead of its users and clock ahead of http.
Engine::Impl::Impl(EngineOptions&& opts)
    : options(std::move(opts)), clock(options.clock ? options.clock : std::make_shared<SystemClock>()),
      app(options.app), http(options.http, clock.get()), random(seedFrom(options.randomSeed)) {}

Engine::Engine(EngineOptions options) : m_impl(std::make_unique<Impl>(std::move(options))) {
    if (m_impl->app.identifier().empty()) {
        // Without its own identifier a program would share another's configuration service
        // answers and analytics; refused in every build, before anything is stored.
        std::fputs("engine: refusing to start: the program has no application identifier; set "
                   "EngineOptions::app with ghost::ApplicationConfig::forProduct({name, identifier, "
                   "version})\n",
                   stderr);
        std::abort();
    }
    m_impl->input = std::make_unique<Input>();
    m_impl->navigation = std::make_unique<NavigationSystem>();
    m_impl->physics = std::make_unique<PhysicsSystem>();
    // The zero point of frame time when no fixed step is set: advanceTime subtracts it from the
    // clock's reading.
    m_impl->startSeconds = m_impl->clock->monotonicSeconds();
    m_impl->preferences = std::make_unique<PreferenceStore>(m_impl->app.persistentDataPath() / "prefs.db");
    // The engine made last becomes the current one, replacing any earlier one.
    g_current = this;
    g_engineThread.store(std::this_thread::get_id());
}

Engine::~Engine() {
    unloadStages();
    // Objects go first, while every service they may call in onDestroy still stands.
    std::vector<GameObject*> all;
    for (const auto& o : m_impl->objects)
        if (!o->parent()) collectSubtree(o.get(), all);
    for (GameObject* o : all) {
        for (const auto& c : o->components()) {
            guarded("onDestroy", [&] { c->onDestroy(); });
            m_impl->scheduler.stopOwnedBy(c.get());
        }
    }
    m_impl->objects.clear();
    // Ends the tasks that no component owns, which the stopOwnedBy calls above do not reach.
    m_impl->scheduler.stopAll();
    m_systems.clear();
    m_impl->queue.clear();
    m_impl->preferences->flush();
    // A later engine may have become current meanwhile; destroying this one must not unset it.
    if (g_current == this) {
        g_current = nullptr;
        g_engineThread.store(std::thread::id());
    }
}

Engine& Engine::current() {
    if (!g_current) {
        // There is no log without an engine, so the one line goes straight to the console.
        std::fputs("engine: no engine exists: construct a ghost::Engine (or, in tests, a "
                   "ghost::testing::HeadlessEngine) before calling the engine or the SDK\n",
                   stderr);
        std::abort();
    }
    return *g_current;
}

Engine* Engine::currentOrNull() {
    return g_current;
}

bool Engine::onEngineThread() {
    const std::thread::id engineThread = g_engineThread.load();
    // A default thread id stands for no engine, in which case any thread is accepted.
    return engineThread == std::thread::id() || engineThread == std::this_thread::get_id();
}

// The stages of a frame, in the order they run. Work posted meanwhile runs in the next frame;
// an exception escaping one stage is one error line and the frame goes on.
void Engine::runFrame() {
    Impl& d = *m_impl;
    // advanceTime has not yet counted this frame, hence the + 1.
    FrameStats::frameStart(d.time.frameCount + 1);
    // While this is set, loadSceneNow defers its work to the end of the frame. It stays set during
    // the scene switch below, so a builder cannot start a second switch inside the first.
    d.inFrame = true;
    d.queue.drain();
    d.app.pollOpeners();
    advanceTime();
    d.http.poll();
    // Before anything looks at the pointer: a tap the UI takes never reaches the level.
    d.input->beginFrame();
    if (d.ui) guarded("ui", [&] { d.ui->beginFrame(*this, *d.input); });
    for (size_t i = 0; i < d.frameHooks.size(); ++i) { // NOLINT(modernize-loop-convert): a hook may add hooks
        // Runs a copy, because a hook that adds hooks may move the list's storage and one that
        // removes itself would destroy the function being run.
        auto hook = d.frameHooks[i].second;
        guarded("frame hook", hook);
    }
    startComponents();
    updateComponents();
    // Agents walk before overlaps are tested, so a contact is seen in the frame it happens.
    guarded("navigation", [&] { d.navigation->update(*this); });
    guarded("physics", [&] { d.physics->update(*this); });
    runSystems();
    // Tasks resume after updates, physics and systems, so they see this frame's results, but
    // before removal, so objects destroyed this frame still exist for them.
    d.scheduler.resumeReady();
    removeDestroyed();
    if (d.pendingScene) {
        // The request is taken out before the switch, so a scene that the new scene's builder asks
        // for is kept and loads at the end of the next frame.
        std::string name = std::move(*d.pendingScene);
        d.pendingScene.reset();
        switchScene(name);
    }
    d.preferences->endFrame();
    d.inFrame = false;
}

// Moves realTime on in each frame and time only while not paused. With a fixed step of 0.5 and
// only frame 3 paused, realTime runs 0, 0.5, 1.0, 1.5 and time runs 0, 0.5, 0.5, 1.0; deltaTime is
// 0 in frame 3 and 0.5 again in frame 4, so a pause causes no jump.
void Engine::advanceTime() {
    Impl& d = *m_impl;
    FrameTime& t = d.time;
    ++t.frameCount;
    const double previous = t.time;
    const double previousReal = t.realTime;
    if (d.options.fixedDeltaTime > 0.0) {
        // Multiplied from the frame count rather than summed, so rounding errors do not build up
        // over a long run.
        t.realTime = static_cast<double>(t.frameCount - 1) * d.options.fixedDeltaTime;
    } else {
        // The maximum keeps realTime from going back if the clock's reading drops.
        t.realTime = std::max(previousReal, d.clock->monotonicSeconds() - d.startSeconds);
    }
    if (d.paused) {
        d.pausedSeconds += t.realTime - previousReal;
    } else {
        // Subtracting a sum (rather than adding up deltas) keeps time exactly what it was in
        // a run that never paused.
        t.time = d.pausedSeconds > 0.0 ? std::max(previous, t.realTime - d.pausedSeconds) : t.realTime;
    }
    // Following the clock, time may already be above 0 in the first frame, as it counts from the
    // engine's construction; the step is still reported as 0.
    t.deltaTime = t.frameCount == 1 ? 0.0 : t.time - previous;
}

void Engine::startComponents() {
    Impl& d = *m_impl;
    // Components attached during this stage start in the next frame's.
    std::vector<std::weak_ptr<Component>> toStart;
    // The swap leaves pendingStart empty to collect both components attached during this stage and
    // those put back below, without touching the list being walked.
    toStart.swap(d.pendingStart);
    for (auto& weak : toStart) {
        auto c = weak.lock();
        // These entries are dropped for good: the component is gone, has already started, or
        // belongs to an object that is detached or about to be removed.
        if (!c || c->m_started || !c->m_gameObject || c->m_gameObject->destroyPending()) continue;
        // Not ready yet, so it is put back and tried again in the next frame.
        if (!c->m_awoken || !c->m_enabled || !c->m_gameObject->activeInHierarchy()) {
            d.pendingStart.push_back(weak);
            continue;
        }
        // Set before the call, so a start that throws is not repeated and the component still gets
        // its updates.
        c->m_started = true;
        guarded("start", [&] { c->start(); });
    }
}

void Engine::updateComponents() {
    Impl& d = *m_impl;
    // Objects and components appended meanwhile are seen by index; nothing is removed mid-frame.
    // NOLINTNEXTLINE(modernize-loop-convert): an update may create objects
    for (size_t i = 0; i < d.objects.size(); ++i) {
        GameObject* o = d.objects[i].get();
        if (!o->activeInHierarchy()) continue;
        for (size_t k = 0; k < o->m_components.size(); ++k) {
            // The plain pointers hold across the call even if the vectors grow: growth moves the
            // shared pointers, not the objects they own.
            Component* c = o->m_components[k].get();
            if (c->m_started && c->m_enabled) guarded("update", [&] { c->update(); });
            // An update may deactivate its own object or a parent; the object's remaining
            // components then get no update this frame.
            if (!o->activeInHierarchy()) break;
        }
    }
}

void Engine::runSystems() {
    // NOLINTNEXTLINE(modernize-loop-convert): a system may add systems
    for (size_t i = 0; i < m_systems.size(); ++i) {
        // The copied pointer stays valid when update adds a system and the vector reallocates.
        auto system = m_systems[i];
        guarded("system", [&] { system->update(*this); });
    }
}

// Callers run this before they remove the scene's objects, so navigation, physics and the added
// systems hear of the unload while those objects still exist.
void Engine::unloadStages() {
    Impl& d = *m_impl;
    guarded("navigation unload", [&] { d.navigation->onSceneUnload(); });
    guarded("physics unload", [&] { d.physics->onSceneUnload(); });
    // NOLINTNEXTLINE(modernize-loop-convert): an unload may add systems
    for (size_t i = 0; i < m_systems.size(); ++i) {
        auto system = m_systems[i];
        guarded("system unload", [&] { system->onSceneUnload(*this); });
    }
}

uint64_t Engine::run(std::optional<uint64_t> maxFrames) {
    uint64_t frames = 0;
    // Both limits are checked before a frame begins: a quit requested earlier, or a maxFrames of
    // 0, runs no frame and returns 0.
    while (!m_impl->quit && (!maxFrames || frames < *maxFrames)) {
        runFrame();
        ++frames;
    }
    return frames;
}

void Engine::quit() {
    m_impl->quit = true;
}

bool Engine::quitRequested() const {
    return m_impl->quit;
}

const FrameTime& Engine::time() const {
    return m_impl->time;
}

void Engine::setPaused(bool paused) {
    m_impl->paused = paused;
}

bool Engine::paused() const {
    return m_impl->paused;
}

Clock& Engine::clock() {
    return *m_impl->clock;
}

DateTime Engine::now() const {
    return DateTime{m_impl->clock->localTicks()};
}

int64_t Engine::nowTicks() const {
    return m_impl->clock->localTicks();
}

void Engine::registerScene(const std::string& name, SceneBuilder builder) {
    // Registering a name again replaces its builder.
    m_impl->scenes[name] = std::move(builder);
}

bool Engine::hasScene(const std::string& name) const {
    return m_impl->scenes.count(name) > 0;
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, builder] : m_impl->scenes)
        names.push_back(name);
    return names;
}

void Engine::loadScene(const std::string& name) {
    if (!hasScene(name)) {
        Log::error("engine: scene " + name + " is not registered");
        return;
    }
    // Holds a single name, so the last request before the end of the frame wins.
    m_impl->pendingScene = name;
}

void Engine::loadSceneNow(const std::string& name) {
    if (!hasScene(name)) {
        Log::error("engine: scene " + name + " is not registered");
        return;
    }
    if (m_impl->inFrame) {
        // Tearing the scene down under running components would leave them dangling.
        Log::warning("engine: scene " + name + " requested during a frame; it loads at the end of the frame");
        m_impl->pendingScene = name;
        return;
    }
    // Objects already marked for destruction go first, as at the end of a frame, so their
    // onDestroy runs before the stages are told of the unload.
    removeDestroyed();
    switchScene(name);
}

const std::string& Engine::activeSceneName() const {
    return m_impl->activeScene;
}

// The engine's list owns the object; the returned reference is good only until the object is
// removed.
GameObject& Engine::createObject(std::string name, GameObject* parent) {
    auto object = std::make_shared<GameObject>(*this, std::move(name));
    GameObject& ref = *object;
    m_impl->objects.push_back(std::move(object));
    if (parent) ref.setParent(parent, false);
    return ref;
}

// Marks the whole subtree but queues only its top, since removeDestroyed collects the descendants
// again. Calling it again for the object, or for a descendant marked here, does nothing.
void Engine::destroy(GameObject& object) {
    if (object.m_destroyPending) return;
    std::vector<GameObject*> subtree;
    collectSubtree(&object, subtree);
    for (GameObject* o : subtree)
        o->m_destroyPending = true;
    m_impl->pendingDestroy.push_back(&object);
}

void Engine::dontDestroyOnLoad(GameObject& object) {
    // Only the root's flag is set, because switchScene looks at roots alone and keeps or removes
    // each tree whole.
    rootOf(&object)->m_surviveSceneLoad = true;
}

size_t Engine::countActiveWithTag(std::string_view tag) const {
    size_t n = 0;
    visitActiveObjects(m_impl->objects, [&](GameObject* o) {
        n += o->compareTag(tag) ? 1 : 0;
        return false;
    });
    return n;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    visitActiveObjects(m_impl->objects, [&](GameObject* o) {
        if (o->compareTag(tag)) out.push_back(o);
        return false;
    });
    return out;
}

// Gives the first match in the order of the walk, parents before children; objects that are
// inactive, or lie under an inactive one, are not found.
GameObject* Engine::findObject(std::string_view name) const {
    GameObject* found = nullptr;
    visitActiveObjects(m_impl->objects, [&](GameObject* o) {
        if (o->name() == name) found = o;
        return found != nullptr;
    });
    return found;
}

// Unlike the tag and name searches, this includes inactive objects.
std::vector<GameObject*> Engine::allObjects() const {
    std::vector<GameObject*> out;
    out.reserve(m_impl->objects.size());
    for (const auto& o : m_impl->objects)
        if (!o->parent()) collectSubtree(o.get(), out);
    return out;
}

TaskHandle Engine::startTask(Task task) {
    // With no owner, the task is not ended by the removal of a component.
    return m_impl->scheduler.start(std::move(task), nullptr);
}

void Engine::post(std::function<void()> work) {
    m_impl->queue.post(std::move(work));
}

MainThreadQueue& Engine::mainThreadQueue() {
    return m_impl->queue;
}

int Engine::addFrameHook(std::function<void()> hook) {
    const int id = m_impl->nextHookId++;
    m_impl->frameHooks.emplace_back(id, std::move(hook));
    return id;
}

void Engine::removeFrameHook(int id) {
    std::erase_if(m_impl->frameHooks, [id](const auto& entry) { return entry.first == id; });
}

void Engine::addSystem(std::shared_ptr<EngineSystem> system) {
    if (system) m_systems.push_back(std::move(system));
}

Input& Engine::input() {
    return *m_impl->input;
}
NavigationSystem& Engine::navigation() {
    return *m_impl->navigation;
}
PhysicsSystem& Engine::physics() {
    return *m_impl->physics;
}
UiSystem* Engine::ui() {
    return m_impl->ui.get();
}
// Creates the UI on the first call and returns the same one afterwards. If first called after the
// UI stage of a frame, it gets its first beginFrame in the next.
UiSystem& Engine::installUi() {
    if (!m_impl->ui) m_impl->ui = std::make_unique<UiSystem>();
    return *m_impl->ui;
}

Application& Engine::app() {
    return m_impl->app;
}
PreferenceStore& Engine::preferences() {
    return *m_impl->preferences;
}
HttpClient& Engine::http() {
    return m_impl->http;
}
BridgeRegistry& Engine::bridge() {
    return m_impl->bridge;
}
Random& Engine::random() {
    return m_impl->random;
}
FigureSets& Engine::figures() {
    return m_impl->figures;
}
const FigureSets& Engine::figures() const {
    return m_impl->figures;
}

void Engine::removeDestroyed() {
    Impl& d = *m_impl;
    // onDestroy may destroy further objects; they go in the same pass.
    for (size_t i = 0; i < d.pendingDestroy.size(); ++i) {
        GameObject* target = d.pendingDestroy[i];
        auto it = std::find_if(d.objects.begin(), d.objects.end(),
                               [target](const auto& o) { return o.get() == target; });
        // The target may already have gone with a larger group, for example when an onDestroy
        // during a scene switch destroys another object of the same scene. The pointer is only
        // compared until it is found in the list, since it may no longer point to a live object.
        if (it == d.objects.end()) continue;
        std::vector<GameObject*> subtree;
        collectSubtree(target, subtree);
        removeObjects(subtree);
    }
    d.pendingDestroy.clear();
}

// Expects parents before children, with the top of the tree first. It runs every onDestroy while
// the whole group is still linked and listed, then unlinks the group and releases it.
void Engine::removeObjects(const std::vector<GameObject*>& subtree) {
    Impl& d = *m_impl;
    for (GameObject* o : subtree) {
        // Makes a destroy call on this object from an onDestroy do nothing instead of queueing it
        // again.
        o->m_destroyPending = true;
        // NOLINTNEXTLINE(modernize-loop-convert): onDestroy may add components
        for (size_t k = 0; k < o->m_components.size(); ++k) {
            // Holds the component through its callback, even if onDestroy adds components and the
            // vector reallocates. Tasks are stopped afterwards, so one started in onDestroy ends
            // too.
            std::shared_ptr<Component> c = o->m_components[k];
            guarded("onDestroy", [&] { c->onDestroy(); });
            d.scheduler.stopOwnedBy(c.get());
        }
    }
    // Detached by hand: setParent could make the subtree active and awake its components.
    if (!subtree.empty()) {
        // Only the front can need detaching: removeDestroyed passes one subtree, and switchScene
        // passes whole trees whose tops have no parent.
        GameObject* top = subtree.front();
        if (top->m_parent) std::erase(top->m_parent->m_children, top);
        top->m_parent = nullptr;
    }
    // Keep them alive until every pointer into the subtree is gone from the list.
    const std::unordered_set<GameObject*> doomed(subtree.begin(), subtree.end());
    std::vector<std::shared_ptr<GameObject>> removed;
    std::erase_if(d.objects, [&](const std::shared_ptr<GameObject>& o) {
        if (!doomed.count(o.get())) return false;
        removed.push_back(o);
        return true;
    });
    for (const auto& o : removed) {
        // Something else may still hold a shared pointer to a removed object; with its links
        // cleared, it cannot lead to relatives that have been freed.
        o->m_children.clear();
        o->m_parent = nullptr;
    }
    removed.clear();
}

// Tells the stages, removes every tree whose root is not marked to survive, then runs the new
// scene's builder. Surviving trees stay in the object list, ahead of what the builder creates.
void Engine::switchScene(const std::string& name) {
    Impl& d = *m_impl;
    unloadStages();
    std::vector<GameObject*> doomed;
    for (const auto& o : d.objects)
        if (!o->parent() && !o->m_surviveSceneLoad) collectSubtree(o.get(), doomed);
    removeObjects(doomed);
    // Completes the destroys that onDestroy handlers asked for just now, so those objects do not
    // linger into the new scene.
    removeDestroyed();
    // Set before the builder runs, so the builder already sees the new scene's name.
    d.activeScene = name;
    auto it = d.scenes.find(name);
    if (it == d.scenes.end()) return;
    // A copy, since the builder may register its own scene name again and so replace the stored
    // function while it runs.
    SceneBuilder builder = it->second;
    guarded("scene builder", [&] { builder(*this); });
}

} // namespace ghost
