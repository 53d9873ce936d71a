/*
 * Stores batches of events in one SQLite file through a single connection and one insert statement
 * prepared in advance. Opening sets up the connection, the schema and that statement, and undoes
 * everything if a step fails, so the handle is either ready for use or null. Writing opens the
 * file first when the handle is null, then puts all the batches it was given into one transaction
 * that is committed or rolled back as a whole.
 */
#include "services/collector/SqliteEventSink.h"

#include <sqlite3.h>

#include <string>

namespace ghost::services::collector {

namespace {
/// A second collector on the same file waits this long for its turn to write. [Units: ms]
constexpr int BUSY_TIMEOUT_MS = 5000;
} // namespace

SqliteEventSink::SqliteEventSink(std::filesystem::path file) : m_file(std::move(file)) {}

SqliteEventSink::~SqliteEventSink() {
    close();
}

void SqliteEventSink::close() {
    // The statement goes first, because sqlite3_close refuses a connection that still has
    // unfinalized statements. Setting both pointers to null lets open() and the destructor call
    // this in any state.
    if (m_insert != nullptr) sqlite3_finalize(m_insert);
    m_insert = nullptr;
    if (m_db != nullptr) sqlite3_close(m_db);
    m_db = nullptr;
}

bool SqliteEventSink::exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // SQLite allocates the message, so it is copied before sqlite3_free; freeing null does
    // nothing.
    error = message != nullptr ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

bool SqliteEventSink::open(std::string& error) {
    close();
    if (sqlite3_open_v2(m_file.c_str(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the reason and has to be
        // closed; it is null only when no memory was left for it.
        error =
            "cannot open " + m_file.string() + ": " + (m_db != nullptr ? sqlite3_errmsg(m_db) : "no memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
    // WAL lets the report read while events arrive; FULL syncs the log at each commit, so an
    // answered batch survives a crash of the process or of the machine.
    sqlite3_stmt* mode = nullptr;
    std::string journal;
    if (sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        journal = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    sqlite3_finalize(mode);
    if (journal != "wal") {
        error = m_file.string() + " cannot be put in WAL mode: " + sqlite3_errmsg(m_db);
        close();
        return false;
    }
    const std::string schema = store::sqliteSchema();
    // A larger page cache keeps the indexes' pages between writes of a busy collector.
    if (!exec("PRAGMA synchronous=FULL", error) || !exec("PRAGMA cache_size=-65536", error) ||
        !exec(schema.c_str(), error)) {
        error = m_file.string() + ": " + error;
        close();
        return false;
    }
    // The placeholders follow the order of store::columnList(), and write() binds by the same
    // numbers; a change to the columns has to be made in all three.
    const std::string insert = "INSERT OR IGNORE INTO events (" + store::columnList() +
                               ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
    if (sqlite3_prepare_v3(m_db, insert.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &m_insert, nullptr) !=
        SQLITE_OK) {
        error = m_file.string() + ": " + sqlite3_errmsg(m_db);
        close();
        return false;
    }
    return true;
}

bool SqliteEventSink::write(const std::vector<const EventBatch*>& batches, std::vector<WriteCounts>& counts,
                            std::string& error) {
    // One zeroed entry per batch, in the same order. A failure resets them, because a rollback
    // leaves nothing accepted.
    counts.assign(batches.size(), {});
    if (m_db == nullptr && !open(error)) return false;
    // IMMEDIATE takes the write lock here, so waiting for another writer happens before the first
    // insert and not in the middle of the transaction.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    const auto text = [this](int index, const std::string& value) {
        // SQLITE_STATIC makes SQLite read the caller's bytes without a copy, so the events must
        // stay unchanged while the statement runs.
        return sqlite3_bind_text(m_insert, index, value.data(), static_cast<int>(value.size()),
                                 SQLITE_STATIC);
    };
    for (size_t b = 0; b < batches.size(); ++b) {
        for (const store::EventRecord& e : *batches[b]) {
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(m_insert);
            // seq fits: a device's row ids are SQLite's own, below 2^63.
            const bool bound =
                text(1, e.eventId) == SQLITE_OK && text(2, e.installId) == SQLITE_OK &&
                sqlite3_bind_int64(m_insert, 3, static_cast<sqlite3_int64>(e.seq)) == SQLITE_OK &&
                sqlite3_bind_int64(m_insert, 4, e.run) == SQLITE_OK &&
                sqlite3_bind_int64(m_insert, 5, e.utcMs) == SQLITE_OK && text(6, e.localTime) == SQLITE_OK &&
                text(7, e.app) == SQLITE_OK && text(8, e.version) == SQLITE_OK &&
                text(9, e.vendor) == SQLITE_OK && text(10, e.name) == SQLITE_OK &&
                text(11, e.params) == SQLITE_OK &&
                sqlite3_bind_int64(m_insert, 12, e.receivedMs) == SQLITE_OK;
            if (!bound || sqlite3_step(m_insert) != SQLITE_DONE) {
                // The reason is read before the rollback, which would replace the connection's
                // last error.
                error = sqlite3_errmsg(m_db);
                sqlite3_reset(m_insert);
                std::string ignored;
                exec("ROLLBACK", ignored);
                counts.assign(batches.size(), {});
                return false;
            }
            // An ignored insert changes no row. A batch of three events of which one is already
            // stored ends with accepted 2 and duplicates 1.
            if (sqlite3_changes(m_db) > 0)
                ++counts[b].accepted;
            else
                ++counts[b].duplicates;
        }
    }
    sqlite3_reset(m_insert);
    if (!exec("COMMIT", error)) {
        // A failed commit can leave the transaction open, and then the next BEGIN would fail. The
        // rollback's own error goes to a separate string so that the commit's reason survives.
        std::string ignored;
        exec("ROLLBACK", ignored);
        counts.assign(batches.size(), {});
        return false;
    }
    return true;
}

std::string SqliteEventSink::describe() const {
    return "SQLite " + m_file.string();
}

} // namespace ghost::services::collector
