#pragma once

#include <type_traits>

#include "engine/Ref.h"
#include "engine/Task.h"

namespace ghost {

class Collider;
class Engine;
class GameObject;
class Transform;

/// Behaviour attached to a scene object. The engine calls awake when the component is
/// attached to an active object (or the object first becomes active), start before its first
/// update, update once per frame while the object is active and the component enabled,
/// onTriggerEnter when a trigger volume of its object starts overlapping another, and
/// onDestroy when its object is removed. Tasks it starts end with it.
class Component : public std::enable_shared_from_this<Component> {
public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    virtual void awake() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onDestroy() {}

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const;
    Engine& engine() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    /// Whether its class overrides onTriggerEnter; the physics tests only the pairs of
    /// volumes whose objects have such a component. Set by GameObject::addComponent.
    bool hearsContacts() const { return m_hearsContacts; }

    /// Runs task on the engine's scheduler, owned by this component: it is resumed once per
    /// frame and ended, never to resume, when this component is destroyed.
    TaskHandle startTask(Task task);
    void stopTask(const TaskHandle& handle);
    void stopAllTasks();

private:
    friend class Engine;
    friend class GameObject;
    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_hearsContacts = false;
};

/// Whether T declares its own onTriggerEnter. An override the caller cannot name (private
/// or protected) counts as one.
template <class T, class = void> struct OverridesTriggerEnter : std::true_type {};
template <class T>
struct OverridesTriggerEnter<T, std::void_t<decltype(&T::onTriggerEnter)>>
    : std::bool_constant<!std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>> {};

template <class T> using ComponentRef = Ref<T>;

} // namespace ghost
