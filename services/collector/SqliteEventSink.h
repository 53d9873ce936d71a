#pragma once

#include <filesystem>

#include "services/collector/EventSink.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ghost::services::collector {

/// The embedded store: one SQLite file in WAL mode, each write one transaction, committed to
/// the log with a sync before it counts, so a process killed at any moment loses nothing that
/// was answered. Several collectors may share the file (they take turns to write).
class SqliteEventSink final : public EventSink {
public:
    explicit SqliteEventSink(std::filesystem::path file);
    ~SqliteEventSink() override;
    SqliteEventSink(const SqliteEventSink&) = delete;
    SqliteEventSink& operator=(const SqliteEventSink&) = delete;

    bool open(std::string& error) override;
    bool opensLater() const override { return false; }
    bool write(const std::vector<const EventBatch*>& batches, std::vector<WriteCounts>& counts,
               std::string& error) override;
    std::string describe() const override;
    std::chrono::milliseconds gatherWindow() const override { return std::chrono::milliseconds(2); }
    size_t maxEventsPerWrite() const override { return 20'000; }

private:
    bool exec(const char* sql, std::string& error);
    void close();

    std::filesystem::path m_file;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_insert = nullptr;
};

} // namespace ghost::services::collector
