#include "engine/PreferenceStore.h"

#include <sqlite3.h>

#include <limits>
#include <system_error>

#include "engine/Application.h"
#include "engine/Http.h"
#include "engine/Log.h"
#include "engine/StoreFile.h"

namespace ghost {

namespace {

using Value = std::variant<std::string, int32_t>;

/// A file: URI for path, so a read-only open can name SQLite's parameters.
std::string fileUri(const std::filesystem::path& path, const char* parameters) {
    return "file:" + HttpClient::percentEncode(std::filesystem::absolute(path).string(), "/") + "?" +
           parameters;
}

void logReadOnly(const std::filesystem::path& file, const std::string& why) {
    Log::error("preferences: the store " + file.string() + " cannot be written (" + why +
               "); stored values are read, but what this run changes will not be kept");
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

using Values = std::map<std::string, Value, std::less<>>;

/// Reads every value of db's prefs table into out; false (SQLite's reason in error) when the
/// table cannot be read to its end. Values of other kinds than ours are left out.
bool readTable(sqlite3* db, Values& out, std::string& error) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &select, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        if (!k) continue;
        std::string key(k, static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER: {
            sqlite3_int64 v = sqlite3_column_int64(select, 1);
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
                out[key] = static_cast<int32_t>(v);
            break;
        }
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
            out[key] = std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(select, 1)));
            break;
        }
        default:
            break;
        }
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

} // namespace

struct PreferenceStore::Impl {
    std::filesystem::path file;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    Values values;
    /// Changes not yet written; no value means the key was deleted.
    std::map<std::string, std::optional<Value>, std::less<>> pending;
    bool clearPending = false;
    bool writeFailing = false;
    /// Frames committed since the last sync to the disk.
    bool unsynced = false;
    /// The file was made by this run and has not been synced to the disk since.
    bool mainUnsynced = false;
    /// Set by a failed open when the file is not a usable store at all.
    bool damaged = false;
    /// Set by a failed open when another program holds the store.
    bool busy = false;
    /// Opened for reading only: values are read, changes last for this run.
    bool readOnly = false;
    /// Why the last write failed, read before the rollback resets the connection's message.
    std::string writeError;
    int writeCode = SQLITE_OK;
    /// What the quick check at the open found wrong with the file; empty when it is sound.
    std::string damageFinding;
    /// Which file the store opened, to notice another program deleting or replacing it.
    StoreFile identity;

    ~Impl() { close(); }

