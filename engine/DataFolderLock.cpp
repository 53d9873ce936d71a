#include "engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ghost {

DataFolderLock::~DataFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

namespace {

/// A lock on the whole file that the kernel drops with the descriptor, for a file system that
/// refuses flock (some network and fuse mounts); runs there all fall back alike.
int recordLock(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int rc = 0;
    while ((rc = ::fcntl(fd, F_OFD_SETLK, &whole)) != 0 && errno == EINTR) {
    }
    return rc;
}

} // namespace

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& dataDir, std::string& error) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    const bool writable = fd >= 0;
    // A folder this run may only read still has to be kept from a second run that could.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return Result::ReadOnly;
    }
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return Result::Failed;
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0 && errno != EWOULDBLOCK && writable) rc = recordLock(fd);
    if (rc != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK || reason == EAGAIN || reason == EACCES) return Result::Busy;
        error = std::strerror(reason);
        return Result::Failed;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return Result::Taken;
}

} // namespace ghost
