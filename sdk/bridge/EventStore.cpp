#include "sdk/bridge/EventStore.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <system_error>

#include <sqlite3.h>

#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/StoreFile.h"

namespace Tarn::bridge {

namespace {

void logError(const std::string& message) {
    ghost::Log::error("EventStore " + message);
}

void bindText(sqlite3_stmt* stmt, int index, const OptString& value) {
    if (value)
        sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt, index);
}

OptString columnText(sqlite3_stmt* stmt, int index) {
    if (sqlite3_column_type(stmt, index) == SQLITE_NULL) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, index)));
}

// The uploader's mark and the game's append each hold the write lock for a moment only; the
// wait bounds a clash with the other connection, it is not a wait for the network.
constexpr int BUSY_WAIT_MS = 2000;

/// The columns the uploader added after the first layout, with what an older row gets.
struct AddedColumn {
    const char* name;
    const char* definition;
};
constexpr AddedColumn ADDED_COLUMNS[] = {
    {"utc_ms", "utc_ms INTEGER NOT NULL DEFAULT 0"},
    {"run", "run INTEGER NOT NULL DEFAULT 0"},
    {"version", "version TEXT NOT NULL DEFAULT ''"},
    {"sent", "sent INTEGER NOT NULL DEFAULT 0"},
};

constexpr const char* UPLOAD_TABLES =
    "CREATE TABLE IF NOT EXISTS upload_stats (key TEXT PRIMARY KEY, value INTEGER);"
    "CREATE INDEX IF NOT EXISTS events_waiting ON events (id) WHERE sent = 0;";

bool hasColumn(sqlite3* db, std::string_view column) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(events)", -1, &stmt, nullptr) != SQLITE_OK) return false;
    bool found = false;
    while (!found && sqlite3_step(stmt) == SQLITE_ROW)
        found = columnText(stmt, 1).value_or("") == column;
    sqlite3_finalize(stmt);
    return found;
}

int64_t queryInt(sqlite3* db, const char* sql, const std::string* bound = nullptr) {
    sqlite3_stmt* stmt = nullptr;
    int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return 0;
    if (bound) bindText(stmt, 1, *bound);
    if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

int addToStat(sqlite3* db, const std::string& key, int64_t amount) {
    if (amount == 0) return SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db,
                                "INSERT INTO upload_stats (key, value) VALUES (?, ?)"
                                " ON CONFLICT (key) DO UPDATE SET value = value + excluded.value",
                                -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        bindText(stmt, 1, key);
        sqlite3_bind_int64(stmt, 2, amount);
        rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    }
    sqlite3_finalize(stmt);
    return rc;
}

/// Brings a store of an earlier layout to the current one, keeping every row. An older row's
/// UTC time is derived from its local time text through this machine's zone.
int migrate(sqlite3* db) {
    // A store already in this layout is not written to, so a read-only one still opens.
    bool current =
        queryInt(db, "SELECT count(*) FROM sqlite_master WHERE name IN ('upload_stats', 'events_waiting')") ==
        2;
    for (const auto& column : ADDED_COLUMNS)
        current = current && hasColumn(db, column.name);
    if (current) return SQLITE_OK;
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return rc;
    const bool hadUtc = hasColumn(db, "utc_ms");
    for (const auto& column : ADDED_COLUMNS) {
        if (rc != SQLITE_OK || hasColumn(db, column.name)) continue;
        rc = sqlite3_exec(db, (std::string("ALTER TABLE events ADD COLUMN ") + column.definition).c_str(),
                          nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK && !hadUtc)
        rc = sqlite3_exec(
            db, "UPDATE events SET utc_ms = COALESCE(CAST(strftime('%s', time, 'utc') AS INTEGER) * 1000, 0)",
            nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, UPLOAD_TABLES, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
}

/// A fresh store in a folder that has uploaded before starts its ids above every id it can
/// have used (the UTC milliseconds now), so "<install id>-<row id>" never names an older event.
int seedRowIds(sqlite3* db, const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file.parent_path() / "install_id", ec)) return SQLITE_OK;
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const std::string sql = "INSERT INTO sqlite_sequence (name, seq) SELECT 'events', " +
                            std::to_string(now) + " WHERE NOT EXISTS (SELECT 1 FROM events)";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

bool isDamage(int code) {
    return ghost::StoreFile::isDamage(code);
}

void removeWithSideFiles(const std::filesystem::path& file) {
    std::error_code ec;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::filesystem::remove(file.string() + suffix, ec);
}

} // namespace

