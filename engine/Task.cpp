/*
 * Runs coroutine tasks across frames: a wait records in the TaskState what is awaited, and a later
 * pass checks that record and resumes the innermost frame. start() takes the root frame out of its
 * Task, runs it to its first wait and lists it in m_tasks, which resumeReady() goes through. An
 * awaited child becomes the current frame, and its end hands control back to its parent. Ending or
 * stopping sets a flag first; the frames are destroyed when none of them is executing, and sweep()
 * then drops the entry.
 */
#include "engine/Task.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/TaskScheduler.h"

namespace ghost {

namespace {
// Frame time is summed from fixed steps; allow for the rounding of that sum.
constexpr double TIME_EPSILON = 1e-9;
} // namespace

// The source is emptied so that just one Task destroys the frame. Without the self check, a
// self-move would destroy the frame it should keep.
Task& Task::operator=(Task&& o) noexcept {
    if (this != &o) {
        if (m_handle) m_handle.destroy();
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

// Frees a frame that was never scheduled, or a child held by its parent's frame. After release()
// the handle is empty, and destroyFrames() frees the root instead.
Task::~Task() {
    if (m_handle) m_handle.destroy();
}

bool Task::done() const {
    return !m_handle || m_handle.done();
}

bool TaskHandle::running() const {
    return detail::taskRunning(m_state);
}

void TaskHandle::stop() {
    // The locked pointer keeps the state alive through stop(), whose sweep may drop the list's own
    // reference.
    if (auto state = m_state.lock()) state->scheduler->stop(*state);
}

namespace detail {

void taskWaitNextFrame(TaskState* state) {
    state->wait = TaskState::Wait::NextFrame;
    state->waitFrame = state->scheduler->time().frameCount;
}

void taskWaitSeconds(TaskState* state, double seconds) {
    state->wait = TaskState::Wait::Seconds;
    // Even a wait of zero seconds gives up the current frame, because ready() wants a frameCount
    // above this one.
    state->waitFrame = state->scheduler->time().frameCount;
    state->resumeAt = state->scheduler->time().time + seconds;
}

void taskWaitUntil(TaskState* state, std::function<bool()> condition) {
    state->wait = TaskState::Wait::Until;
    state->waitFrame = state->scheduler->time().frameCount;
    state->until = std::move(condition);
}

void taskWaitRequest(TaskState* state, HttpRequestPtr request) {
    state->wait = TaskState::Wait::Request;
    state->waitFrame = state->scheduler->time().frameCount;
    state->request = std::move(request);
}

void taskWaitHandle(TaskState* state, std::weak_ptr<TaskState> other) {
    state->wait = TaskState::Wait::Handle;
    state->waitFrame = state->scheduler->time().frameCount;
    state->awaited = std::move(other);
}

// Returning the child's handle makes it run at once in place of the parent, and current lets later
// passes resume the child directly.
std::coroutine_handle<> taskEnterChild(TaskState* state, std::coroutine_handle<> child) {
    if (state) state->current = child;
    return child;
}

std::coroutine_handle<> taskFinished(TaskState* state, std::coroutine_handle<> continuation) noexcept {
    if (!state) return std::noop_coroutine();
    // Without a continuation this is the root's end. With finished already set by taskFailed(),
    // the parents must not run on, so control goes back to resume() in both cases.
    if (state->finished || !continuation) {
        state->finished = true;
        return std::noop_coroutine();
    }
    state->current = continuation;
    return continuation;
}

void taskFailed(TaskState* state) noexcept {
    std::string what = "unknown exception";
    try {
        // Rethrows the exception being handled to learn its type, so this may only be called from
        // inside a handler, as unhandled_exception() is.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::error("tasks: a task ended by an exception: " + what);
    // Marking the task finished makes every enclosing frame stop at its final suspend.
    if (state) state->finished = true;
}

bool taskRunning(const std::weak_ptr<TaskState>& state) {
    auto s = state.lock();
    return s && s->alive();
}

} // namespace detail

TaskScheduler::~TaskScheduler() {
    stopAll();
}

TaskHandle TaskScheduler::start(Task task, const Component* owner) {
    if (!task.valid() || task.done()) return {};
    auto state = std::make_shared<TaskState>();
    state->scheduler = this;
    state->owner = owner;
    state->root = task.release();
    // Must be set before the first resume, since the awaiters reach the scheduler through the
    // promise's state.
    state->root.promise().state = state.get();
    state->current = state->root;
    m_tasks.push_back(state);
    // A started task runs at once up to its first wait, as if called.
    resume(*state);
    // Erasing during a pass would shift the entries resumeReady() is indexing, so the pass sweeps
    // at its own end.
    if (!m_inPass) sweep();
    return TaskHandle(state);
}

bool TaskScheduler::ready(TaskState& state) {
    const FrameTime& t = m_time;
    if (t.frameCount <= state.waitFrame) return false;
    switch (state.wait) {
    case TaskState::Wait::None:
    case TaskState::Wait::NextFrame:
        return true;
    case TaskState::Wait::Seconds:
        // Ten steps of 0.1 sum to slightly less than 1.0; the tolerance still lets a wait due at
        // 1.0 end on that frame.
        return t.time + TIME_EPSILON >= state.resumeAt;
    case TaskState::Wait::Until:
        return !state.until || state.until();
    case TaskState::Wait::Request:
        return !state.request || state.request->isDone();
    case TaskState::Wait::Handle:
        return !detail::taskRunning(state.awaited);
    }
    return true;
}

void TaskScheduler::resume(TaskState& state) {
    // The old wait is cleared before resuming because the coroutine records its next one during
    // the call; clearing afterwards would erase it.
    state.wait = TaskState::Wait::None;
    state.until = nullptr;
    state.request.reset();
    state.awaited.reset();
    state.running = true;
    state.current.resume();
    state.running = false;
    if (!state.alive()) destroyFrames(state);
}

void TaskScheduler::resumeReady() {
    m_inPass = true;
    // Tasks started during the pass were run by start() already; they wait for the next one.
    const size_t count = m_tasks.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, not a reference: a resumed task may start others, and the vector may then
        // reallocate.
        std::shared_ptr<TaskState> state = m_tasks[i];
        if (!state->alive()) continue;
        bool go = false;
        // The condition of a WaitUntil runs here, outside the coroutine, so its exception does not
        // reach unhandled_exception().
        try {
            go = ready(*state);
        } catch (const std::exception& e) {
            Log::error(std::string("tasks: a task ended by an exception: ") + e.what());
            state->finished = true;
            destroyFrames(*state);
            continue;
        }
        if (go) resume(*state);
    }
    m_inPass = false;
    sweep();
}

void TaskScheduler::stop(TaskState& state) {
    if (!state.alive()) return;
    state.stopped = true;
    state.owner = nullptr;
    // A task that stops itself is freed when its resume returns.
    if (!state.running) destroyFrames(state);
    if (!m_inPass) sweep();
}

void TaskScheduler::stopOwnedBy(const Component* owner) {
    if (!owner) return;
    // Collected first, because stop() may sweep m_tasks while it would still be iterated.
    std::vector<std::shared_ptr<TaskState>> owned;
    for (const auto& state : m_tasks)
        if (state->owner == owner) owned.push_back(state);
    for (const auto& state : owned)
        stop(*state);
}

void TaskScheduler::stopAll() {
    // Destroying frames runs the destructors of their locals, which may start new tasks, so this
    // repeats until the list stays empty.
    while (!m_tasks.empty()) {
        std::vector<std::shared_ptr<TaskState>> tasks;
        tasks.swap(m_tasks);
        for (auto& state : tasks) {
            state->stopped = true;
            if (!state->running) destroyFrames(*state);
        }
    }
}

void TaskScheduler::destroyFrames(TaskState& state) {
    state.until = nullptr;
    state.request.reset();
    if (state.root) {
        // The root frame owns the Task objects of the frames it awaits, so they go with it.
        Task::Handle root = state.root;
        // Cleared before destroy(), so a nested call from a destructor finds no root and does not
        // free the frame twice.
        state.root = {};
        state.current = {};
        root.destroy();
    }
}

void TaskScheduler::sweep() {
    std::erase_if(m_tasks, [](const std::shared_ptr<TaskState>& s) { return !s->alive() && !s->running; });
}

} // namespace ghost
