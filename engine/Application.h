#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ghost {

enum class Platform { Desktop, Android };

/// The languages the engine can report; the SDK tells Chinese from the rest.
enum class SystemLanguage { Unknown, English, Chinese, ChineseSimplified, ChineseTraditional };

/// Reads a locale name such as "zh_CN.UTF-8", "zh_TW", "en_US" or a short flag value
/// ("en", "zh", "zh-Hans", "zh-Hant"); Unknown for anything else.
SystemLanguage parseLanguage(std::string_view text);
/// From LC_ALL, LC_MESSAGES, LANG in that order (the first one set and not empty).
SystemLanguage languageFromEnvironment();

/// How much the run log and the event store may keep on the disk; read from "settings.json"
/// in the persistent data folder (docs/settings.md).
struct StorageLimits {
    static constexpr const char* FILE_NAME = "settings.json";
    static constexpr const char* KEY_LOG_MAX_BYTES = "log_max_bytes";
    static constexpr const char* KEY_LOG_FILES = "log_files";
    static constexpr const char* KEY_EVENTS_KEEP = "events_keep";

    /// Bytes of one run log file before it is rotated. [Limit: >= 4096] [Units: bytes]
    uint64_t logMaxBytes = uint64_t{4} * uint64_t{1024} * uint64_t{1024};
    /// Rotated log files kept beside the current one ("ghost.log.1" newest). [Limit: 1 to 20]
    int logFiles = 3;
    /// Newest analytics events the event store keeps; older ones are pruned. [Limit: >= 1]
    uint64_t eventsKeep = 100'000;

    /// The limits in dataDir's "settings.json"; a missing file or key keeps the default, a
    /// value that is not a number in its range keeps it too, with one error line.
    static StorageLimits fromSettings(const std::filesystem::path& dataDir);
    /// The same from a settings file named whole (ApplicationConfig::settingsFile).
    static StorageLimits fromFile(const std::filesystem::path& settingsFile);
};

/// Who the running program is, as it names itself: its name (the folder of its installed
/// assets and of its data: share/NAME/assets, $XDG_DATA_HOME/NAME), its application
/// identifier (reverse domain, "com.example.game") and its version. Two programs with
/// different names never share a data folder.
struct ProductIdentity {
    std::string name;
    std::string identifier;
    std::string version = "0.0.0";

    /// Empty when an engine may run under this identity; else one line saying what is wrong.
    std::string problem() const;
};

/// The folders ApplicationConfig::forProduct looks in for NAME's assets, in its order:
/// share/NAME/assets beside the program's folder, then NAME/assets under each absolute folder
/// of $XDG_DATA_DIRS (default /usr/local/share:/usr/share). The first that exists is taken.
std::vector<std::filesystem::path> assetsFolderCandidates(const std::string& name);

/// Facts about the running application and the paths it uses.
struct ApplicationConfig {
    std::filesystem::path assetsDir;    ///< raw asset folder (gbcfg.json, adcfg.json)
    std::filesystem::path resourcesDir; ///< root of text resources (localizations/...)
    std::filesystem::path dataDir;      ///< persistent data folder
    std::string identifier;             ///< application identifier, the program's own
    std::string version;                ///< application version, the program's own
    /// Where the settings are looked for first ($XDG_CONFIG_HOME/NAME); empty: the data folder.
    std::filesystem::path configDir;
    /// Where a new install keeps its run log ($XDG_STATE_HOME/NAME); empty: the data folder.
    std::filesystem::path stateDir;
    Platform platform = Platform::Desktop;
    SystemLanguage language = SystemLanguage::English;
    StorageLimits storage;

    /// The product's identifier and version; assets and resources from share/NAME/assets
    /// beside the program's folder, else from NAME/assets in $XDG_DATA_DIRS, else "assets";
    /// data under $XDG_DATA_HOME/NAME (or ~/.local/share/NAME); the language from the locale
    /// environment; settings under $XDG_CONFIG_HOME/NAME (~/.config/NAME) and the run log
    /// under $XDG_STATE_HOME/NAME (~/.local/state/NAME).
    static ApplicationConfig forProduct(const ProductIdentity& product);

    /// Puts the data, the settings and the run log in one folder (a --data-dir).
    void useOneFolder(const std::filesystem::path& folder);
    /// The "settings.json" in force: the configuration folder's when it has one, else the data
    /// folder's when it has one (an install from before the configuration folder), else the
    /// configuration folder's, where a new one is written.
    std::filesystem::path settingsFile() const;
    /// The folder of the run log named logName: the data folder when it already holds that log
    /// (an older install keeps its logs together), else the state folder.
    std::filesystem::path runLogFolder(const std::string& logName) const;
};