    void close() {
        identity.stopLog();
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        upsert = remove = nullptr;
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    std::string lastError() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

    /// Records why opening failed and whether the file itself is broken (as opposed to
    /// busy, locked or not permitted, where moving it aside could lose a good store).
    void fail(std::string& error) {
        error = lastError();
        const int code = db ? (sqlite3_extended_errcode(db) & 0xff) : SQLITE_NOMEM;
        busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        damaged = code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
        close();
    }

    /// Opens the file and reads every value; false when it is not a usable store.
    bool open(const std::filesystem::path& path, std::string& error) {
        values.clear();
        std::error_code ec;
        if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
            error = "not a regular file";
            damaged = true;
            return false;
        }
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
        const bool existing = path != ":memory:" && std::filesystem::exists(path, ec);
        const bool empty = existing && std::filesystem::file_size(path, ec) == 0;
        if (empty)
            Log::error("preferences: the store " + path.string() +
                       " is empty; earlier progress is gone, starting a fresh store");
        const bool fresh = path != ":memory:" && (!existing || empty);
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
            SQLITE_OK) {
            fail(error);
            return false;
        }
        sqlite3_busy_timeout(db, 2000);
        // WAL: a committed frame is in the log file at once and so survives a kill; only a
        // flush pays for the sync to the disk.
        // A new file is laid out without waiting for the disk (it holds no value yet); the
        // first flush then also syncs the main file, so that flushed values never sit in a log
        // whose database a power cut could leave empty.
        if ((fresh && !exec(db, "PRAGMA synchronous=OFF")) || !exec(db, "PRAGMA journal_mode=WAL") ||
            !identity.boundLog(db, path) ||
            !exec(db, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value)") ||
            !exec(db, "PRAGMA synchronous=NORMAL")) {
            fail(error);
            return false;
        }
        mainUnsynced = fresh;
        if (!readValues(error) || !prepareWrites(error)) return false;
        // SQLite opens a file it may not write for reading without a word.
        readOnly = sqlite3_db_readonly(db, "main") == 1;
        if (readOnly) error = "attempt to write a readonly database";
        identity.forget();
        damageFinding.clear();
        if (!readOnly && path != ":memory:") {
            // A damaged index still reads its table whole, yet fails every write.
            damageFinding = StoreFile::damage(db);
            identity.remember(path);
        }
        return true;
    }

    /// Reads the values of an existing store that cannot be written (a read-only file or
    /// folder). A WAL store in a folder where its side files cannot be made is read as
    /// immutable, which is what it is to this run.
    bool openReadOnly(const std::filesystem::path& path, std::string& error) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) return false;
        for (const char* parameters : {"mode=ro", "immutable=1"}) {
            values.clear();
            if (sqlite3_open_v2(fileUri(path, parameters).c_str(), &db,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
                readValues(error)) {
                readOnly = true;
                return true;
            }
            fail(error);
        }
        return false;
    }

    bool readValues(std::string& error) {
        if (readTable(db, values, error)) return true;
        fail(error);
        return false;
    }

    bool prepareWrites(std::string& error) {
        if (sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs (key, value) VALUES (?1, ?2)", -1, &upsert,
                               nullptr) != SQLITE_OK ||
            sqlite3_prepare_v2(db, "DELETE FROM prefs WHERE key = ?1", -1, &remove, nullptr) != SQLITE_OK) {
            fail(error);
            return false;
        }
        return true;
    }

    bool write(bool durable) {
        if (readOnly) {
            // Said once at the open; the values live on in memory for this run.
            pending.clear();
            clearPending = false;
            return true;
        }
        const bool ok = commit(durable);
        if (!ok && StoreFile::isDamage(writeCode)) return renew("is damaged (" + writeError + ")", "corrupt");
        if (!durable) return ok;
        const char* label = "replaced";
        const std::string why = changedFile(ok, label);
        return why.empty() ? ok : renew(why, label);
    }

    bool commit(bool durable) {
        if (!clearPending && pending.empty()) {
            if (!durable || !(unsynced || mainUnsynced) || !db) return true;
            // Nothing new, but earlier frames are not on the disk yet: a checkpoint syncs them.
            if (!checkpoint()) return false;
            unsynced = mainUnsynced = false;
            return true;
        }
        if (!db) {
            writeError = "the store is not open";
            writeCode = SQLITE_MISUSE;
            return false;
        }
        if (durable) exec(db, "PRAGMA synchronous=FULL");
        bool ok = commitPending();
        if (durable) exec(db, "PRAGMA synchronous=NORMAL");
        if (ok) unsynced = !durable;
        if (ok && durable && mainUnsynced) {
            // The checkpoint copies the log into the new file and syncs it.
            ok = checkpoint();
            mainUnsynced = !ok;
        }
        return ok;
    }

    bool checkpoint() {
        if (exec(db, "PRAGMA wal_checkpoint(FULL)")) return true;
        writeError = lastError();
        writeCode = sqlite3_extended_errcode(db);
        return false;
    }

    /// Empty while the file at the path is the store this run opened and holds what the run
    /// wrote (written: nothing is pending); else what became of it, with the label of the
    /// name it is moved aside under.
    std::string changedFile(bool written, const char*& label) const {
        if (!db || !identity.remembered()) return {};
        if (std::string moved = identity.changed(); !moved.empty()) return moved;
        if (!written) return {};
        // A connection of its own reads the file afresh, past this connection's page cache.
        sqlite3* check = nullptr;
        std::string why;
        if (sqlite3_open_v2(file.c_str(), &check, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            why = "can no longer be read";
        } else {
            sqlite3_busy_timeout(check, 2000);
            Values stored;
            std::string error;
            if (const std::string finding = StoreFile::damage(check); !finding.empty()) {
                why = "is damaged (" + finding + ")";
                label = "corrupt";
            } else if (!readTable(check, stored, error)) {
                const int code = sqlite3_errcode(check);
                // Another program holding the file for a moment has not changed it.
                if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                    why = "can no longer be read (" + error + ")";
            } else if (stored != values) {
                why = "was rewritten by another program";
            }
        }
        sqlite3_close_v2(check);
        return why;
    }

    /// Moves the file at the path aside and writes every value this run holds to a fresh
    /// store there, with one line; values last for this run only when no store can be made.
    bool renew(const std::string& why, const char* label) {
        const Values held = values;
        close();
        const std::filesystem::path aside = moveAside(file, label);
        const std::string kept =
            aside.empty() ? std::string() : " (the old file is kept as " + aside.filename().string() + ")";
        std::string error;
        if (open(file, error) && !readOnly) {
            values = held;
            pending.clear();
            for (const auto& [key, value] : values)
                pending[key] = value;
            clearPending = true;
            Log::error("preferences: the store " + file.string() + " " + why + kept +
                       "; what this run holds is written to a fresh store");
            // A write the disk refuses now stays pending and is tried again each frame.
            return commit(true);
        }
        Log::error("preferences: the store " + file.string() + " " + why + kept +
                   "; no fresh store can be made there (" + error + "), values last for this run only");
        close();
        open(":memory:", error);
        values = held;
        pending.clear();
        clearPending = false;
        return true;
    }

    void report(bool ok) {
        if (ok) {
            writeFailing = false;
            return;
        }
        // Values stay in memory and pending; the next frame tries again. One line per failure run.
        if (!writeFailing)
            Log::error("preferences: the store " + file.string() + " could not be written: " + writeError);
        writeFailing = true;
    }

    bool commitPending() {
        if (!exec(db, "BEGIN IMMEDIATE")) {
            writeError = lastError();
            writeCode = sqlite3_extended_errcode(db);
            return false;
        }
        bool ok = true;
        if (clearPending) ok = exec(db, "DELETE FROM prefs");
        for (const auto& [key, change] : pending) {
            if (!ok) break;
            sqlite3_stmt* stmt = change ? upsert : remove;
            sqlite3_reset(stmt);
            sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            if (change) {
                if (const auto* s = std::get_if<std::string>(&*change))
                    sqlite3_bind_text(stmt, 2, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_int(stmt, 2, std::get<int32_t>(*change));
            }
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        if (ok) ok = exec(db, "COMMIT");
        if (!ok) {
            writeError = lastError();
            writeCode = sqlite3_extended_errcode(db);
            exec(db, "ROLLBACK");
            return false;
        }
        pending.clear();
        clearPending = false;
        return true;
    }
};

PreferenceStore::PreferenceStore(std::filesystem::path file) : m_impl(std::make_unique<Impl>()) {
    m_impl->file = std::move(file);
    std::string error;
    const bool opened = m_impl->open(m_impl->file, error);
    if (opened && !m_impl->readOnly) {
        if (!m_impl->damageFinding.empty())
            m_impl->renew("is damaged (" + m_impl->damageFinding + ")", "corrupt");
        return;
    }
    if (!opened && !m_impl->damaged) {
        std::string readError;
        // A store another program holds is not read past its lock.
        if (!m_impl->busy && m_impl->openReadOnly(m_impl->file, readError)) {
            logReadOnly(m_impl->file, error);
            return;
        }
        Log::error("preferences: the store " + m_impl->file.string() + " cannot be opened (" + error +
                   "); left as it is, values last for this run only");
        m_impl->open(":memory:", error);
        return;
    }
    if (opened) {
        logReadOnly(m_impl->file, error);
        return;
    }
    Log::error("preferences: the store " + m_impl->file.string() + " is unreadable (" + error +
               "); moved aside, starting a fresh store");
    moveAsideDamaged(m_impl->file);
    std::string again;
    if (m_impl->open(m_impl->file, again)) return;
    // The folder itself is unusable: keep values for this run only.
    Log::error("preferences: the store " + m_impl->file.string() + " cannot be created (" + again +
               "); values last for this run only");
    m_impl->open(":memory:", again);
}

PreferenceStore::~PreferenceStore() {
    flush();
}

bool PreferenceStore::hasKey(const std::string& key) const {
    return m_impl->values.count(key) > 0;
}

std::optional<std::string> PreferenceStore::getString(const std::string& key) const {
    auto it = m_impl->values.find(key);
    if (it == m_impl->values.end()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::nullopt;
}

std::string PreferenceStore::getString(const std::string& key, const std::string& fallback) const {
    auto v = getString(key);
    return v ? *v : fallback;
}

int32_t PreferenceStore::getInt(const std::string& key, int32_t fallback) const {
    auto it = m_impl->values.find(key);
    if (it == m_impl->values.end()) return fallback;
    if (const auto* i = std::get_if<int32_t>(&it->second)) return *i;
    return fallback;
}

void PreferenceStore::setString(const std::string& key, const std::string& value) {
    m_impl->values[key] = value;
    m_impl->pending[key] = Value(value);
}

void PreferenceStore::setInt(const std::string& key, int32_t value) {
    m_impl->values[key] = value;
    m_impl->pending[key] = Value(value);
}

void PreferenceStore::deleteKey(const std::string& key) {
    m_impl->values.erase(key);
    m_impl->pending[key] = std::nullopt;
}

void PreferenceStore::deleteAll() {
    m_impl->values.clear();
    m_impl->pending.clear();
    m_impl->clearPending = true;
}

void PreferenceStore::flush() {
    m_impl->report(m_impl->write(true));
}

void PreferenceStore::endFrame() {
    m_impl->report(m_impl->write(false));
}

size_t PreferenceStore::pendingChanges() const {
    return m_impl->pending.size() + (m_impl->clearPending ? 1 : 0);
}

const std::filesystem::path& PreferenceStore::file() const {
    return m_impl->file;
}

} // namespace ghost
