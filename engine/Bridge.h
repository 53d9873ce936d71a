#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ghost {

/// One argument of a bridge call: null, a text or a 32-bit integer.
using BridgeArg = std::variant<std::monostate, std::string, int32_t>;
using BridgeArgs = std::vector<BridgeArg>;

/// A class the SDK calls by name with static methods that return nothing.
class BridgeClass {
public:
    virtual ~BridgeClass() = default;
    virtual void callStatic(std::string_view method, const BridgeArgs& args) = 0;
};

/// A handle opened on a class name. Calling through a handle whose class is not
/// registered writes one error line and does nothing else.
class BridgeHandle {
public:
    BridgeHandle() = default;
    explicit BridgeHandle(std::string className) : m_className(std::move(className)) {}
    const std::string& className() const { return m_className; }
    bool empty() const { return m_className.empty(); }
    void callStatic(std::string_view method, const BridgeArgs& args) const;

private:
    std::string m_className;
};

/// The classes reachable through the bridge, by name. Owned by the Engine.
class BridgeRegistry {
public:
    void registerClass(const std::string& className, std::shared_ptr<BridgeClass> cls);
    void unregisterClass(const std::string& className);
    BridgeClass* find(std::string_view className) const;
    /// Error line "bridge class <name> is not registered" when unknown.
    void callStatic(std::string_view className, std::string_view method, const BridgeArgs& args) const;
    void clear();

private:
    std::map<std::string, std::shared_ptr<BridgeClass>, std::less<>> m_classes;
};

} // namespace ghost
