#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace Tarn {

/// A text that may be absent. Absent (std::nullopt) and empty are different values in this
/// SDK: an absent value prints as nothing and passes to the bridge as null.
using OptString = std::optional<std::string>;

/// Configuration trees keep document order.
using Json = nlohmann::ordered_json;

/// The ordered parameters of an analytics event: text keys to texts that may be absent,
/// iterated in insertion order. Small by design (a handful of pairs), so a linear scan.
class EventParams {
public:
    using Entry = std::pair<std::string, OptString>;
    using const_iterator = std::vector<Entry>::const_iterator;

    EventParams() = default;
    EventParams(std::initializer_list<Entry> entries) : m_entries(entries) {}

    /// Appends a pair, also when the key is present already.
    void add(std::string key, OptString value) { m_entries.emplace_back(std::move(key), std::move(value)); }
    /// Replaces the value of the first pair with this key in place, else appends.
    void set(std::string key, OptString value) {
        for (auto& e : m_entries)
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        add(std::move(key), std::move(value));
    }
    /// The value of the first pair with this key; null when there is no such pair.
    const OptString* find(std::string_view key) const {
        for (const auto& e : m_entries)
            if (e.first == key) return &e.second;
        return nullptr;
    }
    bool contains(std::string_view key) const { return find(key) != nullptr; }

    size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
};

} // namespace Tarn
