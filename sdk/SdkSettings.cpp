/*
 * Resolves the service addresses, the feedback address and the analytics key from several layers:
 * built-in defaults, the settings file, environment variables, then overrides, with later layers
 * winning. The getters load on first use, and new overrides just clear the loaded flag so that the
 * next getter resolves everything again. Addresses pass one shared check before they are stored,
 * and a refused one blocks sending instead of falling back to an earlier layer. All of it lives in
 * one process-wide state that a reset hook restores to the defaults.
 */
#include "sdk/SdkSettings.h"

#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "engine/ProcessState.h"
#include "sdk/TARNUtil.h"

namespace Tarn {

namespace {

// Holds the resolved values next to the overrides they are partly built from. load rebuilds the
// resolved ones each time, while the overrides stay until they are set again or the process state
// is reset.
struct SettingsState {
    bool loaded = false;
    std::string configService = SdkSettings::DEFAULT_CONFIG_SERVICE;
    std::string feedbackEmail = SdkSettings::DEFAULT_FEEDBACK_EMAIL;
    std::optional<std::string> overrideConfigService;
    std::optional<std::string> overrideFeedbackEmail;
    /// Set once a local source named a collector: its address, or empty when refused.
    std::optional<std::string> analyticsService;
    std::string analyticsKey;
    std::optional<std::string> overrideAnalyticsService;
    std::optional<std::string> overrideAnalyticsKey;
};

// The initialiser of the second static registers the reset hook exactly once. The hook assigns to
// s in place, so references handed out by the getters stay valid, though their content changes.
SettingsState& state() {
    static SettingsState s;
    static const bool hooked = [] {
        ghost::ProcessState::addResetHook("Tarn.settings", [] { s = SettingsState{}; });
        return true;
    }();
    (void)hooked;
    return s;
}

void logError(const std::string& message) {
    TARNUtil::TARNLog(TARNUtil::LOG_TYPE_ERROR, SdkSettings::TAG, message);
}

/// One source's value for the service address. A refused value leaves no address, so no
/// request goes to a service the player did not choose; a later source may still set one.
void applyService(SettingsState& s, const std::string& value, const std::string& source) {
    const std::string fault = SdkSettings::serviceAddressFault(value);
    if (fault.empty()) {
        // Dereferencing is fine here because normalizeServiceAddress returns nothing only when the
        // same check finds a fault.
        s.configService = *SdkSettings::normalizeServiceAddress(value);
        return;
    }
    s.configService.clear();
    logError("config service from " + source + " refused: " + fault + "; nothing will be sent");
}

void applyAnalyticsService(SettingsState& s, const std::string& value, const std::string& source) {
    const std::string fault = SdkSettings::serviceAddressFault(value);
    if (fault.empty()) {
        s.analyticsService = *SdkSettings::normalizeServiceAddress(value);
        return;
    }
    // An empty string is not the same as no value: it records that a local source spoke and was
    // refused, which keeps analyticsService() from turning to the publisher's address.
    s.analyticsService = std::string();
    logError("analytics service from " + source + " refused: " + fault + "; no event will be uploaded");
}

void applyAnalyticsKey(SettingsState& s, const std::string& value) {
    // An empty value leaves the key of an earlier layer in place, unlike an empty service address,
    // which is refused and clears the address.
    if (!value.empty()) s.analyticsKey = value;
}

void applyFeedback(SettingsState& s, const std::string& value) {
    if (!value.empty()) s.feedbackEmail = value;
}

void readFile(SettingsState& s, const std::filesystem::path& dataDir) {
    const auto file = dataDir / SdkSettings::FILE_NAME;
    std::error_code ec;
    // The error_code overload reports trouble without throwing. A missing file is normal and
    // leaves the defaults without a log line.
    if (!std::filesystem::exists(file, ec)) return;
    // An unreadable file is parsed as an empty text, which is no JSON, so it ends at the next test
    // with the defaults kept.
    const auto text = ghost::readTextFile(file);
    const auto parsed = ghost::parseJson(text.value_or(""), SdkSettings::FILE_NAME);
    if (!parsed) return;
    const auto& json = *parsed;
    if (!json.is_object()) {
        logError(std::string(SdkSettings::FILE_NAME) + " is not a JSON object, using the defaults");
        return;
    }
    // An absent key is passed over silently and one of another type with a log line, so a wrong
    // entry does not cost the others. An empty string counts as a value and reaches the apply
    // function.
    auto readString = [&](const char* key) -> std::optional<std::string> {
        auto it = json.find(key);
        if (it == json.end()) return std::nullopt;
        if (!it->is_string()) {
            logError(std::string(SdkSettings::FILE_NAME) + " key " + key + " is not a string, ignored");
            return std::nullopt;
        }
        return it->get<std::string>();
    };
    if (auto v = readString(SdkSettings::KEY_CONFIG_SERVICE)) applyService(s, *v, SdkSettings::FILE_NAME);
    if (auto v = readString(SdkSettings::KEY_FEEDBACK_EMAIL)) applyFeedback(s, *v);
    if (auto v = readString(SdkSettings::KEY_ANALYTICS_SERVICE))
        applyAnalyticsService(s, *v, SdkSettings::FILE_NAME);
    if (auto v = readString(SdkSettings::KEY_ANALYTICS_KEY)) applyAnalyticsKey(s, *v);
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset. Passed on, it would be refused as an
    // address and wipe out the one from the file.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Only text is folded, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

size_t schemeLength(std::string_view text) {
    if (startsWithNoCase(text, "https://")) return 8;
    if (startsWithNoCase(text, "http://")) return 7;
    return 0;
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

/// Fault of "host[:port]" (or "[v6]:port"), or empty.
std::string authorityFault(std::string_view authority) {
    // Tested before the split at the colon, since "user:secret@host" would otherwise be reported
    // as having a bad port.
    if (authority.find('@') != std::string_view::npos)
        return "an address may not carry a user name or password";
    std::string_view host = authority;
    std::string_view port;
    // An IPv6 host contains colons itself, so the brackets mark its end. For "[::1]:8080" close is
    // 4, host is "::1", rest is ":8080" and port is "8080".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return "the IPv6 host has no closing ]";
        host = authority.substr(1, close - 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return "the host is not followed by a port or a path";
        if (!rest.empty()) port = rest.substr(1);
        if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
            return "the IPv6 host is malformed";
        if (!rest.empty() && port.empty()) return "the port is empty";
    } else {
        // The first colon ends the host, so an IPv6 address without brackets does not pass: "::1"
        // leaves an empty host, and "fe80::1" leaves ":1" as the port.
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
            if (port.empty()) return "the port is empty";
        }
        if (host.empty()) return "the address has no host";
        for (char c : host)
            if (!isHostChar(c)) return "the host holds a character that no host name has";
    }
    if (!port.empty()) {
        // At most five digits get through, so stoi below can neither throw nor overflow. "99999"
        // passes this test and fails the range test; "0" fails there as well.
        if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos)
            return "the port is not a number from 1 to 65535";
        const int number = std::stoi(std::string(port));
        if (number < 1 || number > 65535) return "the port is not a number from 1 to 65535";
    }
    return {};
}

} // namespace

std::string SdkSettings::serviceAddressFault(std::string_view text) {
    const size_t scheme = schemeLength(text);
    if (scheme == 0) return "the address is not an http or https address";
    // The paths of the two endpoints are appended to this text, so a query, a fragment or a
    // blank would change which resource is asked for.
    for (char c : text)
        if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ' || c == '?' || c == '#' || c == '\\')
            return "the address holds a blank, a control character, a query or a fragment";
    const std::string_view rest = text.substr(scheme);
    return authorityFault(rest.substr(0, rest.find('/')));
}

std::optional<std::string> SdkSettings::normalizeServiceAddress(std::string_view text) {
    if (!serviceAddressFault(text).empty()) return std::nullopt;
    const size_t scheme = schemeLength(text);
    std::string out(text);
    while (out.size() > scheme && out.back() == '/')
        out.pop_back();
    return out;
}

// Both values are replaced together, so passing no value removes an earlier override. Nothing is
// checked or logged until the next load.
void SdkSettings::setOverrides(std::optional<std::string> configService,
                               std::optional<std::string> feedbackEmail) {
    auto& s = state();
    s.overrideConfigService = std::move(configService);
    s.overrideFeedbackEmail = std::move(feedbackEmail);
    s.loaded = false;
}

// Kept apart from setOverrides, so setting one pair leaves the other as it is; the cleared flag
// makes all values resolve again.
void SdkSettings::setAnalyticsOverrides(std::optional<std::string> service, std::optional<std::string> key) {
    auto& s = state();
    s.overrideAnalyticsService = std::move(service);
    s.overrideAnalyticsKey = std::move(key);
    s.loaded = false;
}

void SdkSettings::load(const std::filesystem::path& dataDir) {
    auto& s = state();
    // Back to the defaults first, so a value since removed from the file or the environment does
    // not outlive a second load.
    s.configService = DEFAULT_CONFIG_SERVICE;
    s.feedbackEmail = DEFAULT_FEEDBACK_EMAIL;
    s.analyticsService.reset();
    s.analyticsKey.clear();
    if (!dataDir.empty()) readFile(s, dataDir);
    // The order of these calls is the precedence. With one address in the file, another in the
    // environment and none in the overrides, the environment's is kept; an override would replace
    // it, even after a refusal.
    if (auto v = environment(ENV_CONFIG_SERVICE)) applyService(s, *v, ENV_CONFIG_SERVICE);
    if (auto v = environment(ENV_FEEDBACK_EMAIL)) applyFeedback(s, *v);
    if (auto v = environment(ENV_ANALYTICS_SERVICE)) applyAnalyticsService(s, *v, ENV_ANALYTICS_SERVICE);
    if (auto v = environment(ENV_ANALYTICS_KEY)) applyAnalyticsKey(s, *v);
    if (s.overrideConfigService) applyService(s, *s.overrideConfigService, "--config-service");
    if (s.overrideFeedbackEmail) applyFeedback(s, *s.overrideFeedbackEmail);
    if (s.overrideAnalyticsService)
        applyAnalyticsService(s, *s.overrideAnalyticsService, "--analytics-service");
    if (s.overrideAnalyticsKey) applyAnalyticsKey(s, *s.overrideAnalyticsKey);
    s.loaded = true;
}

void SdkSettings::ensureLoaded() {
    if (state().loaded) return;
    // Without an engine there is no folder to look in, so the empty path makes load skip the file
    // and use the environment and overrides alone.
    auto* engine = ghost::Engine::currentOrNull();
    // The configuration folder's settings.json, or the data folder's of an older install.
    load(engine != nullptr ? engine->app().settingsFile().parent_path() : std::filesystem::path{});
}

// Empty when the last source that named an address was refused, so callers must test for that
// before sending. The reference shows the live value, which a later load can change.
const std::string& SdkSettings::configService() {
    ensureLoaded();
    return state().configService;
}

std::string SdkSettings::analyticsService(const std::optional<std::string>& publisherValue) {
    ensureLoaded();
    // A local source wins even with an empty, refused value. The publisher's address counts only
    // when no local source named one.
    if (const auto& local = state().analyticsService) return *local;
    if (!publisherValue || publisherValue->empty()) return {};
    const std::string fault = serviceAddressFault(*publisherValue);
    // The publisher's value is checked on each call and not stored, so a faulty one writes its log
    // line every time.
    if (!fault.empty()) {
        logError(std::string("analytics service from the global configuration refused: ") + fault +
                 "; no event will be uploaded");
        return {};
    }
    return *normalizeServiceAddress(*publisherValue);
}

// Empty when no source gave a key, as there is no built-in one.
const std::string& SdkSettings::analyticsKey() {
    ensureLoaded();
    return state().analyticsKey;
}

const std::string& SdkSettings::feedbackEmail() {
    ensureLoaded();
    return state().feedbackEmail;
}

} // namespace Tarn
