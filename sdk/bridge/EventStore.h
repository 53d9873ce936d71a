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
/// only logged. Each row also carries its UTC time, run and game version, and whether the
/// uploader has sent it. One instance per thread: the game appends on the main thread, the
/// uploader reads and marks through its own (Access::Upload).
class EventStore {
public:
    static inline const std::string FILE_NAME = "events.db";
    /// Appends between two prunes down to `keep`, so a long run stays near its limit.
    static constexpr uint64_t PRUNE_EVERY = 1000;
    static constexpr uint64_t DEFAULT_KEEP = 100'000;

    /// Append opens (or creates) the store for the game; Read only reads, never creates,
    /// prunes or moves the file, so it may run beside a game that is writing. Upload opens
    /// a store the game made and only marks rows as sent or kept aside.
    enum class Access { Append, Read, Upload };

    /// Upload state of a row (column "sent").
    static constexpr int WAITING = 0;
    static constexpr int SENT = 1;
    static constexpr int KEPT_ASIDE = 2; ///< the collector refused its batch; never sent again
    /// Key in "upload_stats" of the rows retention pruned before they were sent.
    static inline const std::string STAT_PRUNED = "pruned_unsent";
    /// Key in "upload_stats" of the rows the collector accepted.
    static inline const std::string STAT_SENT = "sent";

    /// What a row records beside the bridge's arguments.
    struct Stamp {
        int64_t utcMs = 0; ///< UTC milliseconds since 1970-01-01
        int64_t run = 0;   ///< the launch count of the run that recorded it
        std::string version;
    };

    struct Event {
        int64_t id = 0;
        std::string time; ///< local date-time text, "2026-01-01 12:00:00"
        OptString vendor;
        OptString name;
        OptString params;
        int64_t utcMs = 0;
        int64_t run = 0;
        std::string version;
        int sent = WAITING;
    };

    struct UploadCounts {
        int64_t sent = 0;      ///< accepted by the collector, also those pruned since
        int64_t waiting = 0;   ///< in the store, not sent yet
        int64_t keptAside = 0; ///< in the store, refused by the collector
        int64_t pruned = 0;    ///< pruned by retention before they were sent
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
                const OptString& params, const Stamp& stamp);
    bool append(const std::string& time, const OptString& vendor, const OptString& name,
                const OptString& params) {
        return append(time, vendor, name, params, Stamp{});
    }

    /// Up to limit rows waiting to be sent with an id above afterId, lowest id first.
    std::vector<Event> waiting(int64_t afterId, size_t limit) const;
    /// Marks the waiting rows with ids from firstId to lastId (inclusive) SENT or KEPT_ASIDE,
    /// in one transaction with the sent counter. The rows changed; -1 when it failed.
    int64_t markUploaded(int64_t firstId, int64_t lastId, int state);
    UploadCounts uploadCounts() const;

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
