/*
 * Finds the configuration file for a package and channel, confirms where it really lies, checks
 * its content and keeps the result in memory. Requests and the check of the whole tree both open a
 * file and pass the descriptor to the same serving step, so a tree check fills the cache that
 * later requests use. From the open on, the work is done on the descriptor, not on the path. One
 * mutex guards the cache and the resolved root; it is held for lookups and updates, not while
 * files are read or checked.
 */
#include "services/config/ConfigFolder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/ConfigCheck.h"

namespace ghost::services {

namespace {

constexpr const char* FALLBACK_CHANNEL = "default";
constexpr std::array<const char*, 2> FILE_NAMES{"gbcfg.json", "adcfg.json"};

/// The folders directly in folder, by name; none when it cannot be listed.
std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec)) names.push_back(it->path().filename().string());
    // Directory iteration has no set order; sorting keeps the order of checks and error lines the
    // same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives an empty string when the path cannot be resolved, which isBelow() takes as a folder that
// contains nothing.
std::string realPath(const std::filesystem::path& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

/// The path of what fd refers to, so the check holds for the very file that was opened even
/// when a link on the way is swapped meanwhile.
std::string openedPath(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // counts as a failure. The empty string it then gives is never inside the root.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer);
    return n > 0 && static_cast<size_t>(n) < sizeof buffer ? std::string(buffer, static_cast<size_t>(n))
                                                           : std::string();
}

bool isBelow(const std::string& path, const std::string& folder) {
    // A common prefix is not enough: "/srv/cfg-old/a" starts with "/srv/cfg", but its character at
    // index 8 is '-' and not '/', so it is not below. The folder itself is not below either, and a
    // folder ending in '/', such as the file system's root, needs no further separator.
    if (folder.empty() || path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0)
        return false;
    return folder.back() == '/' || path[folder.size()] == '/';
}

std::string etagOf(const std::string& bytes) {
    // FNV-1a over the content: copies of the service on other hosts, whose files have other
    // times, give a cache the same tag for the same bytes.
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char text[40];
    // The content's length in hex follows the hash: a file of 26 bytes gets a tag ending in -1a
    // before the closing quote. The longest possible tag is 35 characters, which fits the buffer.
    std::snprintf(text, sizeof text, "\"%016llx-%zx\"", static_cast<unsigned long long>(hash), bytes.size());
    return text;
}

std::string httpDate(std::time_t time) {
    std::tm tm{};
    gmtime_r(&time, &tm);
    char buffer[64];
    return {buffer, std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm)};
}

std::optional<std::string> readAll(int fd, off_t size) {
    // The size is tested before the allocation, so an oversized file costs no memory.
    if (size < 0 || static_cast<std::uintmax_t>(size) > MAX_TEXT_FILE_BYTES) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        // Zero bytes before the expected size means the file shrank after fstat. That is a
        // failure, since the rest of the string would still be zero bytes.
        if (n <= 0) return std::nullopt;
        done += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace

ConfigFolder::ConfigFolder(std::filesystem::path root)
    : m_root(std::move(root)), m_realRoot(realPath(m_root)) {}

ConfigFolder::Answer ConfigFolder::find(const std::string& package, const std::string& channel,
                                        const char* fileName) {
    // Only a missing file, or something that is not a regular file, leads on to the default
    // folder. A channel's own file that is unreadable or has problems ends the search with its
    // error, so the fallback does not hide it.
    for (const std::string& folder : {channel, std::string(FALLBACK_CHANNEL)}) {
        std::string relative = package;
        relative += '/';
        relative += folder;
        relative += '/';
        relative += fileName;
        // Without O_NONBLOCK, opening a named pipe would wait for a writer and hold up the thread;
        // with it the open returns and the file type test below passes the pipe by.
        const int fd = open((m_root / relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR) continue;
            Log::error("config-service: cannot open " + relative + ": " + std::strerror(errno));
            return {500, nullptr, relative + " cannot be read"};
        }
        struct stat info {};
        if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            close(fd);
            continue;
        }
        Answer answer = serve(fd, info, relative, fileName);
        close(fd);
        return answer;
    }
    return {404, nullptr, "no " + std::string(fileName) + " for " + package + "/" + channel};
}

