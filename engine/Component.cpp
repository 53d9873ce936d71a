/*
 * Reaches the engine through the owning object: task calls go to the engine's scheduler with this
 * component as owner, which lets the destructor end what is still running. With no owning object,
 * starting a task logs an error and returns an empty handle, while transform and engine assert.
 */
#include "engine/Component.h"

#include <cassert>

#include "engine/EngineImpl.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

namespace ghost {

Component::~Component() {
    if (m_gameObject) m_gameObject->engine().m_impl->scheduler.stopOwnedBy(this);
}

Transform& Component::transform() const {
    assert(m_gameObject && "component is not attached to an object");
    return m_gameObject->transform();
}

Engine& Component::engine() const {
    assert(m_gameObject && "component is not attached to an object");
    return m_gameObject->engine();
}

TaskHandle Component::startTask(Task task) {
    // A component outliving its object (kept by a listener) has no frames left to run in.
    if (!m_gameObject) {
        Log::error("tasks: a task was not started: its component's object was removed");
        return {};
    }
    return m_gameObject->engine().m_impl->scheduler.start(std::move(task), this);
}

void Component::stopTask(const TaskHandle& handle) {
    // The handle arrives const, so stop is called on a copy.
    TaskHandle h = handle;
    h.stop();
}

void Component::stopAllTasks() {
    if (m_gameObject) m_gameObject->engine().m_impl->scheduler.stopOwnedBy(this);
}

} // namespace ghost
