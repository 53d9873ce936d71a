#include "engine/Component.h"

#include "engine/EngineImpl.h"
#include "engine/GameObject.h"

namespace ghost {

Component::~Component() {
    if (m_gameObject) m_gameObject->engine().m_impl->scheduler.stopOwnedBy(this);
}

Transform& Component::transform() const { return m_gameObject->transform(); }

Engine& Component::engine() const { return m_gameObject->engine(); }

TaskHandle Component::startTask(Task task) {
    return m_gameObject->engine().m_impl->scheduler.start(std::move(task), this);
}

void Component::stopTask(const TaskHandle& handle) {
    TaskHandle h = handle;
    h.stop();
}

void Component::stopAllTasks() {
    if (m_gameObject) m_gameObject->engine().m_impl->scheduler.stopOwnedBy(this);
}

} // namespace ghost
