#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "services/store/EventSchema.h"

namespace ghost::services::collector {

/// What one batch came to in the store: events newly stored, and events it already held.
struct WriteCounts {
    size_t accepted = 0;
    size_t duplicates = 0;
};

using EventBatch = std::vector<store::EventRecord>;

/// Where the collector's events go. One writer thread calls write(); open() comes first.
class EventSink {
public:
    virtual ~EventSink() = default;

    /// Opens the store and creates the schema when it is missing; false with the reason.
    virtual bool open(std::string& error) = 0;
    /// True when the collector may start with the store away: write() then keeps trying to
    /// open it, and devices are told to come back until it answers.
    virtual bool opensLater() const = 0;
    /// Stores every batch in one transaction or one insert. True: all of them committed, with
    /// counts[i] for batches[i]. False: nothing may be counted on (the devices send again and
    /// a repeated event is ignored), with the reason in error.
    virtual bool write(const std::vector<const EventBatch*>& batches, std::vector<WriteCounts>& counts,
                       std::string& error) = 0;
    /// The store for a log line (no secret in it).
    virtual std::string describe() const = 0;
    /// How long the first batch of a write waits for others to join it: the store's taste for
    /// few large writes against a device's wait.
    virtual std::chrono::milliseconds gatherWindow() const = 0;
    /// The most events one write takes (whole batches; a single larger batch still goes alone).
    virtual size_t maxEventsPerWrite() const = 0;
};

} // namespace ghost::services::collector
