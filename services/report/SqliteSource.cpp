/*
 * Reads analytics events from an SQLite file of either of two layouts. open inspects the columns
 * of the events table once and stores what it found; events then uses those flags to build a
 * subquery with the same columns for both layouts: install_id, run, utc_ms, d, name and params.
 * Report queries select from that subquery and go through query, which returns every value as
 * text.
 */
#include "services/report/SqliteSource.h"

#include <fstream>
#include <set>
#include <system_error>

#include <sqlite3.h>

namespace ghost::report {

namespace {

bool isHex32(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// The window is half open: fromMs is included and untilMs is not, so adjoining windows share no
// event. The NULL test matters when neither bound is set, as no comparison would then drop rows
// without a time.
std::string windowFilter(const std::string& column, const TimeWindow& window) {
    std::string filter = column + " IS NOT NULL";
    if (window.fromMs) filter += " AND " + column + " >= " + std::to_string(*window.fromMs);
    if (window.untilMs) filter += " AND " + column + " < " + std::to_string(*window.untilMs);
    return filter;
}

} // namespace

std::string SqliteSource::installIdOf(const std::filesystem::path& dataDir) {
    std::ifstream in(dataDir / "install_id");
    std::string id;
    // An absent or unreadable file leaves id empty, which ends as "local".
    if (in) std::getline(in, id);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' '))
        id.pop_back();
    // Only this shape goes into a query; anything else is an older or damaged folder.
    return isHex32(id) ? id : "local";
}

std::unique_ptr<SqliteSource> SqliteSource::open(const std::filesystem::path& file,
                                                 const std::string& installId, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no event store " + file.string();
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it. From here on each early return
    // closes the connection through the destructor, which matters even when opening fails, since
    // SQLite can still hand back a handle then.
    std::unique_ptr<SqliteSource> source(new SqliteSource());
    // Opened for writing but held to reading: as the last connection to a file in WAL mode it
    // then folds the log back in and removes the side files, leaving the folder as it found it.
    const int rc = sqlite3_open_v2(file.c_str(), &source->m_db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + sqlite3_errstr(rc);
        return nullptr;
    }
    // Waits up to five seconds for a lock held by another connection before a query fails as busy.
    sqlite3_busy_timeout(source->m_db, 5000);
    Rows ignored;
    if (!source->query("PRAGMA query_only = ON", ignored, error)) {
        error = file.string() + " cannot be read: " + error;
        return nullptr;
    }
    Rows columns;
    // A file without an events table gives no rows here, not an error, and is turned away by the
    // column check below.
    if (!source->query("SELECT name FROM pragma_table_info('events')", columns, error)) {
        error = file.string() + " cannot be read: " + error;
        return nullptr;
    }
    std::set<std::string> names;
    for (const auto& row : columns)
        names.insert(row.at(0));
    const auto has = [&names](const char* name) { return names.count(name) > 0; };
    // The collector layout is tested first and needs all four columns. A player's file may have
    // utc_ms or run too, so neither of those decides alone.
    source->m_collector = has("event_id") && has("install_id") && has("utc_ms") && has("run");
    if (!source->m_collector && !(has("time") && has("name") && has("params"))) {
        error = file.string() + " holds no table of analytics events";
        return nullptr;
    }
    source->m_hasUtc = has("utc_ms");
    source->m_hasRun = has("run");
    // Checked again because open accepts any string and events puts this one into the query text.
    source->m_installId = isHex32(installId) ? installId : "local";
    source->m_description = source->m_collector
                                ? "the collector store " + file.filename().string()
                                : file.filename().string() + " of install " + source->m_installId;
    return source;
}

SqliteSource::~SqliteSource() {
    // Closing needs all statements finalized, which query does before it returns. A null handle is
    // accepted.
    sqlite3_close(m_db);
}

std::string SqliteSource::events(const TimeWindow& window) const {
    if (m_collector)
        return "(SELECT install_id, run, utc_ms, utc_ms / 86400000 AS d, name, params FROM events WHERE " +
               windowFilter("utc_ms", window) + ")";
    // Rows written before the clock column existed carry only their local time text; read as
    // if it were UTC, it is off by the player's time zone at most.
    const std::string local = "CAST(strftime('%s', time) AS INTEGER) * 1000";
    const std::string utc = m_hasUtc ? "COALESCE(utc_ms, " + local + ")" : local;
    // Rows without a run number are counted as run 1.
    const std::string run = m_hasRun ? "COALESCE(run, 1)" : "1";
    // The inner SELECT names the computed time t, so that the day and the window filter both work
    // on the value after the fallback.
    return "(SELECT " + Sql::quote(m_installId) +
           " AS install_id, r AS run, t AS utc_ms, t / 86400000 AS d, " + "name, params FROM (SELECT " + run +
           " AS r, " + utc +
           " AS t, COALESCE(name, '') AS name, COALESCE(params, '') AS params FROM events) WHERE " +
           windowFilter("t", window) + ")";
}

// Only the first statement in sql is run. After a failure partway, rows still holds what was read
// before it, so callers must go by the return value.
bool SqliteSource::query(const std::string& sql, Rows& rows, std::string& error) {
    rows.clear();
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            auto& row = rows.emplace_back();
            row.reserve(static_cast<size_t>(columns));
            for (int i = 0; i < columns; ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                // A NULL becomes an empty string, so the two look the same to callers. The byte
                // count is asked for after the text, because it refers to the converted value.
                row.emplace_back(text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, i)))
                                      : std::string());
            }
        }
        // A finished statement reports SQLITE_DONE, which is folded into SQLITE_OK so that one
        // test below covers both preparing and stepping.
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // The message is copied before finalize, since it belongs to the connection and later calls
    // may replace it.
    if (rc != SQLITE_OK) error = sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    return rc == SQLITE_OK;
}

} // namespace ghost::report
