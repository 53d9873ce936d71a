#pragma once

#include <memory>

namespace ghost {

/// A non-owning handle to an engine object (scene object or component). Once the engine
/// has removed the object at the end of a frame the handle reads as none, so a destroyed
/// owner object compares like an absent one.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const std::shared_ptr<T>& p) : m_ptr(p) {}
    template <class U> Ref(const Ref<U>& other) : m_ptr(other.weak()) {}

    T* get() const { return m_ptr.lock().get(); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return !m_ptr.expired(); }
    bool alive() const { return !m_ptr.expired(); }
    void reset() { m_ptr.reset(); }

    /// Two handles are equal when they name the same live object, or are both none.
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(std::nullptr_t) const { return !alive(); }

    const std::weak_ptr<T>& weak() const { return m_ptr; }

private:
    std::weak_ptr<T> m_ptr;
};

} // namespace ghost
