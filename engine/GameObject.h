#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace ghost {

class Component;
class Engine;
class GameObject;
using ObjectRef = Ref<GameObject>;

/// A scene object: name, tag, active flag, transform, parent and children, components.
/// Owned by the engine's scene; everyone else holds ObjectRef or a raw pointer for the
/// span of a call. Create through Engine::createObject.
class GameObject : public std::enable_shared_from_this<GameObject> {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }
    bool compareTag(std::string_view tag) const { return m_tag == tag; }

    bool activeSelf() const { return m_active; }
    /// Active and every parent active.
    bool activeInHierarchy() const;
    /// Activating calls awake on components that have not had it yet.
    void setActive(bool active);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    GameObject* parent() const { return m_parent; }
    /// keepWorld: keep the world position, rotation and scale under the new parent.
    void setParent(GameObject* parent, bool keepWorld = true);
    const std::vector<GameObject*>& children() const { return m_children; }
    GameObject* child(size_t index) const { return index < m_children.size() ? m_children[index] : nullptr; }
    GameObject* findChild(std::string_view name) const;

    /// Constructs T with args and attaches it; awake runs at once when the object is
    /// active in the hierarchy, else when it first becomes active.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *component;
        setHearsContacts(ref, OverridesTriggerEnter<T>::value);
        attach(std::move(component));
        return ref;
    }
    /// First component of type T (or derived), or null.
    template <class T> T* getComponent() const {
        // Components are only ever added, at the end: a first one found stays the first, and
        // a lookup is kept until the next component comes (the casts cost more than the rest).
        const std::type_info* type = &typeid(T);
        for (const auto& [t, found] : m_found)
            if (t == type) return static_cast<T*>(found);
        T* first = nullptr;
        for (const auto& c : m_components)
            if ((first = dynamic_cast<T*>(c.get())) != nullptr) break;
        m_found.emplace_back(type, const_cast<std::remove_cv_t<T>*>(first));
        return first;
    }
    template <class T> Ref<T> getComponentRef() const {
        for (const auto& c : m_components)
            if (auto t = std::dynamic_pointer_cast<T>(c)) return Ref<T>(t);
        return {};
    }
    /// Searches this object, then its children depth first (inactive ones included).
    template <class T> T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : m_children)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return m_components; }

    ObjectRef ref() { return ObjectRef(shared_from_this()); }
    Engine& engine() const { return *m_engine; }
    /// Set once Engine::destroy was called; the object goes at the end of the frame.
    bool destroyPending() const { return m_destroyPending; }

private:
    friend class Engine;
    void attach(std::shared_ptr<Component> component);
    static void setHearsContacts(Component& component, bool hears);
    /// Awake for every component of this object and its children not yet awoken, when active.
    void awakeHierarchy();
    static void awakeComponent(Component& component);

    Engine* m_engine;
    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_active = true;
    bool m_destroyPending = false;
    bool m_surviveSceneLoad = false;
    Transform m_transform{*this};
    GameObject* m_parent = nullptr;
    std::vector<GameObject*> m_children;
    std::vector<std::shared_ptr<Component>> m_components;
    /// getComponent's answers since the last component came: a type, and its first (or null).
    mutable std::vector<std::pair<const std::type_info*, void*>> m_found;
};

} // namespace ghost