/// Application services: paths, identity, language, the device identifier, opening an
/// address with the system's handler, and text files. Owned by the Engine.
class Application {
public:
    explicit Application(ApplicationConfig config);
    /// Openers still running are reaped when they end; nobody is told of them.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::filesystem::path& streamingAssetsPath() const { return m_config.assetsDir; }
    const std::filesystem::path& resourcesPath() const { return m_config.resourcesDir; }
    const std::filesystem::path& persistentDataPath() const { return m_config.dataDir; }
    const std::string& identifier() const { return m_config.identifier; }
    const std::string& version() const { return m_config.version; }
    Platform platform() const { return m_config.platform; }
    void setPlatform(Platform platform) { m_config.platform = platform; }
    SystemLanguage systemLanguage() const { return m_config.language; }
    void setSystemLanguage(SystemLanguage language) { m_config.language = language; }
    const StorageLimits& storageLimits() const { return m_config.storage; }
    /// The "settings.json" in force (ApplicationConfig::settingsFile); it may not exist.
    std::filesystem::path settingsFile() const { return m_config.settingsFile(); }

    /// A random identifier made on first use and kept in the data folder ("device_id").
    const std::string& deviceUniqueIdentifier();

    /// Text resource by a path relative to the resources root, without extension
    /// ("localizations/string" finds "localizations/string.txt" or any other extension);
    /// no value when there is none.
    std::optional<std::string> loadTextResource(std::string_view pathWithoutExtension) const;

    /// Opens an address with the system's handler (xdg-open), started without a shell, its
    /// output kept for the log rather than the terminal. Returns false when it could not be
    /// started; how it ended is known later (`pollOpeners`). Tests replace the opener.
    bool openURL(const std::string& url);
    using UrlOpener = bool (*)(const std::string& url, void* context);
    void setUrlOpener(UrlOpener opener, void* context);
    /// Told of every address the system could not open: no opener installed, or an opener
    /// that ended in failure (no handler for the address). The game then offers the address
    /// another way; empty: nobody is told. Main thread.
    using OpenFailedListener = std::function<void(const std::string& url)>;
    void setOpenFailedListener(OpenFailedListener listener) { m_openFailed = std::move(listener); }
    /// For each opener that has ended: its output as info lines, and, when it failed, one
    /// warning line and the listener. The engine calls it at the start of every frame.
    void pollOpeners() { reapOpeners(false); }
    /// Waits until every opener started so far has ended, then reports each as pollOpeners
    /// does; for a caller that must know the outcome before it goes on.
    void waitForOpeners() { reapOpeners(true); }

private:
    struct RunningOpener {
        int pid = -1;
        int output = -1; ///< unnamed file with what the opener printed; -1: none
        std::string url;
    };
    void reapOpeners(bool wait);
    void reportOpener(const RunningOpener& opener, int status);

    ApplicationConfig m_config;
    std::string m_deviceId;
    UrlOpener m_opener = nullptr;
    void* m_openerContext = nullptr;
    OpenFailedListener m_openFailed;
    std::vector<RunningOpener> m_running;
};

/// Largest configuration or data file read [Units: bytes]; the shipped ones are under 2 KB.
inline constexpr std::uintmax_t MAX_TEXT_FILE_BYTES = std::uintmax_t{1024} * 1024;

/// Whole file as text; no value when it cannot be read. A file larger than maxBytes is not
/// read: one error line naming it, and no value.
std::optional<std::string> readTextFile(const std::filesystem::path& file,
                                        std::uintmax_t maxBytes = MAX_TEXT_FILE_BYTES);
/// Writes to a temporary file beside the target, then renames it over the target, so no
/// reader ever sees half a file. False (target untouched) on failure.
bool writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);
/// Renames a store file to file + "." + label + "-" + local time (its journal files follow
/// it), so a fresh store can take its place and the old bytes stay for a person to look at.
/// Returns the new name; empty when it could not be moved (it is removed then).
std::filesystem::path moveAside(const std::filesystem::path& file, const std::string& label);
/// moveAside for a store file that cannot be read: file + ".corrupt-" + local time.
std::filesystem::path moveAsideDamaged(const std::filesystem::path& file);

} // namespace ghost
