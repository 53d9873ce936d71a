#include "engine/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <sqlite3.h>

namespace ghost {

namespace {

/// The first bytes of every SQLite database file.
constexpr std::array<char, 16> HEADER = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

} // namespace

/// The thread that folds a store's log back in, on a connection of its own opened with the
/// store's, so it always folds into the file the store has open.
struct StoreFile::Folding {
    sqlite3* connection = nullptr;
    std::thread worker;
    std::mutex mutex;
    // Held while the worker folds: only one checkpoint runs at a time, and a second one fails
    // at once instead of waiting, so the writer waits for the worker's here.
    std::mutex folding;
    std::condition_variable wake;
    bool requested = false;
    bool stopping = false;

    ~Folding() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (worker.joinable()) worker.join();
        sqlite3_close(connection);
    }

    void request() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            requested = true;
        }
        wake.notify_one();
        if (!worker.joinable()) worker = std::thread([this] { run(); });
    }

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            wake.wait(lock, [this] { return requested || stopping; });
            if (stopping) return;
            requested = false;
            lock.unlock();
            {
                // Passive: it never waits for the store's writer and never makes it wait.
                std::lock_guard<std::mutex> fold(folding);
                sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
        }
    }

    /// Called on the main thread after each commit, with the pages now in the log.
    static int onCommit(void* self, sqlite3* db, const char* /*name*/, int pages) {
        if (pages >= MAX_LOG_PAGES) {
            std::lock_guard<std::mutex> fold(static_cast<Folding*>(self)->folding);
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
        } else if (pages >= CHECKPOINT_PAGES)
            static_cast<Folding*>(self)->request();
        return SQLITE_OK;
    }
};

StoreFile::StoreFile() = default;

StoreFile::~StoreFile() = default;

bool StoreFile::boundLog(sqlite3* db, const std::filesystem::path& path) {
    stopLog();
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(LOG_KEEP_BYTES);
    if (sqlite3_exec(db, limit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    if (path == ":memory:") return true;
    auto folding = std::make_unique<Folding>();
    // A read makes the connection take up the log: until then a checkpoint finds nothing to do.
    if (sqlite3_open_v2(path.c_str(), &folding->connection, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(folding->connection, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        // Without a connection of its own the log is folded in by the commits themselves.
        return sqlite3_wal_autocheckpoint(db, CHECKPOINT_PAGES) == SQLITE_OK;
    }
    m_folding = std::move(folding);
    sqlite3_wal_hook(db, &Folding::onCommit, m_folding.get());
    return true;
}

void StoreFile::stopLog() {
    m_folding.reset();
}

std::string StoreFile::damage(sqlite3* db) {
    sqlite3_stmt* check = nullptr;
    std::string finding;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        finding = text ? text : "no answer";
        if (finding == "ok") finding.clear();
    } else if (isDamage(sqlite3_extended_errcode(db))) {
        finding = sqlite3_errmsg(db);
    }
    // Any other failure (busy, out of memory) says nothing about the file itself.
    sqlite3_finalize(check);
    return finding;
}

bool StoreFile::isDamage(int code) {
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

void StoreFile::remember(const std::filesystem::path& path) {
    struct stat st {};
    m_path = path;
    m_known = ::stat(path.c_str(), &st) == 0;
    m_device = st.st_dev;
    m_inode = st.st_ino;
}

void StoreFile::forget() {
    m_known = false;
}

std::string StoreFile::changed() const {
    if (!m_known) return {};
    struct stat st {};
    if (::stat(m_path.c_str(), &st) != 0) return "was deleted";
    if (st.st_dev != m_device || st.st_ino != m_inode) return "was replaced by another file";
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "can no longer be read";
    std::array<char, HEADER.size()> head{};
    const ssize_t got = ::pread(fd, head.data(), head.size(), 0);
    ::close(fd);
    if (got != static_cast<ssize_t>(head.size()) || head != HEADER) return "was truncated or overwritten";
    return {};
}

} // namespace ghost
