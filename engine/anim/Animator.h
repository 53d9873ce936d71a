#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/Component.h"

namespace ghost {

/// Animation parameters of an object by name, which the front end reads to pick poses:
/// bools (false until set) and triggers (fired, then consumed by whoever plays them).
/// Main thread only.
class Animator final : public Component {
public:
    bool getBool(const std::string& name) const;
    void setBool(const std::string& name, bool value);

    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    /// Whether the trigger is set and not yet consumed.
    bool isTriggerSet(const std::string& name) const;
    /// True once per setTrigger (the trigger is then cleared).
    bool consumeTrigger(const std::string& name);
    /// How often the trigger was fired since the animator was made (never cleared), so a
    /// reader can notice a new firing without consuming it.
    uint64_t triggerCount(const std::string& name) const;

    const std::map<std::string, bool>& bools() const { return m_bools; }

private:
    struct Trigger {
        bool set = false;
        uint64_t count = 0;
    };
    std::map<std::string, bool> m_bools;
    std::map<std::string, Trigger> m_triggers;
};

} // namespace ghost
