#include "sdk/TARNUtil.h"

#include <string>

#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/ui/TextLabel.h"
#include "sdk/TARNLocalization.h"

namespace Tarn {

namespace {

ghost::PreferenceStore& prefs() {
    return ghost::Engine::current().preferences();
}

// The engine's HTTP client reads file:// locations; a plain path becomes one, each of its
// segments encoded so that spaces or "#" in a folder name still name the same file.
std::string assetLocation(const std::string& location) {
    if (location.find("://") != std::string::npos) return location;
    std::string url = "file://";
    size_t start = 0;
    while (start <= location.size()) {
        const size_t slash = location.find('/', start);
        const size_t end = slash == std::string::npos ? location.size() : slash;
        url += ghost::HttpClient::percentEncode(std::string_view(location).substr(start, end - start));
        if (slash == std::string::npos) break;
        url += '/';
        start = slash + 1;
    }
    return url;
}

} // namespace

void TARNUtil::TARNLog(int type, const OptString& tag, const OptString& message) {
    std::string line = "TARNMSG ";
    if (tag) line += *tag;
    line += ' ';
    if (message) line += *message;
    switch (type) {
    case LOG_TYPE_ERROR:
        ghost::Log::error(line);
        break;
    case LOG_TYPE_WARNING:
        ghost::Log::warning(line);
        break;
    default:
        ghost::Log::message(line);
        break;
    }
}

bool TARNUtil::isNullorEmptyString(const OptString& s) {
    return !s || s->empty();
}

OptString TARNUtil::getPreferenceString(const std::string& key) {
    return prefs().getString(key);
}

int32_t TARNUtil::getPreferenceInt(const std::string& key) {
    return prefs().getInt(key, -1);
}

void TARNUtil::setPreferenceString(const std::string& key, const OptString& value) {
    prefs().setString(key, value.value_or(std::string()));
}

void TARNUtil::setPreferenceInt(const std::string& key, int32_t value) {
    prefs().setInt(key, value);
}

void TARNUtil::delPreference(const std::string& key) {
    prefs().deleteKey(key);
}

int32_t TARNUtil::AppRunCount() {
    const int32_t count = getPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT);
    return count < 0 ? 0 : count;
}

void TARNUtil::AppRunCount(int32_t value) {
    setPreferenceInt(PREFERENCE_TAG_APPRUNCOUNT, value);
}

std::string TARNUtil::DeviceID() {
    return ghost::Engine::current().app().deviceUniqueIdentifier();
}

OptString TARNUtil::getStringFromStreamingAssets(const std::string& fileName) {
    auto& engine = ghost::Engine::current();
    const std::string location = engine.app().streamingAssetsPath().string() + "/" + fileName;
    if (engine.app().platform() != ghost::Platform::Android) return ghost::readTextFile(location);

    // Packaged assets are not plain files there: fetch and hold the thread until the answer is
    // in. Only start-up does this; the client's total time-out bounds the wait.
    auto& http = engine.http();
    const ghost::HttpRequestPtr request = http.getAsset(assetLocation(location));
    while (!request->isDone())
        http.poll();
    // A failed request's body is an error page at best, never the asset.
    if (request->failed()) return std::nullopt;
    return request->body();
}

OptString TARNUtil::getStringFromAssets(const std::string& resourcePath) {
    OptString text = ghost::Engine::current().app().loadTextResource(resourcePath);
    if (text && !text->empty()) return text;
    TARNLog(LOG_TYPE_ERROR, TAG,
            "Read Local Config file failed, confirm Resources/" + resourcePath + ".* is exist.");
    return std::nullopt;
}

void TARNUtil::setString(const TextBindings* texts) {
    if (!texts) return;
    for (const auto& [label, id] : *texts)
        if (label) label->setText(TARNLocalization::getString(id));
}

} // namespace Tarn
