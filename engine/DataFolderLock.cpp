#include "engine/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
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

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& dataDir, std::string& error) {
    const std::filesystem::path file = dataDir / FILE_NAME;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder this run may only read still has to be kept from a second run that could.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return Result::Failed;
    }
    int rc = 0;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
        const int reason = errno;
        ::close(fd);
        if (reason == EWOULDBLOCK) return Result::Busy;
        error = std::strerror(reason);
        return Result::Failed;
    }
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
    return Result::Taken;
}

} // namespace ghost
