/*
 * Keeps the tree of scene objects consistent and wakes components at the right moment. Attaching,
 * activating and reparenting all lead to the same awake step, which runs once per component and
 * only while the object and its ancestors are active. Attached components also enter the engine's
 * pendingStart list.
 */
#include "engine/GameObject.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/Component.h"
#include "engine/EngineImpl.h"
#include "engine/Log.h"

namespace ghost {

GameObject::GameObject(Engine& engine, std::string name) : m_engine(&engine), m_name(std::move(name)) {}

GameObject::~GameObject() {
    // A component kept alive elsewhere must not reach back into a freed object.
    for (const auto& c : m_components) {
        // Stops the component's tasks first, while its object is still reachable.
        m_engine->m_impl->scheduler.stopOwnedBy(c.get());
        c->m_gameObject = nullptr;
    }
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (!o->m_active) return false;
    return true;
}

void GameObject::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    // Under an inactive parent this wakes nothing; the parent's own activation comes down to this
    // object later.
    if (active) awakeHierarchy();
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == m_parent) return;
    for (const GameObject* p = parent; p; p = p->m_parent) {
        if (p == this) {
            Log::error("engine: object " + m_name + " cannot become a child of its own descendant");
            return;
        }
    }
    // Read before the links change, since world values depend on the old parent.
    Vec3 worldPos, worldEuler, worldScale;
    if (keepWorld) {
        worldPos = m_transform.position();
        worldEuler = m_transform.eulerAngles();
        worldScale = m_transform.lossyScale();
    }
    const bool wasActive = activeInHierarchy();
    if (m_parent) std::erase(m_parent->m_children, this);
    m_parent = parent;
    if (parent) parent->m_children.push_back(this);
    if (keepWorld) {
        m_transform.setPosition(worldPos);
        m_transform.setEulerAngles(worldEuler);
        Vec3 parentScale = parent ? parent->m_transform.lossyScale() : Vec3::one();
        // Local scale is world scale over parent scale: 2 under a parent of 4 gives 0.5. A parent
        // scale of 0 leaves the world value undivided.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        m_transform.setLocalScale({div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y),
                                   div(worldScale.z, parentScale.z)});
    }
    if (!wasActive && activeInHierarchy()) awakeHierarchy();
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (GameObject* c : m_children)
        if (c->m_name == name) return c;
    return nullptr;
}

void GameObject::setHearsContacts(Component& component, bool hears) {
    component.m_hearsContacts = hears;
}

void GameObject::attach(std::shared_ptr<Component> component) {
    component->m_gameObject = this;
    Component& added = *component;
    m_engine->m_impl->pendingStart.push_back(component);
    m_components.push_back(std::move(component));
    // Cached lookups may hold a null for the type just added.
    m_found.clear();
    if (activeInHierarchy()) awakeComponent(added);
}

void GameObject::awakeHierarchy() {
    if (!activeInHierarchy()) return;
    // Index loops: awake may attach further components or children.
    // NOLINTNEXTLINE(modernize-loop-convert): awake may attach components
    for (size_t i = 0; i < m_components.size(); ++i) {
        // The copy keeps the component alive and reachable if awake grows the vector and moves its
        // elements.
        std::shared_ptr<Component> c = m_components[i];
        awakeComponent(*c);
    }
    // NOLINTNEXTLINE(modernize-loop-convert): awake may attach children
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->awakeHierarchy();
}

void GameObject::awakeComponent(Component& component) {
    if (component.m_awoken) return;
    // Set before the call, so a component that throws, or whose awake leads back here, is not
    // woken twice.
    component.m_awoken = true;
    try {
        component.awake();
    } catch (const std::exception& e) {
        Log::error(std::string("engine: awake failed: ") + e.what());
    } catch (...) {
        Log::error("engine: awake failed");
    }
}

} // namespace ghost
