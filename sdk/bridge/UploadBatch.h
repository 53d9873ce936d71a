#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdk/bridge/EventStore.h"

namespace Tarn::bridge {

/// One batch of stored events in the collector's JSON form (schema 1), with the rows it
/// carries. Built on the uploader's thread; plain data.
struct UploadBatch {
    static constexpr int SCHEMA = 1;
    /// What the collector takes in one batch, before compression. [Units: events, bytes]
    static constexpr size_t MAX_EVENTS = 500;
    static constexpr size_t MAX_JSON_BYTES = size_t{64} * 1024;
    /// What the collector takes in one event. [Units: bytes of UTF-8]
    static constexpr size_t MAX_NAME_BYTES = 128;
    static constexpr size_t MAX_PARAMS_BYTES = size_t{8} * 1024;

    /// Who sends: the same for every batch of a run.
    struct Sender {
        std::string installId;
        std::string app;
        std::string version; ///< stands in for rows recorded before rows had a version
    };

    std::string json;
    int64_t firstId = 0;
    int64_t lastId = 0;
    size_t count = 0;

    /// The leading rows (oldest first) that fit one batch: all of one game version, at most
    /// MAX_EVENTS, the JSON at most maxBytes. Rows that fail `fitsCollector` must be taken out
    /// before. No rows: an empty batch (count 0).
    static UploadBatch build(const std::vector<EventStore::Event>& rows, const Sender& sender,
                             size_t maxBytes = MAX_JSON_BYTES);

    /// Whether the collector would take the row: its name and parameter string within their
    /// limits once made valid UTF-8.
    static bool fitsCollector(const EventStore::Event& row);

    /// text with every byte that is not part of a valid UTF-8 sequence replaced by U+FFFD.
    static std::string validUtf8(const std::string& text);
};

} // namespace Tarn::bridge
