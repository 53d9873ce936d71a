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

#include "engine/Http.h"

namespace ghost {

struct TaskState;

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

struct NextFrame {};
struct WaitSeconds {
    double seconds = 0.0;
};
struct WaitUntil {
    std::function<bool()> condition;
};
struct WaitRequest {
    HttpRequestPtr request;
};

} // namespace ghost
