#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

struct sqlite3;

namespace ghost {

/// What the data folder's SQLite stores share: a bounded write-ahead log, the damage check,
/// and whether the file at a store's path is still the one it opened (a sync client or a
/// backup restore may delete, replace, truncate or overwrite it while a run writes). Each
/// store owns one; main thread only.
class StoreFile {
public:
    /// Pages the write-ahead log gathers before a commit folds it back into the store.
    /// [Limit: > 0] [Units: pages of 4 KiB] A level's worth of commits; each fold costs a sync.
    static constexpr int CHECKPOINT_PAGES = 64;
    /// Size the log is cut back to once folded in. [Limit: >= 0] [Units: bytes]
    static constexpr int64_t LOG_KEEP_BYTES = int64_t{64} * 1024;

    /// Keeps db's write-ahead log near CHECKPOINT_PAGES; false when SQLite refused.
    static bool boundLog(sqlite3* db);
    /// Empty when SQLite's quick check finds db sound (or cannot run, as when the file is
    /// busy), else its first finding.
    static std::string damage(sqlite3* db);
    /// True for an SQLite result code (primary or extended) that means the file is broken.
    static bool isDamage(int code);

    /// Takes the file now at path as the store's; called right after opening it.
    void remember(const std::filesystem::path& path);
    /// Forgets the file, for a store that is not a file of its own (in memory, read only).
    void forget();
    bool remembered() const { return m_known; }
    /// Empty while the file at the path is the one remembered and still begins as a store;
    /// otherwise what became of it, worded to follow "the store <path> ".
    std::string changed() const;

private:
    std::filesystem::path m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_known = false;
};

} // namespace ghost
