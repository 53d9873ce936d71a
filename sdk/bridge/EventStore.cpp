#include "sdk/bridge/EventStore.h"

#include <algorithm>
#include <system_error>

#include <sqlite3.h>

#include "engine/Log.h"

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

} // namespace

struct EventStore::Impl {
    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;

    ~Impl() {
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
};

EventStore::EventStore(std::filesystem::path file) : m_file(std::move(file)) {
    std::error_code ec;
    if (m_file.has_parent_path()) std::filesystem::create_directories(m_file.parent_path(), ec);

    auto impl = std::make_unique<Impl>();
    int rc = sqlite3_open_v2(m_file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Events are a record for people to read, not state the game needs: losing the last few to a
    // power cut is acceptable, waiting for the disk on every event is not.
    static constexpr const char* SCHEMA = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                                          "CREATE TABLE IF NOT EXISTS events ("
                                          " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                          " time TEXT NOT NULL, vendor TEXT, name TEXT, params TEXT);";
    if (rc == SQLITE_OK) rc = sqlite3_exec(impl->db, SCHEMA, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v2(impl->db,
                                "INSERT INTO events (time, vendor, name, params) VALUES (?, ?, ?, ?)", -1,
                                &impl->insert, nullptr);
    if (rc != SQLITE_OK) {
        logError("cannot open " + m_file.string() + ": " +
                 (impl->db ? sqlite3_errmsg(impl->db) : sqlite3_errstr(rc)) + "; events are only logged");
        return;
    }
    m_impl = std::move(impl);
}

EventStore::~EventStore() = default;

bool EventStore::isOpen() const {
    return m_impl != nullptr;
}

bool EventStore::append(const std::string& time, const OptString& vendor, const OptString& name,
                        const OptString& params) {
    if (!m_impl) return false;
    sqlite3_stmt* stmt = m_impl->insert;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    bindText(stmt, 1, time);
    bindText(stmt, 2, vendor);
    bindText(stmt, 3, name);
    bindText(stmt, 4, params);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        logError(std::string("cannot store an event: ") + sqlite3_errmsg(m_impl->db));
        sqlite3_reset(stmt);
        return false;
    }
    sqlite3_reset(stmt);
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

std::string EventStore::formatLine(const Event& event) {
    return event.time + " " + event.vendor.value_or("") + " " + event.name.value_or("") + " " +
           event.params.value_or("");
}

} // namespace Tarn::bridge
