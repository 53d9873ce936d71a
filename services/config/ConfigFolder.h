#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

namespace ghost::services {

/// The configuration folder, read on demand by the configuration service. A file is read and
/// checked again whenever it changes (another file, time or size), so copies of the service
/// share nothing but the folder; unchanged files are answered from memory. Only files whose
/// real path lies inside the root's real path are served. Safe from any thread.
class ConfigFolder {
public:
    explicit ConfigFolder(std::filesystem::path root);

    /// A file ready to serve: its bytes and the validators a cache in front can use.
    struct File {
        std::shared_ptr<const std::string> bytes;
        std::string etag;         ///< quoted, from the content: equal bytes, equal tag
        std::string lastModified; ///< HTTP date of the file's time
    };

    struct Answer {
        int status = 404;
        std::shared_ptr<const File> file; ///< set when status is 200
        std::string note;                 ///< for the log: the file served, or why nothing was
    };

    /// package/channel/fileName, else package/default/fileName. Both names must already be
    /// plain identifiers.
    Answer find(const std::string& package, const std::string& channel, const char* fileName);

    struct TreeCheck {
        size_t checked = 0;               ///< configuration files found
        std::vector<std::string> refused; ///< "package/channel/file" of each one not served
    };
    /// Checks every package/channel/{gbcfg,adcfg}.json now, as a request would (one error line
    /// for each file refused), and keeps the outcome for the requests to come.
    TreeCheck checkTree();

private:
    struct Entry {
        dev_t device = 0;
        ino_t inode = 0;
        timespec time{};
        off_t size = 0;
        std::shared_ptr<const File> file; ///< none when the file has problems
        std::string refusal;              ///< why it is not served, when it has problems
    };

    Answer serve(int fd, const struct stat& info, const std::string& relative, const char* fileName);
    bool insideRoot(const std::string& real);

    std::filesystem::path m_root;
    std::shared_mutex m_mutex;
    std::string m_realRoot; ///< guarded by m_mutex; looked up again when the root is moved
    std::map<std::string, Entry, std::less<>> m_cache;
};

} // namespace ghost::services
