#pragma once

// Resumable tasks: C++20 coroutines that the engine resumes once per frame.
//
//   ghost::Task DieWait() {
//       co_await ghost::WaitSeconds{2.0};
//       engine().destroy(gameObject());
//   }
//   startTask(DieWait());                         // owned by this component
//
// What a task may wait on:
//   co_await ghost::NextFrame{};                  // resumes in the next frame
//   co_await ghost::WaitSeconds{1.5};             // first frame at which 1.5 s of frame time passed
//   co_await ghost::WaitUntil{[&] { return x; }}; // checked once per frame
//   co_await ghost::WaitRequest{request};         // the HTTP request is done
//   co_await someTask();                          // runs another task to its end, then goes on
//   co_await handle;                              // a task started elsewhere has ended
//
// The implementation lives with the engine (engine/Task.cpp and this header); this comment is
// the surface everyone else writes against.

#include <coroutine>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/Http.h"

namespace ghost {

struct TaskState;
class Task;

namespace detail {
// The scheduler's side of the awaiters below; defined with the scheduler.
void taskWaitNextFrame(TaskState* state);
void taskWaitSeconds(TaskState* state, double seconds);
void taskWaitUntil(TaskState* state, std::function<bool()> condition);
void taskWaitRequest(TaskState* state, HttpRequestPtr request);
void taskWaitHandle(TaskState* state, std::weak_ptr<TaskState> other);
std::coroutine_handle<> taskEnterChild(TaskState* state, std::coroutine_handle<> child);
std::coroutine_handle<> taskFinished(TaskState* state, std::coroutine_handle<> continuation) noexcept;
void taskFailed(TaskState* state) noexcept;
bool taskRunning(const std::weak_ptr<TaskState>& state);
} // namespace detail

/// A coroutine's return type. Move-only; does nothing until handed to a scheduler
/// (Component::startTask, Engine::startTask) or awaited by another task.
class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle h) : m_handle(h) {}
    Task(Task&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Task& operator=(Task&& o) noexcept;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task();

    bool valid() const { return static_cast<bool>(m_handle); }
    bool done() const;

    /// Awaiting a task runs it inside the awaiting one and continues when it ends.
    struct Awaiter;
    Awaiter operator co_await() &&;
    Awaiter operator co_await() &;

    Handle release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

private:
    Handle m_handle;
};

/// Names a scheduled task: ask whether it still runs, stop it, or co_await its end.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::weak_ptr<TaskState> state) : m_state(std::move(state)) {}
    bool running() const;
    void stop();
    struct Awaiter;
    Awaiter operator co_await() const;

private:
    std::weak_ptr<TaskState> m_state;
};

// The waits have constructors on purpose: GCC 12 destroys an aggregate temporary inside a
// co_await expression twice, which would release a shared request or a condition twice.
struct NextFrame {};
struct WaitSeconds {
    WaitSeconds() = default;
    explicit WaitSeconds(double s) : seconds(s) {}
    double seconds = 0.0;
};
struct WaitUntil {
    WaitUntil() = default;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
};
struct WaitRequest {
    WaitRequest() = default;
    explicit WaitRequest(HttpRequestPtr r) : request(std::move(r)) {}
    HttpRequestPtr request;
};

struct Task::promise_type {
    /// The scheduled task this frame belongs to; set when scheduled or awaited.
    TaskState* state = nullptr;
    /// The awaiting task's frame, resumed when this one ends.
    std::coroutine_handle<> continuation;

    Task get_return_object() { return Task(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept {
            return detail::taskFinished(h.promise().state, h.promise().continuation);
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() noexcept { detail::taskFailed(state); }

    struct NextFrameAwaiter {
        bool await_ready() { return false; }
        void await_suspend(Handle h) { detail::taskWaitNextFrame(h.promise().state); }
        void await_resume() {}
    };
    struct SecondsAwaiter {
        double seconds;
        bool await_ready() { return false; }
        void await_suspend(Handle h) { detail::taskWaitSeconds(h.promise().state, seconds); }
        void await_resume() {}
    };
    struct UntilAwaiter {
        std::function<bool()> condition;
        bool await_ready() { return !condition || condition(); }
        void await_suspend(Handle h) { detail::taskWaitUntil(h.promise().state, std::move(condition)); }
        void await_resume() {}
    };
    struct RequestAwaiter {
        HttpRequestPtr request;
        bool await_ready() { return !request || request->isDone(); }
        void await_suspend(Handle h) { detail::taskWaitRequest(h.promise().state, std::move(request)); }
        void await_resume() {}
    };

    NextFrameAwaiter await_transform(const NextFrame&) { return {}; }
    SecondsAwaiter await_transform(const WaitSeconds& w) { return {w.seconds}; }
    UntilAwaiter await_transform(const WaitUntil& w) { return {w.condition}; }
    RequestAwaiter await_transform(const WaitRequest& w) { return {w.request}; }
    template <class A>
    requires(!std::is_same_v<std::remove_cvref_t<A>, NextFrame> &&
             !std::is_same_v<std::remove_cvref_t<A>, WaitSeconds> &&
             !std::is_same_v<std::remove_cvref_t<A>, WaitUntil> &&
             !std::is_same_v<std::remove_cvref_t<A>, WaitRequest>) A && await_transform(A&& awaitable) {
        return std::forward<A>(awaitable);
    }
};

struct Task::Awaiter {
    Handle child;
    bool await_ready() const { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) {
        child.promise().state = parent.promise().state;
        child.promise().continuation = parent;
        return detail::taskEnterChild(parent.promise().state, child);
    }
    void await_resume() const {}
};

inline Task::Awaiter Task::operator co_await() && {
    return Awaiter{m_handle};
}
inline Task::Awaiter Task::operator co_await() & {
    return Awaiter{m_handle};
}

struct TaskHandle::Awaiter {
    std::weak_ptr<TaskState> other;
    bool await_ready() const { return !detail::taskRunning(other); }
    void await_suspend(Task::Handle h) { detail::taskWaitHandle(h.promise().state, other); }
    void await_resume() const {}
};

inline TaskHandle::Awaiter TaskHandle::operator co_await() const {
    return Awaiter{m_state};
}

} // namespace ghost
