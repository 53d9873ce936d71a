#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ghost::services::store {

/// The publisher's analytics store: one table of events, the same column names in SQLite and in
/// ClickHouse. The collector writes it; the report reads it. Creating the schema lives here only.

inline constexpr std::string_view EVENTS_TABLE = "events";
/// The ClickHouse database when the store's address names none.
inline constexpr std::string_view DEFAULT_CLICKHOUSE_DATABASE = "ghost";

/// One stored event. event_id ("<install_id>-<seq>") is unique: a second copy is ignored.
struct EventRecord {
    std::string eventId;
    std::string installId;
    uint64_t seq = 0;
    int64_t run = 0;
    int64_t utcMs = 0; ///< [Units: ms since 1970-01-01 UTC] when the device recorded it
    std::string localTime;
    std::string app;
    std::string version;
    std::string vendor;
    std::string name;
    std::string params;     ///< the analytics parameter string exactly as the game recorded it
    int64_t receivedMs = 0; ///< [Units: ms since 1970-01-01 UTC] when the collector took it
};

namespace column {
inline constexpr std::string_view EVENT_ID = "event_id";
inline constexpr std::string_view INSTALL_ID = "install_id";
inline constexpr std::string_view SEQ = "seq";
inline constexpr std::string_view RUN = "run";
inline constexpr std::string_view UTC_MS = "utc_ms";
inline constexpr std::string_view LOCAL_TIME = "local_time";
inline constexpr std::string_view APP = "app";
inline constexpr std::string_view VERSION = "version";
inline constexpr std::string_view VENDOR = "vendor";
inline constexpr std::string_view NAME = "name";
inline constexpr std::string_view PARAMS = "params";
inline constexpr std::string_view RECEIVED_MS = "received_ms";
/// ClickHouse only: the UTC day of utc_ms, computed by the table.
inline constexpr std::string_view DAY = "day";
} // namespace column

/// The written columns in table order (day, computed by ClickHouse, is not among them).
inline constexpr std::array<std::string_view, 12> EVENT_COLUMNS = {
    column::EVENT_ID, column::INSTALL_ID, column::SEQ,    column::RUN,  column::UTC_MS, column::LOCAL_TIME,
    column::APP,      column::VERSION,    column::VENDOR, column::NAME, column::PARAMS, column::RECEIVED_MS};

/// The SQLite table and its indexes, each statement ending in ';', safe to run on every open.
std::string sqliteSchema();

/// True for a name fit to stand unquoted in ClickHouse SQL: [A-Za-z_][A-Za-z0-9_]*, at most 64.
bool isPlainDatabaseName(std::string_view name);

/// ClickHouse (18.16 and later): the database and the table, one statement each, safe to run
/// on every start. database must be plain (isPlainDatabaseName).
std::string clickhouseCreateDatabase(std::string_view database);
std::string clickhouseCreateTable(std::string_view database);

/// The comma-separated written columns, for an INSERT's column list.
std::string columnList();

} // namespace ghost::services::store
