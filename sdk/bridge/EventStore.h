#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sdk/TarnTypes.h"

namespace Tarn::bridge {

/// The analytics events the desktop bridge received, appended to an SQLite file
/// ("events.db" in the persistent data folder) that keeps the newest `keep` of them. A file
/// that is not a usable store is moved aside (one error line) and a fresh store takes its
/// place; a store that cannot be opened or written writes one error line, and events are then
/// only logged. Main thread only.
class EventStore {
public:
    static inline const std::string FILE_NAME = "events.db";
    /// Appends between two prunes down to `keep`, so a long run stays near its limit.
    static constexpr uint64_t PRUNE_EVERY = 1000;
    static constexpr uint64_t DEFAULT_KEEP = 100'000;

    /// Append opens (or creates) the store for the game; Read only reads, never creates,
    /// prunes or moves the file, so it may run beside a game that is writing.
    enum class Access { Append, Read };

    struct Event {
        int64_t id = 0;
        std::string time; ///< local date-time text, "2026-01-01 12:00:00"
        OptString vendor;
        OptString name;
        OptString params;
    };

    /// keep: newest events kept. [Limit: >= 1]
    explicit EventStore(std::filesystem::path file, uint64_t keep = DEFAULT_KEEP,
                        Access access = Access::Append);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    bool isOpen() const;
    const std::filesystem::path& file() const { return m_file; }

    /// False when the store is closed or the row could not be written. A store found damaged
    /// here is moved aside and the row goes to a fresh one.
    bool append(const std::string& time, const OptString& vendor, const OptString& name,
                const OptString& params);

    /// The newest count events, oldest of them first.
    std::vector<Event> newest(size_t count) const;

    /// "<time> <vendor> <name> <params>"; an absent part prints as nothing.
    static std::string formatLine(const Event& event);

private:
    struct Impl;
    std::filesystem::path m_file;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Tarn::bridge
