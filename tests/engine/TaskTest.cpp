/*
 * Checks how coroutine tasks start, wait, nest, stop and fail when frames are stepped by hand.
 * Starting a task runs its body at once up to the first wait; later steps resume it, and the tests
 * compare frame numbers or counters to see in which frame that happened. A task belongs either to
 * the engine or to a component, and this decides whether it outlives a scene change. FrameLocal
 * objects inside the coroutines show when a frame has really been freed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "testing/HeadlessEngine.h"

namespace {

using ghost::Task;
using ghost::testing::HeadlessEngine;

/// Counts live instances, to see a coroutine frame freed.
struct FrameLocal {
    explicit FrameLocal(int& live) : m_live(live) { ++m_live; }
    ~FrameLocal() { --m_live; }
    // Refers to the test's own counter, which must still exist when the coroutine frame is
    // destroyed.
    int& m_live;
};

struct Waiter : ghost::Component {
    uint64_t resumedAt = 0;
    int* live = nullptr;
    Task waitThenMark(double seconds) {
        // Dereferences live, so the test has to set that pointer before it starts the task.
        FrameLocal local(*live);
        co_await ghost::WaitSeconds{seconds};
        // Stays 0 until the wait is over, so 0 means not yet resumed.
        resumedAt = engine().time().frameCount;
    }
};

TEST(Tasks, WaitSecondsResumesOnFirstFrameAtOrAfterTheTime) {
    HeadlessEngine h; // 1/60 s frames
    h.step();         // frame 1 at time 0
    int live = 0;
    auto& w = h.engine().createObject("w").addComponent<Waiter>();
    w.live = &live;
    w.startTask(w.waitThenMark(1.5));
    h.step(89); // frame 90: time 89/60 < 1.5
    EXPECT_EQ(w.resumedAt, 0u);
    h.step(); // frame 91: time 90/60 == 1.5
    EXPECT_EQ(w.resumedAt, 91u);
    EXPECT_EQ(live, 0);
}

TEST(Tasks, TaskOfDestroyedComponentNeverResumesAndIsFreed) {
    HeadlessEngine h;
    int live = 0;
    auto& obj = h.engine().createObject("w");
    auto& w = obj.addComponent<Waiter>();
    w.live = &live;
    ghost::TaskHandle handle = w.startTask(w.waitThenMark(0.1));
    // The body has already run to its wait, so its local exists before any frame is stepped.
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(handle.running());
    h.engine().destroy(obj);
    // One 1/60 s frame is far shorter than the 0.1 s wait, so the frame is freed because its
    // component went, not because the task finished.
    h.step();
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(handle.running());
    h.advance(1.0); // would have resumed and touched the freed component
}

TEST(Tasks, AwaitedTaskRunsNestedAndContinuesInTheSameFrame) {
    HeadlessEngine h;
    std::vector<std::string> trace;
    // Captures live in the lambda object and not in the coroutine frame. Both lambdas are
    // therefore named locals that outlast the tasks made from them.
    auto inner = [&]() -> Task {
        trace.push_back("inner start@" + std::to_string(h.engine().time().frameCount));
        co_await ghost::NextFrame{};
        trace.push_back("inner end@" + std::to_string(h.engine().time().frameCount));
    };
    auto outer = [&]() -> Task {
        trace.push_back("outer start");
        co_await inner();
        trace.push_back("outer after@" + std::to_string(h.engine().time().frameCount));
        Task ready = inner();
        co_await ready; // awaiting an lvalue task works the same
    };
    h.engine().startTask(outer());
    EXPECT_EQ(trace, (std::vector<std::string>{"outer start", "inner start@0"}));
    // In frame 1 the first inner task ends, outer goes on without losing a frame, and the second
    // inner task starts and waits for frame 2.
    h.step();
    EXPECT_EQ(trace, (std::vector<std::string>{"outer start", "inner start@0", "inner end@1", "outer after@1",
                                               "inner start@1"}));
    h.step();
    EXPECT_EQ(trace.back(), "inner end@2");
}

TEST(Tasks, AwaitingAHandleResumesWhenThatTaskEnds) {
    HeadlessEngine h;
    bool released = false;
    uint64_t continuedAt = 0;
    // This lambda is a temporary that is gone after the statement, so it captures nothing and gets
    // its state as a parameter, which the coroutine frame keeps.
    ghost::TaskHandle worker = h.engine().startTask(
        [](bool& r) -> Task { co_await ghost::WaitUntil{[&r] { return r; }}; }(released));
    h.engine().startTask([](ghost::TaskHandle w, uint64_t& at, ghost::Engine& e) -> Task {
        co_await w;
        at = e.time().frameCount;
    }(worker, continuedAt, h.engine()));
    h.step(3);
    EXPECT_EQ(continuedAt, 0u);
    released = true;
    // The flag is set after frame 3, so the worker ends in frame 4 and its waiter continues in
    // that same frame.
    h.step();
    EXPECT_FALSE(worker.running());
    EXPECT_EQ(continuedAt, 4u);
}

TEST(Tasks, StoppedTaskEndsAndItsWaitersGoOn) {
    HeadlessEngine h;
    int live = 0;
    bool after = false;
    ghost::TaskHandle forever = h.engine().startTask([](int& l) -> Task {
        FrameLocal local(l);
        co_await ghost::WaitUntil{[] { return false; }};
    }(live));
    h.engine().startTask([](ghost::TaskHandle f, bool& a) -> Task {
        co_await f;
        a = true;
    }(forever, after));
    h.step();
    // Stopping frees the frame at once, before another step; the waiter then goes on as if the
    // task had ended normally.
    forever.stop();
    EXPECT_EQ(live, 0);
    h.step();
    EXPECT_TRUE(after);
}

TEST(Tasks, WaitRequestResumesWhenTheRequestIsDone) {
    HeadlessEngine h;
    const auto file = h.dataDir() / "note.txt";
    ASSERT_TRUE(ghost::writeFileAtomically(file, "hello"));
    std::string body;
    // The url is taken by value, since the string built for the call is gone by the time the task
    // resumes.
    h.engine().startTask([](ghost::Engine& e, std::string url, std::string& out) -> Task {
        ghost::HttpRequestPtr r = e.http().getAsset(url);
        co_await ghost::WaitRequest{r};
        out = r->body();
    }(h.engine(), "file://" + file.string(), body));
    EXPECT_TRUE(h.stepUntil([&] { return !body.empty(); }, 600));
    EXPECT_EQ(body, "hello");
}

TEST(Tasks, ExceptionIsLoggedAndEndsTheWholeTask) {
    HeadlessEngine h;
    bool outerContinued = false;
    auto thrower = []() -> Task {
        co_await ghost::NextFrame{};
        throw std::runtime_error("broken wait");
    };
    // The exception leaves the inner task while outer is waiting on it. Outer must end too,
    // without reaching its next line, and the message is logged once and not once per nested task.
    ghost::TaskHandle t = h.engine().startTask([](auto make, bool& cont) -> Task {
        co_await make();
        cont = true;
    }(thrower, outerContinued));
    h.step(2);
    EXPECT_FALSE(outerContinued);
    EXPECT_FALSE(t.running());
    EXPECT_EQ(h.log().count("broken wait"), 1u);
}

TEST(Tasks, EngineTaskOutlivesSceneLoadsButComponentTasksDoNot) {
    HeadlessEngine h;
    h.engine().registerScene("A", [](ghost::Engine&) {});
    h.engine().registerScene("B", [](ghost::Engine&) {});
    h.engine().loadSceneNow("A");
    int engineTicks = 0, componentTicks = 0;
    auto ticker = [](int& n) -> Task {
        for (;;) {
            ++n;
            co_await ghost::NextFrame{};
        }
    };
    ghost::TaskHandle engineTask = h.engine().startTask(ticker(engineTicks));
    auto& c = h.engine().createObject("scene object").addComponent<Waiter>();
    ghost::TaskHandle componentTask = c.startTask(ticker(componentTicks));
    // The load is only requested here and happens during the next step. The component task still
    // ticks in that frame, giving 1 at the start + 1 = 2, while the engine task gets 1 + 3 = 4.
    h.engine().loadScene("B");
    h.step(3);
    EXPECT_TRUE(engineTask.running());
    EXPECT_FALSE(componentTask.running());
    EXPECT_EQ(engineTicks, 4);
    EXPECT_EQ(componentTicks, 2);
}

TEST(Tasks, ComponentStoppingItsOwnTaskFromInsideIsSafe) {
    HeadlessEngine h;
    struct SelfStopper : ghost::Component {
        int steps = 0;
        Task run() {
            for (;;) {
                ++steps;
                // The coroutine is still running when it stops itself and goes on to the co_await
                // below, so its frame must last until then. Steps reaches 2 in the first frame and
                // the other four add nothing.
                if (steps == 2) stopAllTasks();
                co_await ghost::NextFrame{};
            }
        }
    };
    auto& s = h.engine().createObject("s").addComponent<SelfStopper>();
    s.startTask(s.run());
    h.step(5);
    EXPECT_EQ(s.steps, 2);
}

} // namespace
