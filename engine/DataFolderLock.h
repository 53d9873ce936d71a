#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace ghost {

/// Holds a persistent data folder for one run: an flock(2) on "ghost.lock" in the folder (a
/// record lock on it where the file system refuses flock), so two runs never play on the same
/// progress. The kernel drops the lock when the process ends in any way, so a killed run never
/// leaves the folder taken. Read-only commands do not take it. Owned by the program's main;
/// the lock lasts as long as the object.
class DataFolderLock {
public:
    static constexpr const char* FILE_NAME = "ghost.lock";

    enum class Result { Taken, Busy, Failed, ReadOnly };

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    /// Takes the folder (which must exist) without waiting. Busy: another run holds it;
    /// Failed: the lock file cannot be made or locked, with the reason in error (a run must
    /// then not play, as a second one could share the progress); ReadOnly: the folder cannot
    /// be written by this run and holds no lock file, so nothing this run does reaches it.
    Result take(const std::filesystem::path& dataDir, std::string& error);
    bool held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace ghost
