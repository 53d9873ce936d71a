#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace ghost {

/// What the data folder's SQLite stores share: a bounded write-ahead log, the damage check,
/// and whether the file at a store's path is still the one it opened (a sync client or a
/// backup restore may delete, replace, truncate or overwrite it while a run writes). Each
/// store owns one and calls it on the main thread; the log is folded back in on a thread of
/// this object's, so the sync to the disk that costs never holds up a frame.
class StoreFile {
public:
    /// Pages the write-ahead log gathers before it is folded back into the store.
    /// [Limit: > 0] [Units: pages of 4 KiB]
    static constexpr int CHECKPOINT_PAGES = 64;
    /// Pages past which a commit folds the log in itself, waiting for the thread if it must:
    /// only a burst of commits faster than the disk syncs gets there. [Limit: > CHECKPOINT_PAGES]
    static constexpr int MAX_LOG_PAGES = 2 * CHECKPOINT_PAGES;
    /// Size the log is cut back to once folded in. [Limit: >= 0] [Units: bytes]
    static constexpr int64_t LOG_KEEP_BYTES = int64_t{64} * 1024;

    StoreFile();
    ~StoreFile();
    StoreFile(const StoreFile&) = delete;
    StoreFile& operator=(const StoreFile&) = delete;

    /// Bounds the write-ahead log of db, the store at path, as the constants say; false when
    /// SQLite refused. Call stopLog() before closing db.
    bool boundLog(sqlite3* db, const std::filesystem::path& path);
    /// Ends the folding thread and its connection; the store's own close then folds the rest.
    void stopLog();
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
    struct Folding;
    std::unique_ptr<Folding> m_folding;
};

} // namespace ghost
