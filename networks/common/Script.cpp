/*
 * Stores client calls in arrival order under one mutex and answers queries about them. record()
 * appends; the calls() overloads and count() scan the whole list and match names exactly. Results
 * are copies, so a caller can go through them while other threads go on recording.
 */
#include "networks/common/Script.h"

#include <algorithm>

namespace ghost::networks {

// Arguments are joined as they are, without quoting: {"a", "b"} and {"a, b"} both read "(a, b)".
// Compare records with == where that matters.
std::string CallRecord::toString() const {
    std::string text = network + "." + operation + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) text += ", ";
        text += args[i];
    }
    return text + ")";
}

std::vector<CallRecord> Script::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<CallRecord> Script::calls(std::string_view network) const {
    std::lock_guard lock(m_mutex);
    std::vector<CallRecord> out;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out),
                 [&](const CallRecord& c) { return c.network == network; });
    return out;
}

std::vector<CallRecord> Script::calls(std::string_view network, std::string_view operation) const {
    std::lock_guard lock(m_mutex);
    std::vector<CallRecord> out;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out),
                 [&](const CallRecord& c) { return c.network == network && c.operation == operation; });
    return out;
}

// Counts in place, without copying the matching records as calls() does. No match gives 0.
size_t Script::count(std::string_view network, std::string_view operation) const {
    std::lock_guard lock(m_mutex);
    return static_cast<size_t>(std::count_if(m_calls.begin(), m_calls.end(), [&](const CallRecord& c) {
        return c.network == network && c.operation == operation;
    }));
}

void Script::clear() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

void Script::record(CallRecord call) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

} // namespace ghost::networks
