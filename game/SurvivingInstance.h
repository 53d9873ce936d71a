#pragma once

#include <memory>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/ProcessState.h"

namespace ghost::game {

/// A handle to a component that turns empty once the component is destroyed.
template <class T> ComponentRef<T> refOf(T& component) {
    return ComponentRef<T>(std::static_pointer_cast<T>(component.shared_from_this()));
}

/// The start of a component with one live instance in a class-level field, for its awake:
/// while another live component holds the field, self's object is destroyed and false is
/// returned; otherwise self takes the field. The process reset (under resetName) empties it.
template <class T> bool claimInstance(ComponentRef<T>& instance, T& self, const char* resetName) {
    ProcessState::addResetHook(resetName, [&instance] { instance.reset(); });
    if (instance && instance.get() != &self) {
        self.engine().destroy(self.gameObject());
        return false;
    }
    instance = refOf(self);
    return true;
}

} // namespace ghost::game
