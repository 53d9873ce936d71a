#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Http.h"
#include "engine/Task.h"

namespace ghost {

class Component;
struct FrameTime;
class TaskScheduler;

/// One scheduled task: its root coroutine frame, the innermost frame to resume, and what
/// it waits on. Internal to the engine; others hold a TaskHandle.
struct TaskState {
    enum class Wait { None, NextFrame, Seconds, Until, Request, Handle };

    TaskScheduler* scheduler = nullptr;
    Task::Handle root;
    std::coroutine_handle<> current;
    const Component* owner = nullptr;

    Wait wait = Wait::None;
    uint64_t waitFrame = 0;
    double resumeAt = 0.0;
    std::function<bool()> until;
    HttpRequestPtr request;
    std::weak_ptr<TaskState> awaited;

    bool running = false;
    bool finished = false;
    bool stopped = false;

    bool alive() const { return !finished && !stopped; }
};

/// Resumes scheduled tasks once per frame. Owned by the engine; main thread only.
class TaskScheduler {
public:
    explicit TaskScheduler(const FrameTime& time) : m_time(time) {}
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    /// Runs the task up to its first wait and keeps it for later frames.
    TaskHandle start(Task task, const Component* owner);
    /// Resumes every task whose wait is over; tasks started meanwhile wait for the next pass.
    void resumeReady();
    void stop(TaskState& state);
    void stopOwnedBy(const Component* owner);
    void stopAll();
    size_t size() const { return m_tasks.size(); }

    const FrameTime& time() const { return m_time; }

private:
    bool ready(TaskState& state);
    void resume(TaskState& state);
    static void destroyFrames(TaskState& state);
    void sweep();

    const FrameTime& m_time;
    std::vector<std::shared_ptr<TaskState>> m_tasks;
    bool m_inPass = false;
};

} // namespace ghost
