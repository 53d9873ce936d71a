/*
 * Finds a product's folders and language in the environment, opens addresses through xdg-open, and
 * reads, writes and sets aside files. ApplicationConfig::forProduct fills the folders that
 * Application later uses for the device identifier and text resources. openURL starts a child
 * process and lists it in m_running. A later reapOpeners call collects it, logs what it printed
 * and tells m_openFailed when it failed, so failures after the start are noticed only if
 * reapOpeners is called. The file helpers report failure by an empty result or false.
 */
#include "engine/Application.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Random.h"

// Handed to posix_spawnp so that the opener gets this process's environment. POSIX leaves this
// declaration to the program.
extern char** environ;

namespace ghost {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// An empty variable counts as unset, so callers go on to their next choice. The pointer belongs to
// the environment and must not be freed.
const char* envValue(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// HOME comes first, then the user's entry in the password database. An empty path means neither
// gave a folder, and callers test for that.
std::filesystem::path homeDir() {
    if (const char* home = envValue("HOME")) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return {};
}

// A product's folder under an XDG base folder: the variable when it holds an absolute path
// (XDG asks that a relative one be ignored), else homeRelative under the home folder; without
// a home, the data folder itself, so that nothing lands in the working folder unasked.
std::filesystem::path xdgFolder(const char* variable, const char* homeRelative, const std::string& name,
                                const std::filesystem::path& dataDir) {
    const char* value = envValue(variable);
    if (value && std::filesystem::path(value).is_absolute()) return std::filesystem::path(value) / name;
    if (auto home = homeDir(); !home.empty()) return home / homeRelative / name;
    return dataDir;
}

// The first candidate that exists wins. Without one the result is relative and so depends on the
// working folder.
std::filesystem::path defaultAssetsDir(const std::string& name) {
    std::error_code ec;
    for (const auto& candidate : assetsFolderCandidates(name))
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    return "assets";
}

// A relative path that stays below its root: no "..", no root name.
bool staysInside(const std::filesystem::path& relative) {
    // The parts are compared as text and nothing is resolved, so "a/../b" is refused although it
    // would end up inside. Symbolic links aren't looked at.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name()) return false;
    for (const auto& part : relative)
        if (part == "..") return false;
    return true;
}

/// The bytes an opener printed would reach the player's terminal; an unnamed file keeps them
/// for the log instead. -1 when no such file can be made.
int openerOutputFile() {
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string name = (folder / "ghost-opener-XXXXXX").string();
    // mkostemp writes the real name over the X's, so it needs a string it may change. O_CLOEXEC
    // keeps this descriptor out of child processes; the opener gets copies of it instead.
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    // Without a name the file lasts only until its last descriptor is closed, so nothing has to be
    // cleaned up later, even after a crash.
    if (fd >= 0) ::unlink(name.c_str());
    return fd;
}

/// Starts xdg-open on url; its process id, or -1 (one error line) when it did not start.
/// output takes the opener's standard output and error; -1 sends them nowhere.
pid_t spawnOpener(const std::string& url, int output) {
    // An address that starts with '-' would be read as an option by the opener.
    if (url.empty() || url.front() == '-') {
        Log::error("platform: refusing to open address \"" + url + "\"");
        return -1;
    }
    std::string program = "xdg-open";
    // The argument list must end with a null pointer. It holds pointers into program and url, so
    // both must stay alive until the spawn returns.
    std::vector<char*> argv{program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener gets an empty input, so it can't read what the player types in the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        // The copies made by dup2 don't carry the close-on-exec flag, so they stay open in the
        // opener while the original closes there.
        if (output >= 0)
            posix_spawn_file_actions_adddup2(&actions, output, fd);
        else
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
    }
    // posix_spawnp searches PATH and returns the error number itself, which is why the message
    // below is made from rc and not from errno.
    int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Log::error("platform: could not start xdg-open: " +
                   std::error_code(rc, std::generic_category()).message());
        return -1;
    }
    return pid;
}

/// What an opener printed, at most MAX_OPENER_OUTPUT bytes of it; the file is closed.
std::string takeOpenerOutput(int fd) {
    constexpr size_t MAX_OPENER_OUTPUT = 4096;
    if (fd < 0) return {};
    std::string text(MAX_OPENER_OUTPUT, '\0');
    ssize_t n = 0;
    do {
        // Reads from offset 0 explicitly. The opener shares this descriptor's file position, which
        // its writing has moved to the end, so a plain read would find nothing.
        n = ::pread(fd, text.data(), text.size(), 0);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    // A failed read gives an empty text, and output past the limit is cut off.
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// Blocks until the process ends, starting again when a signal interrupts the wait. The destructor
// runs it on threads of its own.
void waitForExit(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Local time to the second. Two calls within one second give the same text, which is why moveAside
// adds a number on a clash.
std::string timestamp() {
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

/// The number under key when it is an integer in [low, high]; fallback (one error line)
/// otherwise.
uint64_t limitValue(const nlohmann::ordered_json& settings, const char* key, uint64_t low, uint64_t high,
                    uint64_t fallback) {
    // A missing key is normal and gives the fallback without a message.
    const auto it = settings.find(key);
    if (it == settings.end()) return fallback;
    // The parser stores a whole number without a sign as unsigned, so -5, 4096.0 and "4096" fail
    // here and reach the error line.
    if (it->is_number_unsigned()) {
        const auto v = it->get<uint64_t>();
        if (v >= low && v <= high) return v;
    }
    Log::error(std::string("settings: ") + key + " must be a whole number from " + std::to_string(low) +
               " to " + std::to_string(high) + ", keeping " + std::to_string(fallback));
    return fallback;
}

} // namespace

std::vector<std::filesystem::path> assetsFolderCandidates(const std::string& name) {
    // Beside the program first (an installed tree, or a build tree, which links its
    // share/NAME/assets to the sources), then the desktop's data folders.
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Goes up from the program's folder to its prefix: /opt/game/bin/run leads to
    // /opt/game/share/NAME/assets.
    if (!ec) candidates.push_back(exe.parent_path().parent_path() / "share" / name / "assets");
    const char* dataDirs = envValue("XDG_DATA_DIRS");
    std::string_view dirs = dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // Takes one entry per turn and keeps the order, which matters because defaultAssetsDir uses
    // the first that exists. "/a::/b" gives /a, skips the empty entry and then gives /b.
    while (!dirs.empty()) {
        const size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        // XDG asks that relative entries be ignored.
        if (dir.empty() || dir.front() != '/') continue;
        candidates.push_back(std::filesystem::path(dir) / name / "assets");
    }
    return candidates;
}

StorageLimits StorageLimits::fromSettings(const std::filesystem::path& dataDir) {
    // Without this test an empty folder would yield a bare file name, and a settings file in the
    // working folder would be read.
    if (dataDir.empty()) return {};
    return fromFile(dataDir / FILE_NAME);
}

StorageLimits StorageLimits::fromFile(const std::filesystem::path& file) {
    StorageLimits limits;
    std::error_code ec;
    if (file.empty() || !std::filesystem::exists(file, ec)) return limits;
    // The SDK reports a file that is refused or not an object; the limits keep their defaults.
    const auto settings = parseJsonChecked(readTextFile(file).value_or("")).value;
    if (!settings.is_object()) return limits;
    // Keys are judged one by one: a bad value keeps that key's default while the others still
    // apply. The upper bound of 20 lets the number of log files fit an int.
    limits.logMaxBytes = limitValue(settings, KEY_LOG_MAX_BYTES, 4096, UINT64_MAX / 2, limits.logMaxBytes);
    limits.logFiles = static_cast<int>(limitValue(settings, KEY_LOG_FILES, 1, 20, limits.logFiles));
    limits.eventsKeep = limitValue(settings, KEY_EVENTS_KEEP, 1, INT64_MAX, limits.eventsKeep);
    return limits;
}

// Understands both locale names and language tags. "zh-Hant-HK" becomes "zh_hant_hk", whose rest
// "hant_hk" means traditional, and "C.UTF-8" becomes "c" and means English. A Chinese region not
// listed gives plain Chinese, and another language such as "fr_FR" gives Unknown.
SystemLanguage parseLanguage(std::string_view text) {
    std::string t = lower(text);
    // Drop the encoding and the modifier: "zh_CN.UTF-8@stroke" -> "zh_cn".
    if (auto dot = t.find_first_of(".@"); dot != std::string::npos) t.resize(dot);
    std::replace(t.begin(), t.end(), '-', '_');
    if (t == "c" || t == "posix") return SystemLanguage::English;
    if (t == "en" || t.rfind("en_", 0) == 0) return SystemLanguage::English;
    if (t == "zh") return SystemLanguage::Chinese;
    if (t.rfind("zh_", 0) == 0) {
        std::string rest = t.substr(3);
        if (rest == "hans" || rest.rfind("hans_", 0) == 0 || rest == "cn" || rest == "sg")
            return SystemLanguage::ChineseSimplified;
        if (rest == "hant" || rest.rfind("hant_", 0) == 0 || rest == "tw" || rest == "hk" || rest == "mo")
            return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    return SystemLanguage::Unknown;
}

// The first variable that isn't empty decides alone, in the order POSIX gives them. With
// LC_ALL=fr_FR and LANG=zh_CN the result is Unknown, because LANG is not consulted. With none set
// it is English.
SystemLanguage languageFromEnvironment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = envValue(name)) return parseLanguage(v);
    return SystemLanguage::English;
}

// An empty result means the identity can be used; otherwise the text says what is wrong.
std::string ProductIdentity::problem() const {
    if (identifier.empty()) return "the program has no application identifier";
    // The name becomes a single path component, so separators and a leading dot are refused. The
    // test for an empty name must stay first, since front() on an empty string is undefined.
    const bool folderName = !name.empty() && name != "." && name != ".." &&
                            name.find_first_of("/\\") == std::string::npos && name.front() != '.';
    if (!folderName) return "the program's name \"" + name + "\" cannot name its data folder";
    return {};
}

// Uses the product's name in paths as it stands; problem() isn't called here.
ApplicationConfig ApplicationConfig::forProduct(const ProductIdentity& product) {
    ApplicationConfig c;
    c.assetsDir = defaultAssetsDir(product.name);
    c.resourcesDir = c.assetsDir;
    // XDG asks that a relative XDG_DATA_HOME be ignored.
    const char* xdg = envValue("XDG_DATA_HOME");
    if (xdg && std::filesystem::path(xdg).is_absolute())
        c.dataDir = std::filesystem::path(xdg) / product.name;
    else if (auto home = homeDir(); !home.empty())
        c.dataDir = home / ".local" / "share" / product.name;
    else
        c.dataDir = std::filesystem::current_path() / ("." + product.name + "-data");
    // dataDir must be settled before these two calls, which fall back to it when no home folder is
    // known.
    c.configDir = xdgFolder("XDG_CONFIG_HOME", ".config", product.name, c.dataDir);
    c.stateDir = xdgFolder("XDG_STATE_HOME", ".local/state", product.name, c.dataDir);
    c.identifier = product.identifier;
    c.version = product.version;
    c.platform = Platform::Desktop;
    c.language = languageFromEnvironment();
    return c;
}

// Afterwards settingsFile and runLogFolder both lead into this folder too.
void ApplicationConfig::useOneFolder(const std::filesystem::path& folder) {
    dataDir = folder;
    configDir = folder;
    stateDir = folder;
}

std::filesystem::path ApplicationConfig::settingsFile() const {
    // The file in the configuration folder wins. One in the data folder is used only if it exists
    // and the first doesn't. When neither exists the configuration path is returned, as the place
    // for a new file. An empty dataDir is ruled out before older is tried, since older would then
    // be relative.
    std::filesystem::path fresh = (configDir.empty() ? dataDir : configDir) / StorageLimits::FILE_NAME;
    std::filesystem::path older = dataDir / StorageLimits::FILE_NAME;
    std::error_code ec;
    if (std::filesystem::exists(fresh, ec) || dataDir.empty()) return fresh;
    if (std::filesystem::exists(older, ec)) return older;
    return fresh;
}

std::filesystem::path ApplicationConfig::runLogFolder(const std::string& logName) const {
    std::error_code ec;
    // A log that already exists in the data folder keeps its place, so one log isn't split over
    // two folders.
    if (stateDir.empty() || std::filesystem::exists(dataDir / logName, ec)) return dataDir;
    return stateDir;
}

Application::Application(ApplicationConfig config) : m_config(std::move(config)) {}

Application::~Application() {
    // Closing our descriptor doesn't disturb an opener that is still running, as it has its own
    // copies. The process id is copied into the thread, which therefore doesn't refer to this
    // object after it is gone.
    for (const RunningOpener& opener : m_running) {
        if (opener.output >= 0) ::close(opener.output);
        // An opener may stay until the browser it started is closed; it must not linger as a zombie.
        std::thread(waitForExit, opener.pid).detach();
    }
}

// Looks in memory first, then in the file, and makes a new identifier only when neither has a
// valid one. The reference stays valid as long as this object.
const std::string& Application::deviceUniqueIdentifier() {
    if (!m_deviceId.empty()) return m_deviceId;
    const std::filesystem::path file = m_config.dataDir / "device_id";
    if (auto stored = readTextFile(file)) {
        std::string id = *stored;
        // Removes the newline that was written after the identifier, which would otherwise fail
        // the check below.
        while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
            id.pop_back();
        if (isRandomHexId(id)) {
            m_deviceId = id;
            return m_deviceId;
        }
        Log::warning("platform: the device identifier file is malformed; making a new one");
    }
    // Kept in memory before it is stored, so a failed write still leaves one identifier for the
    // life of this object.
    m_deviceId = makeRandomHexId();
    if (!writeFileAtomically(file, m_deviceId + "\n"))
        Log::warning("platform: could not store the device identifier in " + file.string());
    return m_deviceId;
}

std::optional<std::string> Application::loadTextResource(std::string_view pathWithoutExtension) const {
    const std::filesystem::path relative(pathWithoutExtension);
    if (!staysInside(relative)) return std::nullopt;
    const std::filesystem::path base = m_config.resourcesDir / relative;
    // The ending is appended to the string and not set as an extension, so a dot in the name
    // survives: "1.2" becomes "1.2.txt" and not "1.txt".
    if (auto text = readTextFile(base.string() + ".txt")) return text;

    std::error_code ec;
    const std::filesystem::path dir = base.parent_path();
    if (!std::filesystem::is_directory(dir, ec)) return std::nullopt;
    std::vector<std::filesystem::path> candidates;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().stem() == base.filename() && entry.path().has_extension() &&
            entry.is_regular_file(ec))
            candidates.push_back(entry.path());
    }
    // Several extensions: the first by name, so the choice does not depend on the file system.
    std::sort(candidates.begin(), candidates.end());
    // A candidate that can't be read, or is too large, gives way to the next one.
    for (const auto& candidate : candidates)
        if (auto text = readTextFile(candidate)) return text;
    return std::nullopt;
}

// True means the opener was started, not that the address was shown. A later failure reaches
// m_openFailed through reapOpeners.
bool Application::openURL(const std::string& url) {
    bool opened = false;
    if (m_opener) {
        opened = m_opener(url, m_openerContext);
    } else {
        // On success the m_running entry owns this descriptor, and reapOpeners or the destructor
        // closes it. When the start fails it is closed here.
        const int output = openerOutputFile();
        const pid_t pid = spawnOpener(url, output);
        opened = pid > 0;
        if (opened)
            m_running.push_back({pid, output, url});
        else if (output >= 0)
            ::close(output);
    }
    if (!opened && m_openFailed) m_openFailed(url);
    return opened;
}

// Without wait it only collects openers that have already ended, so it can be called often. With
// wait it blocks until each listed opener is done.
void Application::reapOpeners(bool wait) {
    // The index moves only past openers still running, because erasing brings the next one to the
    // same place. An index and a size read anew each turn also stay valid when a listener adds an
    // opener to the list.
    for (size_t i = 0; i < m_running.size();) {
        int status = 0;
        pid_t done = 0;
        do {
            done = waitpid(m_running[i].pid, &status, wait ? 0 : WNOHANG);
        } while (done < 0 && errno == EINTR);
        if (done == 0) {
            ++i;
            continue;
        }
        // Out of the list before anyone is told, so a listener may open another address.
        const RunningOpener finished = std::move(m_running[i]);
        m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(i));
        // No exit status could be had, so there is nothing to report. The output must still be
        // closed here, which reportOpener would otherwise do.
        if (done < 0) {
            if (finished.output >= 0) ::close(finished.output);
            continue;
        }
        reportOpener(finished, status);
    }
}