struct EventStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    uint64_t keep = DEFAULT_KEEP;
    uint64_t appendsSincePrune = 0;
    bool writeFailing = false;
    /// Set by a failed open when the file itself is broken, as opposed to not permitted.
    bool damaged = false;
    /// Which file the store opened, to notice another program deleting or replacing it.
    ghost::StoreFile identity;

    ~Impl() { close(); }

    void close() {
        identity.stopLog();
        sqlite3_finalize(insert);
        insert = nullptr;
        sqlite3_close(db);
        db = nullptr;
    }

    std::string fail(int rc) {
        std::string error = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        damaged = isDamage(db ? sqlite3_extended_errcode(db) : rc);
        close();
        return error;
    }

    /// Empty on success, else why the store cannot be used.
    std::string open(const std::filesystem::path& file, Access access) {
        damaged = false;
        std::error_code ec;
        if (std::filesystem::exists(file, ec) && !std::filesystem::is_regular_file(file, ec)) {
            damaged = access == Access::Append;
            return "not a regular file";
        }
        if (access == Access::Append && file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        const bool fresh = access == Access::Append &&
                           (!std::filesystem::exists(file, ec) || std::filesystem::file_size(file, ec) == 0);
        // A reader opens for writing too but never writes: as the last connection it then folds
        // the write-ahead log back in and removes its side files, leaving the folder as it was.
        const int flags =
            access == Access::Read ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) return fail(rc);
        sqlite3_busy_timeout(db, BUSY_WAIT_MS);
        if (access == Access::Read) {
            rc = sqlite3_exec(db, "SELECT count(*) FROM events", nullptr, nullptr, nullptr);
            return rc == SQLITE_OK ? std::string() : fail(rc);
        }
        // A commit that finds the log past its limit waits here for the folding thread.
        sqlite3_busy_timeout(db, 2000);
        if (access == Access::Upload) {
            rc = sqlite3_exec(db, "SELECT sent FROM events LIMIT 1; SELECT 1 FROM upload_stats LIMIT 1",
                              nullptr, nullptr, nullptr);
            return rc == SQLITE_OK ? std::string() : fail(rc);
        }
        // Events are a record for people to read, not state the game needs: losing the last few
        // to a power cut is acceptable, waiting for the disk on every event is not.
        // A new file holds no event yet, so it is laid out without waiting for the disk: the
        // journal mode and the table cost no sync, and a power cut at this point only leaves a
        // file that the next open moves aside.
        static constexpr const char* CREATE =
            "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;"
            "CREATE TABLE IF NOT EXISTS events ("
            " id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " time TEXT NOT NULL, vendor TEXT, name TEXT, params TEXT,"
            " utc_ms INTEGER NOT NULL DEFAULT 0, run INTEGER NOT NULL DEFAULT 0,"
            " version TEXT NOT NULL DEFAULT '', sent INTEGER NOT NULL DEFAULT 0);"
            "PRAGMA synchronous=NORMAL;";
        static constexpr const char* SCHEMA = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                              "CREATE TABLE IF NOT EXISTS events ("
                                              " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                              " time TEXT NOT NULL, vendor TEXT, name TEXT, params TEXT);";
        rc = sqlite3_exec(db, fresh ? CREATE : SCHEMA, nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK && fresh) rc = seedRowIds(db, file);
        if (rc == SQLITE_OK) rc = migrate(db);
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db,
                                    "INSERT INTO events (time, vendor, name, params, utc_ms, run, version)"
                                    " VALUES (?, ?, ?, ?, ?, ?, ?)",
                                    -1, &insert, nullptr);
        if (rc == SQLITE_OK) rc = identity.boundLog(db, file) ? SQLITE_OK : sqlite3_errcode(db);
        if (rc == SQLITE_OK) rc = prune();
        if (rc != SQLITE_OK) return fail(rc);
        // Pages that neither the prune nor an append reads may be damaged too.
        if (std::string finding = ghost::StoreFile::damage(db); !finding.empty()) {
            close();
            damaged = true;
            return finding;
        }
        identity.remember(file);
        return {};
    }

    /// Copies what this connection still reads (an unlinked or replaced file stays readable
    /// through it) into copy; false when nothing sound came of it.
    bool copyTo(const std::filesystem::path& copy) {
        removeWithSideFiles(copy);
        sqlite3* target = nullptr;
        bool ok = sqlite3_open_v2(copy.c_str(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                  nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_backup* backup = sqlite3_backup_init(target, "main", db, "main");
            ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
        ok = ok && ghost::StoreFile::damage(target).empty() &&
             sqlite3_exec(target, "SELECT count(*) FROM events", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(target);
        if (!ok) removeWithSideFiles(copy);
        return ok;
    }

    /// Puts a fresh store at the path in place of whatever another program left there, with
    /// the events this connection can still read; one line. False when no store is open after.
    bool renew(const std::filesystem::path& file, const std::string& why) {
        const std::filesystem::path copy = file.string() + ".recovering";
        bool kept = copyTo(copy);
        close();
        std::error_code ec;
        std::filesystem::path aside;
        if (std::filesystem::exists(file, ec)) aside = ghost::moveAside(file, "replaced");
        if (kept) std::filesystem::rename(copy, file, ec);
        if (kept && ec) {
            kept = false;
            removeWithSideFiles(copy);
        }
        const std::string error = open(file, Access::Append);
        logError(
            file.string() + " " + why +
            (aside.empty() ? std::string() : " (that file is kept as " + aside.filename().string() + ")") +
            (kept ? "; the events stored so far are kept in a fresh store"
                  : "; the events stored so far are lost, new ones go to a fresh store"));
        if (error.empty()) return true;
        logError("cannot open " + file.string() + ": " + error + "; events are only logged");
        return false;
    }

    /// Ids only grow, so everything below the keep-th newest id is older than what is kept.
    /// Rows that go before they were sent are counted in the same transaction.
    int prune() {
        appendsSincePrune = 0;
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT id FROM events ORDER BY id DESC LIMIT 1 OFFSET ?", -1, &stmt,
                                    nullptr);
        int64_t cutoff = 0;
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(std::min<uint64_t>(keep - 1, INT64_MAX)));
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW) cutoff = sqlite3_column_int64(stmt, 0);
            rc = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
        }
        sqlite3_finalize(stmt);
        // Only this connection deletes, and ids only grow, so the cut-off still holds inside.
        const std::string bound = std::to_string(cutoff);
        if (rc != SQLITE_OK || queryInt(db, ("SELECT count(*) FROM events WHERE id < " + bound).c_str()) == 0)
            return rc;
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return rc;
        const int64_t unsent =
            queryInt(db, ("SELECT count(*) FROM events WHERE id < " + bound + " AND sent <> 1").c_str());
        rc = addToStat(db, STAT_PRUNED, unsent);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, ("DELETE FROM events WHERE id < " + bound).c_str(), nullptr, nullptr,
                              nullptr);
        if (rc == SQLITE_OK) return sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc;
    }

    int insertRow(const std::string& time, const OptString& vendor, const OptString& name,
                  const OptString& params, const Stamp& stamp) {
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        bindText(insert, 1, time);
        bindText(insert, 2, vendor);
        bindText(insert, 3, name);
        bindText(insert, 4, params);
        sqlite3_bind_int64(insert, 5, stamp.utcMs);
        sqlite3_bind_int64(insert, 6, stamp.run);
        bindText(insert, 7, stamp.version);
        const int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    }
};

