#include "sdk/SdkSettings.h"

#include <cctype>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/ProcessState.h"
#include "sdk/TARNUtil.h"

namespace Tarn {

namespace {

struct SettingsState {
    bool loaded = false;
    std::string configService = SdkSettings::DEFAULT_CONFIG_SERVICE;
    std::string feedbackEmail = SdkSettings::DEFAULT_FEEDBACK_EMAIL;
    std::optional<std::string> overrideConfigService;
    std::optional<std::string> overrideFeedbackEmail;
};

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

/// One source's value for the service address; a refused value keeps the earlier one.
void applyService(SettingsState& s, const std::string& value, const std::string& source) {
    if (auto normal = SdkSettings::normalizeServiceAddress(value)) {
        s.configService = *normal;
        return;
    }
    logError("config service from " + source + " is not an http or https address, keeping " +
             s.configService);
}

void applyFeedback(SettingsState& s, const std::string& value) {
    if (!value.empty()) s.feedbackEmail = value;
}

void readFile(SettingsState& s, const std::filesystem::path& dataDir) {
    const auto file = dataDir / SdkSettings::FILE_NAME;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    const auto text = ghost::readTextFile(file);
    const auto json = nlohmann::ordered_json::parse(text.value_or(""), nullptr, false);
    if (!json.is_object()) {
        logError(std::string(SdkSettings::FILE_NAME) + " is not a JSON object, using the defaults");
        return;
    }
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
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

} // namespace

std::optional<std::string> SdkSettings::normalizeServiceAddress(std::string_view text) {
    size_t schemeLength = 0;
    if (startsWithNoCase(text, "https://"))
        schemeLength = 8;
    else if (startsWithNoCase(text, "http://"))
        schemeLength = 7;
    else
        return std::nullopt;
    // The paths of the two endpoints are appended to this text, so a query, a fragment or a
    // blank would change which resource is asked for.
    for (char c : text)
        if (std::iscntrl(static_cast<unsigned char>(c)) || c == ' ' || c == '?' || c == '#')
            return std::nullopt;
    std::string out(text);
    while (out.size() > schemeLength && out.back() == '/')
        out.pop_back();
    if (out.size() == schemeLength || out[schemeLength] == '/') return std::nullopt;
    return out;
}

void SdkSettings::setOverrides(std::optional<std::string> configService,
                               std::optional<std::string> feedbackEmail) {
    auto& s = state();
    s.overrideConfigService = std::move(configService);
    s.overrideFeedbackEmail = std::move(feedbackEmail);
    s.loaded = false;
}

void SdkSettings::load(const std::filesystem::path& dataDir) {
    auto& s = state();
    s.configService = DEFAULT_CONFIG_SERVICE;
    s.feedbackEmail = DEFAULT_FEEDBACK_EMAIL;
    if (!dataDir.empty()) readFile(s, dataDir);
    if (auto v = environment(ENV_CONFIG_SERVICE)) applyService(s, *v, ENV_CONFIG_SERVICE);
    if (auto v = environment(ENV_FEEDBACK_EMAIL)) applyFeedback(s, *v);
    if (s.overrideConfigService) applyService(s, *s.overrideConfigService, "--config-service");
    if (s.overrideFeedbackEmail) applyFeedback(s, *s.overrideFeedbackEmail);
    s.loaded = true;
}

void SdkSettings::ensureLoaded() {
    if (state().loaded) return;
    auto* engine = ghost::Engine::currentOrNull();
    load(engine != nullptr ? engine->app().persistentDataPath() : std::filesystem::path{});
}

const std::string& SdkSettings::configService() {
    ensureLoaded();
    return state().configService;
}

const std::string& SdkSettings::feedbackEmail() {
    ensureLoaded();
    return state().feedbackEmail;
}

} // namespace Tarn