void Application::reportOpener(const RunningOpener& opener, int status) {
    // Reading the output also closes its file, so this must happen before the early return for
    // success. What the opener printed is logged either way.
    std::istringstream said(takeOpenerOutput(opener.output));
    for (std::string line; std::getline(said, line);)
        if (!line.empty()) Log::message("platform: xdg-open: " + line);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
    // waitpid is called without asking for stopped processes, so a child that didn't exit was
    // ended by a signal.
    const std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    // Like a missing opener: the player is offered the address another way.
    Log::warning("platform: xdg-open could not open the address (" + how + ")");
    if (m_openFailed) m_openFailed(opener.url);
}

// A null opener brings xdg-open back. The context is only handed on to the opener and isn't owned,
// so it must outlive its use.
void Application::setUrlOpener(UrlOpener opener, void* context) {
    m_opener = opener;
    m_openerContext = context;
}

std::optional<std::string> readTextFile(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    std::error_code ec;
    // Folders, pipes and missing files give no text and no message; only a file that is too large
    // is logged.
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    const auto tooLarge = [&] {
        Log::error("platform: " + file.string() + " is larger than " + std::to_string(maxBytes) +
                   " bytes; not read");
        return std::nullopt;
    };
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    // Refuses a large file before any memory is taken for it. When the size can't be had, the call
    // returns the largest value, and the minimum below falls back to maxBytes.
    if (!ec && size > maxBytes) return tooLarge();
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    // Read one byte past the limit, so a file that grew since its size was taken is refused too.
    std::string text(static_cast<std::size_t>(std::min<std::uintmax_t>(size, maxBytes)) + 1, '\0');
    // Reaching the end before the buffer is full sets the stream's fail state, which is the normal
    // case here. So only bad() counts as an error, and gcount() gives the true length.
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > maxBytes) return tooLarge();
    return text;
}