EventStore::EventStore(std::filesystem::path file, uint64_t keep, Access access)
    : m_file(std::move(file)), m_impl(std::make_unique<Impl>()) {
    m_impl->keep = std::max<uint64_t>(keep, 1);
    std::string error = m_impl->open(m_file, access);
    if (!error.empty() && m_impl->damaged && access == Access::Append) {
        logError(m_file.string() + " is unreadable (" + error + "); moved aside, starting a fresh store");
        ghost::moveAsideDamaged(m_file);
        error = m_impl->open(m_file, access);
    }
    if (!error.empty()) {
        logError("cannot open " + m_file.string() + ": " + error + "; events are only logged");
        m_impl.reset();
    }
}

EventStore::~EventStore() = default;

bool EventStore::isOpen() const {
    return m_impl != nullptr && m_impl->db != nullptr;
}

bool EventStore::append(const std::string& time, const OptString& vendor, const OptString& name,
                        const OptString& params, const Stamp& stamp) {
    if (!m_impl || !m_impl->insert) return false;
    // A sync client or a restore may have changed the file under the open connection.
    if (const std::string why = m_impl->identity.changed(); !why.empty() && !m_impl->renew(m_file, why))
        return false;
    int rc = m_impl->insertRow(time, vendor, name, params, stamp);
    if (rc != SQLITE_OK && isDamage(rc)) {
        // Damage found only now, in pages the open did not read: recover as at the open.
        logError(m_file.string() + " is unreadable (" + sqlite3_errmsg(m_impl->db) +
                 "); moved aside, starting a fresh store");
        m_impl->close();
        ghost::moveAsideDamaged(m_file);
        const std::string error = m_impl->open(m_file, Access::Append);
        if (!error.empty()) {
            logError("cannot open " + m_file.string() + ": " + error + "; events are only logged");
            return false;
        }
        rc = m_impl->insertRow(time, vendor, name, params, stamp);
    }
    if (rc != SQLITE_OK) {
        // One line while the failure lasts: a read-only or full disk fails every event alike.
        if (!m_impl->writeFailing)
            logError("cannot store events in " + m_file.string() + ": " + sqlite3_errmsg(m_impl->db) +
                     "; events are only logged");
        m_impl->writeFailing = true;
        return false;
    }
    m_impl->writeFailing = false;
    if (++m_impl->appendsSincePrune >= PRUNE_EVERY) m_impl->prune();
    return true;
}

