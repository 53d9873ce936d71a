#include "engine/StoreFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include <sqlite3.h>

namespace ghost {

namespace {

/// The first bytes of every SQLite database file.
constexpr std::array<char, 16> HEADER = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                         'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

} // namespace

bool StoreFile::boundLog(sqlite3* db) {
    const std::string sql = "PRAGMA journal_size_limit=" + std::to_string(LOG_KEEP_BYTES) +
                            "; PRAGMA wal_autocheckpoint=" + std::to_string(CHECKPOINT_PAGES) + ";";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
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