// Writes a temporary file beside the target and renames it over the target, so a reader sees
// either the old content or the whole new one. Being in the same folder keeps both on one file
// system, which rename needs.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    // The process id separates programs and the atomic counter separates calls and threads, so two
    // writers don't share a temporary file.
    const std::filesystem::path tmp =
        file.string() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::string_view rest = bytes;
    // One write may take only part of the bytes, so it goes on with the remainder, and an
    // interrupted call is tried again.
    while (ok && !rest.empty()) {
        ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            ok = false;
        else
            rest.remove_prefix(static_cast<size_t>(n));
    }
    // The bytes must reach the disk before the rename; otherwise a crash could leave the final
    // name on an incomplete file.
    if (ok && ::fsync(fd) != 0) ok = false;
    // Closed after a failure too, to free the descriptor. An error reported only at this point
    // also stops the rename.
    if (::close(fd) != 0) ok = false;
    if (ok && ::rename(tmp.c_str(), file.c_str()) != 0) ok = false;
    if (!ok) std::filesystem::remove(tmp, ec);
    return ok;
}

std::filesystem::path moveAsideDamaged(const std::filesystem::path& file) {
    return moveAside(file, "corrupt");
}

std::filesystem::path moveAside(const std::filesystem::path& file, const std::string& label) {
    std::error_code ec;
    const std::string stem = file.string() + "." + label + "-";
    // With the label "corrupt", events.db becomes events.db.corrupt-TIME, and a second one in the
    // same second gets "-1" at the end.
    std::filesystem::path target = stem + timestamp();
    for (int n = 1; std::filesystem::exists(target, ec); ++n)
        target = stem + timestamp() + "-" + std::to_string(n);
    std::filesystem::rename(file, target, ec);
    // When the file can't be renamed it is deleted, so its place is free either way. The empty
    // path returned then tells the caller that nothing was kept.
    if (ec) {
        std::filesystem::remove_all(file, ec);
        target.clear();
    }
    // The journal files belong to the store moved aside; a fresh store must not replay them.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        // SQLite finds these files by the store's name plus the suffix, so they take the new name
        // with the same suffix and still fit the store set aside. If the store was deleted, they
        // are deleted too.
        const std::filesystem::path side = file.string() + suffix;
        if (!std::filesystem::exists(side, ec)) continue;
        if (target.empty())
            std::filesystem::remove(side, ec);
        else
            std::filesystem::rename(side, target.string() + suffix, ec);
    }
    return target;
}

} // namespace ghost