std::vector<EventStore::Event> EventStore::newest(size_t count) const {
    std::vector<Event> events;
    if (!m_impl || count == 0) return events;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_impl->db,
                           "SELECT id, time, vendor, name, params FROM events ORDER BY id DESC LIMIT ?", -1,
                           &stmt, nullptr) != SQLITE_OK) {
        logError(std::string("cannot read events: ") + sqlite3_errmsg(m_impl->db));
        return events;
    }
    sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(std::min<size_t>(count, INT64_MAX)));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Event e;
        e.id = sqlite3_column_int64(stmt, 0);
        e.time = columnText(stmt, 1).value_or(std::string());
        e.vendor = columnText(stmt, 2);
        e.name = columnText(stmt, 3);
        e.params = columnText(stmt, 4);
        events.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) logError(std::string("cannot read events: ") + sqlite3_errmsg(m_impl->db));
    sqlite3_finalize(stmt);
    std::reverse(events.begin(), events.end());
    return events;
}

std::vector<EventStore::Event> EventStore::waiting(int64_t afterId, size_t limit) const {
    std::vector<Event> events;
    if (!m_impl || !m_impl->db || limit == 0) return events;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_impl->db,
                           "SELECT id, time, vendor, name, params, utc_ms, run, version FROM events"
                           " WHERE sent = 0 AND id > ? ORDER BY id LIMIT ?",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        logError(std::string("cannot read events to upload: ") + sqlite3_errmsg(m_impl->db));
        return events;
    }
    sqlite3_bind_int64(stmt, 1, afterId);
    sqlite3_bind_int64(stmt, 2, static_cast<sqlite3_int64>(std::min<size_t>(limit, INT64_MAX)));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        Event e;
        e.id = sqlite3_column_int64(stmt, 0);
        e.time = columnText(stmt, 1).value_or(std::string());
        e.vendor = columnText(stmt, 2);
        e.name = columnText(stmt, 3);
        e.params = columnText(stmt, 4);
        e.utcMs = sqlite3_column_int64(stmt, 5);
        e.run = sqlite3_column_int64(stmt, 6);
        e.version = columnText(stmt, 7).value_or(std::string());
        events.push_back(std::move(e));
    }
    sqlite3_finalize(stmt);
    return events;
}

int64_t EventStore::markUploaded(int64_t firstId, int64_t lastId, int state) {
    if (!m_impl || !m_impl->db) return -1;
    sqlite3* db = m_impl->db;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return -1;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "UPDATE events SET sent = ? WHERE sent = 0 AND id BETWEEN ? AND ?", -1,
                                &stmt, nullptr);
    int64_t changed = 0;
    if (rc == SQLITE_OK) {
        sqlite3_bind_int(stmt, 1, state);
        sqlite3_bind_int64(stmt, 2, firstId);
        sqlite3_bind_int64(stmt, 3, lastId);
        rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
        changed = sqlite3_changes64(db);
    }
    sqlite3_finalize(stmt);
    if (rc == SQLITE_OK && state == SENT) rc = addToStat(db, STAT_SENT, changed);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return changed;
    logError(std::string("cannot mark uploaded events: ") + sqlite3_errmsg(db));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return -1;
}

EventStore::UploadCounts EventStore::uploadCounts() const {
    UploadCounts counts;
    if (!m_impl || !m_impl->db) return counts;
    sqlite3* db = m_impl->db;
    // A store of the first layout has never uploaded: every row in it is waiting.
    if (!hasColumn(db, "sent")) {
        counts.waiting = queryInt(db, "SELECT count(*) FROM events");
        return counts;
    }
    counts.waiting = queryInt(db, "SELECT count(*) FROM events WHERE sent = 0");
    counts.keptAside = queryInt(db, "SELECT count(*) FROM events WHERE sent = 2");
    counts.sent = queryInt(db, "SELECT value FROM upload_stats WHERE key = ?", &STAT_SENT);
    counts.pruned = queryInt(db, "SELECT value FROM upload_stats WHERE key = ?", &STAT_PRUNED);
    return counts;
}

std::string EventStore::formatLine(const Event& event) {
    return event.time + " " + event.vendor.value_or("") + " " + event.name.value_or("") + " " +
           event.params.value_or("");
}

} // namespace Tarn::bridge
