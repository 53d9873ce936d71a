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
/// ("events.db" in the persistent data folder). Append only. A file that cannot be opened
/// writes one error line; the store then stays closed and every append is a no-op.
class EventStore {
public:
    static inline const std::string FILE_NAME = "events.db";

    struct Event {
        int64_t id = 0;
        std::string time; ///< local date-time text, "2026-01-01 12:00:00"
        OptString vendor;
        OptString name;
        OptString params;
    };

    explicit EventStore(std::filesystem::path file);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    bool isOpen() const;
    const std::filesystem::path& file() const { return m_file; }

    /// False when the store is closed or the row could not be written (one error line).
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
