/*
 * Checks the engine's frame loop by stepping a headless engine and comparing what components,
 * hooks, systems and tasks recorded. Many tests attach Probe components that write into a shared
 * Journal, stamping each call with the frame number, so one list shows both the order and the
 * frame of events. Frame 0 is the time before the first step. The tests cover object lifecycle,
 * deferred destruction, scene changes, stage order, time, quitting, exceptions and component
 * lookup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::Component;
using ghost::Engine;
using ghost::GameObject;
using ghost::testing::HeadlessEngine;

/// Writes every lifecycle call into a shared journal as "<name>.<call>@<frame>".
struct Journal {
    std::vector<std::string> lines;
    bool has(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // A line that was not recorded gives lines.size(), which is larger than the index of any
    // recorded line. An "a before b" comparison therefore fails when a is missing.
    size_t index(const std::string& line) const {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    }
};

class Probe : public Component {
public:
    Probe(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void awake() override { note("awake"); }
    void start() override { note("start"); }
    void update() override {
        note("update");
        // Runs after the update line is written, so whatever the callback causes appears later in
        // the journal. The callback is optional, and calling an empty std::function would throw.
        if (onUpdate) onUpdate(*this);
    }
    void onDestroy() override { note("destroy"); }

    std::function<void(Probe&)> onUpdate;

private:
    // Reads the frame count through engine(), so it works only while the component is attached;
    // that includes awake, which runs inside addComponent, and onDestroy.
    void note(const char* what) {
        m_journal.lines.push_back(m_name + "." + what + "@" + std::to_string(engine().time().frameCount));
    }
    // Held by reference and written to as late as onDestroy, so the journal has to be declared
    // before the engine in each test that uses a Probe.
    Journal& m_journal;
    std::string m_name;
};

TEST(FrameLoop, AwakeAtAttachStartBeforeFirstUpdate) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    GameObject& o = h.engine().createObject("a");
    o.addComponent<Probe>(j, "a");
    EXPECT_EQ(j.lines, std::vector<std::string>{"a.awake@0"});
    // Frames 1 and 2 run here: start comes once, just before the first update, and is not repeated
    // in frame 2.
    h.step(2);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"a.awake@0", "a.start@1", "a.update@1", "a.update@2"}));
}

TEST(FrameLoop, ComponentAddedDuringUpdateStartsNextFrame) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    GameObject& o = h.engine().createObject("a");
    auto& a = o.addComponent<Probe>(j, "a");
    a.onUpdate = [&](Probe& self) {
        // The frame check keeps the callback from adding another "b" in every frame. The new probe
        // awakes at once, in frame 1, but gets start and update only from frame 2 on.
        if (self.engine().time().frameCount == 1) self.gameObject().addComponent<Probe>(j, "b");
    };
    h.step(2);
    EXPECT_TRUE(j.has("b.awake@1"));
    EXPECT_FALSE(j.has("b.update@1"));
    EXPECT_LT(j.index("b.start@2"), j.index("b.update@2"));
}

TEST(FrameLoop, InactiveObjectAwakesWhenActivated) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    GameObject& parent = h.engine().createObject("parent");
    parent.setActive(false);
    GameObject& child = h.engine().createObject("child", &parent);
    child.addComponent<Probe>(j, "c");
    h.step();
    EXPECT_TRUE(j.lines.empty());
    // Activation runs the pending awake of the child inside this call, between steps, hence the
    // stamp @1. Start still waits for frame 2.
    parent.setActive(true);
    EXPECT_EQ(j.lines, std::vector<std::string>{"c.awake@1"});
    h.step();
    EXPECT_TRUE(j.has("c.start@2"));
    EXPECT_TRUE(j.has("c.update@2"));
}

TEST(FrameLoop, DestroyTakesEffectAtEndOfFrame) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    Engine& e = h.engine();
    GameObject& victim = e.createObject("victim");
    victim.setTag("Enemy");
    victim.addComponent<Probe>(j, "v");
    GameObject& child = e.createObject("child", &victim);
    child.addComponent<Probe>(j, "vc");
    // The refs are taken while the objects live, because after the steps the plain references to
    // them may no longer be used; an ObjectRef can still be asked whether its object exists.
    ghost::ObjectRef ref = victim.ref();
    ghost::ObjectRef childRef = child.ref();

    GameObject& killer = e.createObject("killer");
    auto& k = killer.addComponent<Probe>(j, "k");
    k.onUpdate = [&](Probe& self) {
        if (self.engine().time().frameCount != 2) return;
        // Only marks the object: its onDestroy and that of its child run later in the same frame,
        // stamped @2, and neither gets an update in frame 3.
        self.engine().destroy(*ref);
        // Still there for the rest of the frame.
        EXPECT_TRUE(ref.alive());
        EXPECT_EQ(self.engine().countActiveWithTag("Enemy"), 1u);
    };
    h.step(3);
    EXPECT_TRUE(j.has("v.destroy@2"));
    EXPECT_TRUE(j.has("vc.destroy@2"));
    EXPECT_FALSE(j.has("v.update@3"));
    EXPECT_FALSE(ref.alive());
    EXPECT_FALSE(childRef.alive());
    // A ref whose object is gone compares equal to both null and a ref that never had an object.
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(ref == ghost::ObjectRef());
    EXPECT_EQ(e.countActiveWithTag("Enemy"), 0u);
    EXPECT_EQ(e.findObject("victim"), nullptr);
}

TEST(FrameLoop, DestroyedChildOfInactiveParentNeverAwakes) {
    Journal j;
    HeadlessEngine h;
    GameObject& parent = h.engine().createObject("parent");
    parent.setActive(false);
    GameObject& child = h.engine().createObject("child", &parent);
    child.addComponent<Probe>(j, "c");
    h.engine().destroy(child);
    h.step();
    // onDestroy runs even though awake never did, so cleanup code must not rely on awake having
    // set anything up.
    EXPECT_EQ(j.lines, std::vector<std::string>{"c.destroy@1"});
    EXPECT_TRUE(parent.children().empty());
}

TEST(FrameLoop, ComponentKeptPastItsObjectIsDetachedNotDangling) {
    HeadlessEngine h;
    struct Listener : Component {
        ghost::Task wait() { co_await ghost::NextFrame{}; }
    };
    GameObject& o = h.engine().createObject("owner");
    // Shares ownership of the component, so it outlives its destroyed owner. The cast is needed
    // because shared_from_this is not typed as Listener, and it is valid because the object was
    // created as one.
    std::shared_ptr<Listener> kept =
        std::static_pointer_cast<Listener>(o.addComponent<Listener>().shared_from_this());
    h.engine().destroy(o);
    h.step();
    // A late callback on the kept component: no object, no task, one error line.
    EXPECT_FALSE(kept->startTask(kept->wait()).running());
    EXPECT_EQ(h.log().count("tasks: a task was not started"), 1u);
}

TEST(FrameLoop, SceneLoadAtEndOfFrameKeepsSurvivors) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    Engine& e = h.engine();
    int builtMenu = 0;
    e.registerScene("Game", [&](Engine& eng) { eng.createObject("level").addComponent<Probe>(j, "level"); });
    e.registerScene("Menu", [&](Engine& eng) {
        ++builtMenu;
        eng.createObject("menu").addComponent<Probe>(j, "menu");
    });
    e.loadSceneNow("Game");
    EXPECT_EQ(e.activeSceneName(), "Game");

    GameObject& keeper = e.createObject("keeper");
    GameObject& keeperChild = e.createObject("keeperChild", &keeper);
    keeperChild.addComponent<Probe>(j, "keep");
    // Marking the child protects the whole tree under keeper; otherwise the scene change would
    // destroy the parent and take the child with it.
    e.dontDestroyOnLoad(keeperChild); // marks its root

    h.step();
    // Only requests the change, unlike loadSceneNow above: the builder has not run and the old
    // scene name still holds until the next step ends. The new scene's objects then start in frame
    // 3.
    e.loadScene("Menu");
    EXPECT_EQ(builtMenu, 0);
    EXPECT_EQ(e.activeSceneName(), "Game");
    h.step();
    EXPECT_EQ(builtMenu, 1);
    EXPECT_EQ(e.activeSceneName(), "Menu");
    EXPECT_TRUE(j.has("level.destroy@2"));
    EXPECT_FALSE(j.has("keep.destroy@2"));
    EXPECT_NE(e.findObject("keeper"), nullptr);
    EXPECT_NE(e.findObject("menu"), nullptr);
    EXPECT_EQ(e.findObject("level"), nullptr);
    h.step();
    EXPECT_TRUE(j.has("menu.start@3"));
    EXPECT_TRUE(j.has("keep.update@3"));
}

TEST(FrameLoop, UnknownSceneIsOneErrorLineAndNothingChanges) {
    HeadlessEngine h;
    h.engine().createObject("stays");
    // An unknown name is accepted here and reported when the step handles the request. The current
    // objects are not torn down for a scene that cannot be built.
    h.engine().loadScene("Nowhere");
    h.step();
    EXPECT_EQ(h.log().count("engine: scene Nowhere is not registered"), 1u);
    EXPECT_NE(h.engine().findObject("stays"), nullptr);
}

TEST(FrameLoop, CountsOnlyActiveObjectsWithTheTag) {
    HeadlessEngine h;
    Engine& e = h.engine();
    GameObject& root = e.createObject("root");
    for (int i = 0; i < 3; ++i)
        e.createObject("hunter", &root).setTag("Enemy");
    e.createObject("coin").setTag("Coin");
    // Three hunters minus this one leave 2. Switching off the root then gives 0, since an object
    // counts only if its parents are active too, while the coin outside that tree still counts.
    root.child(0)->setActive(false);
    EXPECT_EQ(e.countActiveWithTag("Enemy"), 2u);
    root.setActive(false);
    EXPECT_EQ(e.countActiveWithTag("Enemy"), 0u);
    EXPECT_EQ(e.countActiveWithTag("Coin"), 1u);
}

TEST(FrameLoop, OrderOfOneFrame) {
    Journal j;
    HeadlessEngine h;
    Engine& e = h.engine();
    struct Stage : ghost::EngineSystem {
        Journal& journal;
        explicit Stage(Journal& jj) : journal(jj) {}
        void update(Engine&) override { journal.lines.push_back("system"); }
    };
    // The stages are registered in a different order from the one expected, so the result reflects
    // the frame's own order and not that of registration.
    e.addSystem(std::make_shared<Stage>(j));
    e.addFrameHook([&] { j.lines.push_back("hook"); });
    // Registered after the hook, still before it: input is a stage of its own.
    e.input().addFrameListener([&](ghost::Input&) { j.lines.push_back("input"); });
    e.post([&] { j.lines.push_back("posted"); });
    struct Updater : Component {
        Journal& journal;
        explicit Updater(Journal& jj) : journal(jj) {}
        void start() override { journal.lines.push_back("start"); }
        void update() override { journal.lines.push_back("update"); }
    };
    e.createObject("o").addComponent<Updater>(j);
    // The journal is passed as a parameter, not captured: the lambda is a temporary that dies at
    // the end of this statement, and a resumed coroutine would read its captures from a dead
    // object. Parameters live in the coroutine frame.
    e.startTask([](Journal& jj) -> ghost::Task {
        co_await ghost::NextFrame{};
        jj.lines.push_back("task");
    }(j));
    h.step();
    EXPECT_EQ(j.lines,
              (std::vector<std::string>{"posted", "input", "hook", "start", "update", "system", "task"}));
}

TEST(FrameLoop, FixedStepTime) {
    ghost::testing::HeadlessOptions options;
    options.frameSeconds = 0.25;
    HeadlessEngine h(options);
    h.step();
    EXPECT_EQ(h.engine().time().frameCount, 1u);
    // The first frame has no earlier one to measure from, so its delta is 0. Five frames of 0.25 s
    // therefore give a time of 1.0, not 1.25.
    EXPECT_DOUBLE_EQ(h.engine().time().deltaTime, 0.0);
    h.step(4);
    EXPECT_DOUBLE_EQ(h.engine().time().time, 1.0);
    EXPECT_DOUBLE_EQ(h.engine().time().deltaTime, 0.25);
    // The wall clock follows the manual clock.
    EXPECT_EQ(h.engine().now().toString(), "2026-01-01 12:00:01");
}

TEST(FrameLoop, QuitEndsRunAfterCurrentFrame) {
    HeadlessEngine h;
    int frames = 0;
    h.engine().addFrameHook([&] {
        // Quitting in the third frame lets that frame finish and be counted, so run returns 3 and
        // never reaches its limit of 100.
        if (++frames == 3) h.engine().quit();
    });
    EXPECT_EQ(h.engine().run(100), 3u);
    EXPECT_TRUE(h.engine().quitRequested());
}

TEST(FrameLoop, ThrowingComponentIsLoggedAndOthersStillRun) {
    Journal j; // outlives the engine, whose end runs onDestroy
    HeadlessEngine h;
    struct Thrower : Component {
        void update() override { throw std::runtime_error("boom"); }
    };
    h.engine().createObject("bad").addComponent<Thrower>();
    h.engine().createObject("good").addComponent<Probe>(j, "good");
    h.step();
    EXPECT_TRUE(j.has("good.update@1"));
    EXPECT_EQ(h.log().count("boom"), 1u);
}

namespace lookups {

struct Base : Component {};
struct Derived : Base {};
struct Other : Component {};

TEST(ComponentLookup, FindsTheFirstOfAKindAsComponentsComeEvenAfterAskingBefore) {
    HeadlessEngine h;
    GameObject& o = h.engine().createObject("Holder");
    EXPECT_EQ(o.getComponent<Base>(), nullptr) << "none yet";
    Other& other = o.addComponent<Other>();
    // A lookup that found nothing must not fix the answer for good: the same query has to succeed
    // once a matching component is attached, as it does below.
    EXPECT_EQ(o.getComponent<Base>(), nullptr);
    EXPECT_EQ(o.getComponent<Other>(), &other);
    Derived& first = o.addComponent<Derived>();
    EXPECT_EQ(o.getComponent<Base>(), &first) << "a component that came after a lookup that found none";
    EXPECT_EQ(o.getComponent<Derived>(), &first);
    EXPECT_EQ(o.getComponent<const Base>(), &first);
    // An exact Base added later does not displace the earlier Derived, so attachment order
    // decides, not the closeness of the type. For the same reason asking for Component yields
    // Other, which came first.
    o.addComponent<Base>();
    EXPECT_EQ(o.getComponent<Base>(), &first) << "the first stays the first";
    EXPECT_EQ(o.getComponent<Component>(), &other);
    EXPECT_EQ(h.engine().findComponent<Derived>(), &first);
    EXPECT_EQ(h.engine().findComponent<Derived>(), h.engine().findComponents<Derived>().front());
}

} // namespace lookups

} // namespace
