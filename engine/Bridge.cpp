/*
 * Routes calls made by class name to registered objects; a handle stores just the name and
 * resolves it through the current engine's registry at each call, so it can be opened before its
 * class is registered and follows a later replacement.
 */
#include "engine/Bridge.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Log.h"

namespace ghost {

void BridgeHandle::callStatic(std::string_view method, const BridgeArgs& args) const {
    Engine* engine = Engine::currentOrNull();
    if (!engine) {
        Log::error("bridge: class " + m_className + " is not registered");
        return;
    }
    engine->bridge().callStatic(m_className, method, args);
}

void BridgeRegistry::registerClass(const std::string& className, std::shared_ptr<BridgeClass> cls) {
    // A null class removes the name, so the map never holds a null pointer for callStatic to
    // dereference.
    if (!cls) {
        unregisterClass(className);
        return;
    }
    m_classes[className] = std::move(cls);
}

void BridgeRegistry::unregisterClass(const std::string& className) {
    auto it = m_classes.find(className);
    if (it != m_classes.end()) m_classes.erase(it);
}

// The registry keeps its ownership, so the pointer may dangle once the class is unregistered or
// replaced.
BridgeClass* BridgeRegistry::find(std::string_view className) const {
    auto it = m_classes.find(className);
    return it == m_classes.end() ? nullptr : it->second.get();
}

void BridgeRegistry::callStatic(std::string_view className, std::string_view method,
                                const BridgeArgs& args) const {
    auto it = m_classes.find(className);
    if (it == m_classes.end()) {
        Log::error("bridge: class " + std::string(className) + " is not registered");
        return;
    }
    // Keep the class alive even if the call unregisters it.
    std::shared_ptr<BridgeClass> cls = it->second;
    cls->callStatic(method, args);
}

void BridgeRegistry::clear() {
    m_classes.clear();
}

} // namespace ghost
