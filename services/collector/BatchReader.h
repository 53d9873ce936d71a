#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "services/store/EventSchema.h"

namespace ghost::services::collector {

/// What a batch may be. [Units: bytes unless said]
struct BatchLimits {
    size_t maxBodyBytes = size_t{1} << 20;     ///< the gzip body as sent: over it, 413
    size_t maxInflatedBytes = size_t{8} << 20; ///< the JSON once inflated: over it, 413
    /// The JSON may be at most this many times the gzip body, once it passes ratioFloorBytes: 413.
    size_t maxRatio = 100;
    size_t ratioFloorBytes = size_t{1} << 20;
    size_t maxEvents = 1000;
    size_t maxNameBytes = 128;
    size_t maxParamsBytes = size_t{8} * 1024;
    size_t maxTextBytes = 128; ///< app, version, vendor, local_time
    /// Nesting of arrays and objects; a batch needs 3 (batch, events, event).
    size_t maxDepth = 8;
};

/// The answer to one batch: 200 with the events to store, or the status and one reason.
struct BatchVerdict {
    int status = 200; ///< 200, 400, 401 or 413
    std::string reason;
    std::vector<store::EventRecord> events;
};

/// Checks a batch as it came off the wire: the signature over the body as sent first, then the
/// gzip (bounded), UTF-8, the JSON and every field. Holds the write key; any thread may call.
/// Reasons name fields and limits, never a value of the batch (no install id reaches a log).
class BatchReader {
public:
    explicit BatchReader(std::string key, BatchLimits limits = {});

    /// receivedMs: [Units: ms since 1970-01-01 UTC] stamped on every event.
    BatchVerdict read(std::string_view signatureHeader, std::string_view contentEncoding,
                      std::string_view body, int64_t receivedMs) const;
    /// The JSON stage alone (inflated body to events).
    BatchVerdict parse(std::string_view json, int64_t receivedMs) const;

    const BatchLimits& limits() const { return m_limits; }

    /// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
    static bool isUtf8(std::string_view text);

private:
    std::string m_key;
    BatchLimits m_limits;
};

} // namespace ghost::services::collector
