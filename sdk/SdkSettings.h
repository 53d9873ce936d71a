#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Tarn {

/// The SDK's settings: the configuration service's base address, the feedback e-mail
/// address, and the analytics collector's address and write key. Sources in rising priority: built-in
/// defaults, "settings.json" in the persistent data folder, the environment, then command-line overrides.
/// Loaded on first read from the current engine's data folder and kept for the run. Main thread only.
class SdkSettings {
public:
    static constexpr const char* TAG = "SdkSettings";
    static constexpr const char* DEFAULT_CONFIG_SERVICE = "https://config.ghost.invalid";
    static constexpr const char* DEFAULT_FEEDBACK_EMAIL = "feedback@ghost-game.example";
    static constexpr const char* FILE_NAME = "settings.json";
    static constexpr const char* KEY_CONFIG_SERVICE = "config_service";
    static constexpr const char* KEY_FEEDBACK_EMAIL = "feedback_email";
    static constexpr const char* ENV_CONFIG_SERVICE = "GHOST_CONFIG_SERVICE";
    static constexpr const char* ENV_FEEDBACK_EMAIL = "GHOST_FEEDBACK_EMAIL";
    static constexpr const char* KEY_ANALYTICS_SERVICE = "analytics_service";
    static constexpr const char* KEY_ANALYTICS_KEY = "analytics_key";
    static constexpr const char* ENV_ANALYTICS_SERVICE = "GHOST_ANALYTICS_SERVICE";
    static constexpr const char* ENV_ANALYTICS_KEY = "GHOST_ANALYTICS_KEY";
    /// The global configuration's key through which a publisher names its collector.
    static constexpr const char* GBCFG_ANALYTICS_SERVICE = "analytics_service";

    /// Base address of the configuration service, without a trailing "/". Empty when the
    /// source that set it last gave an address that was refused: then nothing is sent.
    static const std::string& configService();
    static const std::string& feedbackEmail();

    /// The analytics collector's base address. A local source (settings.json, the environment,
    /// the flag) that names one wins; with none, publisherValue (the global configuration's
    /// "analytics_service") is checked by the same rules. Empty: nothing is uploaded, either
    /// because no source names a collector or because the deciding one was refused.
    static std::string analyticsService(const std::optional<std::string>& publisherValue = std::nullopt);
    /// The game's write key that signs every batch; empty when no source gives one. A secret:
    /// a log line shows it only through maskSecret.
    static const std::string& analyticsKey();

    /// Values from the command line; they win over every other source. An address that does
    /// not pass `serviceAddressFault` is refused later, at load, with one error line.
    static void setOverrides(std::optional<std::string> configService,
                             std::optional<std::string> feedbackEmail);

    static void setAnalyticsOverrides(std::optional<std::string> service, std::optional<std::string> key);

    /// Reads every source again, with "settings.json" from the folder dataDir (no file is read
    /// when it is empty). Unloaded, the current engine's settings file is read on first use.
    static void load(const std::filesystem::path& dataDir);

    /// The base address in its stored form (trailing "/" dropped), or no value when
    /// `serviceAddressFault` finds a fault.
    static std::optional<std::string> normalizeServiceAddress(std::string_view text);

    /// Why text is no service address, or empty when it is one: scheme http or https, a host
    /// (a name, an IPv4 address or a bracketed IPv6 one), an optional port 1-65535, an optional
    /// path, and no user name, password, query, fragment, blank or control character. The
    /// reason never repeats the text, which may hold a password.
    static std::string serviceAddressFault(std::string_view text);

private:
    static void ensureLoaded();
};

} // namespace Tarn
