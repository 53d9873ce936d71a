#include "services/store/EventSchema.h"

#include <cassert>
#include <cctype>

namespace ghost::services::store {

std::string sqliteSchema() {
    return "CREATE TABLE IF NOT EXISTS events ("
           "event_id TEXT PRIMARY KEY, install_id TEXT NOT NULL, seq INTEGER NOT NULL, run INTEGER NOT NULL, "
           "utc_ms INTEGER NOT NULL, local_time TEXT NOT NULL, app TEXT NOT NULL, version TEXT NOT NULL, "
           "vendor TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL, received_ms INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS events_name_time ON events(name, utc_ms);"
           "CREATE INDEX IF NOT EXISTS events_install_time ON events(install_id, utc_ms);";
}

bool isPlainDatabaseName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    if (std::isdigit(static_cast<unsigned char>(name.front())) != 0) return false;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
    return true;
}

std::string clickhouseCreateDatabase(std::string_view database) {
    assert(isPlainDatabaseName(database) && "the database name goes into SQL unquoted");
    return "CREATE DATABASE IF NOT EXISTS " + std::string(database);
}

// Ordered for the report's queries (by event name, then day); the replacing engine drops a
// repeated event_id when it merges parts, so readers count distinct event_id or read FINAL.
// day is computed only when an INSERT lists its columns: the collector always does.
std::string clickhouseCreateTable(std::string_view database) {
    assert(isPlainDatabaseName(database) && "the database name goes into SQL unquoted");
    return "CREATE TABLE IF NOT EXISTS " + std::string(database) +
           ".events (event_id String, install_id String, seq UInt64, run Int64, utc_ms Int64, "
           "local_time String, app String, version String, vendor String, name String, params String, "
           "received_ms Int64, day Date DEFAULT toDate(intDiv(utc_ms, 1000))) "
           "ENGINE = ReplacingMergeTree PARTITION BY toYYYYMM(day) ORDER BY (name, day, install_id, "
           "event_id)";
}

std::string columnList() {
    std::string list;
    for (std::string_view name : EVENT_COLUMNS) {
        if (!list.empty()) list += ", ";
        list += name;
    }
    return list;
}

} // namespace ghost::services::store
