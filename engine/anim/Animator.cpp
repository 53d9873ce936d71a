/*
 * Holds named bools and triggers in two maps. The setters create entries on demand, while the
 * readers use find, so asking for an unknown name gives false or 0 without adding it.
 */
#include "engine/anim/Animator.h"

namespace ghost {

bool Animator::getBool(const std::string& name) const {
    auto it = m_bools.find(name);
    return it != m_bools.end() && it->second;
}

void Animator::setBool(const std::string& name, bool value) {
    m_bools[name] = value;
}

void Animator::setTrigger(const std::string& name) {
    Trigger& t = m_triggers[name];
    t.set = true;
    // Counts even while the trigger is still set: two calls before a consume leave one pending
    // firing but a count of 2.
    ++t.count;
}

void Animator::resetTrigger(const std::string& name) {
    auto it = m_triggers.find(name);
    if (it != m_triggers.end()) it->second.set = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    auto it = m_triggers.find(name);
    return it != m_triggers.end() && it->second.set;
}

bool Animator::consumeTrigger(const std::string& name) {
    auto it = m_triggers.find(name);
    if (it == m_triggers.end() || !it->second.set) return false;
    it->second.set = false;
    return true;
}

uint64_t Animator::triggerCount(const std::string& name) const {
    auto it = m_triggers.find(name);
    return it == m_triggers.end() ? 0 : it->second.count;
}

} // namespace ghost
