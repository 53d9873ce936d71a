#pragma once

#include <memory>

#include "services/collector/EventSink.h"
#include "services/store/ClickHouseClient.h"

namespace ghost::services::collector {

/// The store at scale: a ClickHouse server (or a Distributed table in front of shards) over its
/// HTTP interface, each write one INSERT of JSON rows, synchronous through a Distributed table.
/// The table drops repeated event ids when it merges, so duplicates counts only the repeats
/// within one write; a batch sent again later counts as accepted and is merged away.
class ClickHouseEventSink final : public EventSink {
public:
    explicit ClickHouseEventSink(std::unique_ptr<store::ClickHouseClient> client);

    bool open(std::string& error) override;
    bool opensLater() const override { return true; }
    bool write(const std::vector<const EventBatch*>& batches, std::vector<WriteCounts>& counts,
               std::string& error) override;
    std::string describe() const override;
    std::chrono::milliseconds gatherWindow() const override { return std::chrono::milliseconds(100); }
    size_t maxEventsPerWrite() const override { return 40'000; }

    /// One JSONEachRow line of record, ending in '\n'.
    static void appendRow(std::string& out, const store::EventRecord& record);

private:
    std::unique_ptr<store::ClickHouseClient> m_client;
    bool m_open = false;
};

} // namespace ghost::services::collector