ConfigFolder::TreeCheck ConfigFolder::checkTree() {
    TreeCheck result;
    for (const std::string& package : folderNames(m_root))
        for (const std::string& channel : folderNames(m_root / package))
            for (const char* fileName : FILE_NAMES) {
                std::string relative = package;
                relative += '/';
                relative += channel;
                relative += '/';
                relative += fileName;
                const int fd = open((m_root / relative).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
                if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) continue;
                if (fd < 0) {
                    // A file that exists but cannot be opened counts as checked and refused, as a
                    // request for it would get a 500.
                    ++result.checked;
                    Log::error("config-service: cannot open " + relative + ": " + std::strerror(errno));
                    result.refused.push_back(relative);
                    continue;
                }
                struct stat info {};
                // A request passes by what is not a regular file, as if it were missing.
                if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
                    ++result.checked;
                    // There is no fallback here: each file is judged on its own, and the answer's
                    // body is dropped while the cache keeps the result.
                    if (serve(fd, info, relative, fileName).status != 200) result.refused.push_back(relative);
                }
                close(fd);
            }
    return result;
}

// The usual case needs only a shared lock. The new lookup of the root runs with no lock held, so a
// slow file system does not stop other requests. If the root link moves from releases/1 to
// releases/2, the first file opened under releases/2 fails the quick test, updates the stored root
// and then passes.
bool ConfigFolder::insideRoot(const std::string& real) {
    {
        std::shared_lock lock(m_mutex);
        if (isBelow(real, m_realRoot)) return true;
    }
    // The root may be a link that was pointed elsewhere (a new release): look it up again.
    const std::string now = realPath(m_root);
    std::unique_lock lock(m_mutex);
    m_realRoot = now;
    return isBelow(real, m_realRoot);
}

ConfigFolder::Answer ConfigFolder::serve(int fd, const struct stat& info, const std::string& relative,
                                         const char* fileName) {
    const std::string real = openedPath(fd);
    if (!insideRoot(real)) {
        Log::error("config-service: refused " + relative + ": it resolves outside the root");
        return {403, nullptr, "refused " + relative + " (outside the root)"};
    }
    // The file name is part of the key because it helps to decide the kind of check: one real file
    // reached under both names gets two entries. Channels that link to the same file share one.
    const std::string key = std::string(fileName) + '\n' + real;
    // Device and inode catch a file put in place by a rename, even when its size and time equal
    // the old one's.
    const auto unchanged = [&info](const Entry& e) {
        return e.device == info.st_dev && e.inode == info.st_ino && e.size == info.st_size &&
               e.time.tv_sec == info.st_mtim.tv_sec && e.time.tv_nsec == info.st_mtim.tv_nsec;
    };
    Entry entry;
    bool cached = false;
    {
        std::shared_lock lock(m_mutex);
        const auto it = m_cache.find(key);
        if (it != m_cache.end() && unchanged(it->second)) {
            // The entry is copied out under the lock, and its shared pointer keeps the file alive
            // even if another thread replaces the cache entry meanwhile.
            entry = it->second;
            cached = true;
        }
    }
    if (!cached) {
        // Several threads may read the same changed file at once; each gets a complete entry and
        // the last one stored stays. A failed read is not stored, so the next request tries again.
        const auto bytes = readAll(fd, info.st_size);
        if (!bytes) {
            Log::error("config-service: cannot read " + relative);
            return {500, nullptr, relative + " cannot be read"};
        }
        // The stamp comes from the fstat made before the read, so a later write that alters the
        // size or time makes the next request read again.
        entry = Entry{info.st_dev, info.st_ino, info.st_mtim, info.st_size, nullptr, {}};
        const auto problems = Tarn::ConfigCheck::check(Tarn::ConfigCheck::kindOf(fileName, *bytes), *bytes);
        if (problems.empty()) {
            auto file = std::make_shared<File>();
            file->bytes = std::make_shared<const std::string>(*bytes);
            file->etag = etagOf(*bytes);
            file->lastModified = httpDate(info.st_mtim.tv_sec);
            entry.file = std::move(file);
        } else {
            const auto& first = problems.front();
            // The refusal is cached as well, so a bad file is not checked again for each request,
            // only once its stamp differs.
            entry.refusal = std::to_string(problems.size()) + " problem(s), first at " + first.place + ": " +
                            first.message;
        }
        std::unique_lock lock(m_mutex);
        m_cache.insert_or_assign(key, entry);
    }
    if (!entry.file) {
        Log::error("config-service: refused " + relative + ": " + entry.refusal);
        return {500, nullptr, "refused " + relative + " (see ghost config check)"};
    }
    return {200, entry.file, relative};
}

} // namespace ghost::services
