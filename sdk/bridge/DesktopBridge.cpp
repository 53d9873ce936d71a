/*
 * Carries out bridge calls by method name, with events as the main path: reportEvent logs the
 * event, appends it to the store and wakes the uploader. The uploader is first set up after the
 * first stored event, and a later setGBConfig can replace it when the service address changes. The
 * store is created on demand and must outlive the uploader, whose thread reads it. The free
 * functions at the end register this bridge in whichever engine is current.
 */
#include "sdk/bridge/DesktopBridge.h"

#include <string>
#include <variant>

#include "engine/Engine.h"
#include "engine/Http.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "sdk/ConfigLogText.h"
#include "sdk/Consent.h"
#include "sdk/SdkSettings.h"
#include "sdk/TARNManager.h"
#include "sdk/TARNUtil.h"
#include "sdk/bridge/InstallId.h"

namespace Tarn::bridge {

namespace {

// An integer becomes decimal text, so 7 gives "7". An index past the end or any other type gives
// none, which lets callers read optional arguments without checking the count.
OptString textArg(const ghost::BridgeArgs& args, size_t index) {
    if (index >= args.size()) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&args[index])) return *s;
    if (const auto* i = std::get_if<int32_t>(&args[index])) return std::to_string(*i);
    return std::nullopt;
}

std::string orEmpty(const OptString& s) {
    return s.value_or(std::string());
}

void logLine(ghost::Severity severity, const std::string& message) {
    ghost::Log::write(severity, DesktopBridge::TAG + " " + message);
}

} // namespace

// The player's analytics answer decides until a caller sets its own rule.
DesktopBridge::DesktopBridge() : m_uploadsAllowed(&Consent::uploadsAllowed) {}
DesktopBridge::~DesktopBridge() {
    // The thread reads the store this object owns, so it ends first.
    m_uploader.reset();
}

// A store that failed to open is kept as well and not tried again, so callers must check isOpen()
// before relying on it.
EventStore& DesktopBridge::eventStore() {
    if (!m_store) {
        auto& app = ghost::Engine::current().app();
        m_store = std::make_unique<EventStore>(app.persistentDataPath() / EventStore::FILE_NAME,
                                               app.storageLimits().eventsKeep);
    }
    return *m_store;
}

void DesktopBridge::callStatic(std::string_view method, const ghost::BridgeArgs& args) {
    if (method == "reportEvent") {
        reportEvent(args);
    } else if (method == "shareString") {
        openMail(std::nullopt, textArg(args, 1), textArg(args, 2));
    } else if (method == "mailString") {
        const OptString address = textArg(args, 1);
        if (!address || !isPlainAddress(*address)) {
            logLine(ghost::Severity::Error, "mailString refused a recipient that is not a plain address");
            return;
        }
        openMail(address, textArg(args, 2), textArg(args, 3));
    } else if (method == "setGBConfig") {
        m_gbConfig = textArg(args, 1);
        // Before the first check the text is only kept; startUploads reads it when the first event
        // is stored.
        if (m_uploadsChecked) startUploads();
    } else if (method == "Quit") {
        ghost::Engine::current().quit();
    } else if (method == "setAppRunCount") {
        // Anything but an int32_t in first place leaves the previous count unchanged.
        if (!args.empty())
            if (const auto* n = std::get_if<int32_t>(&args[0])) m_appRunCount = *n;
    } else {
        logLine(ghost::Severity::Error, "unknown method " + std::string(method));
    }
}

void DesktopBridge::reportEvent(const ghost::BridgeArgs& args) {
    const OptString vendor = textArg(args, 1);
    const OptString name = textArg(args, 2);
    const OptString params = textArg(args, 3);
    // Logged before the store is touched, so the event still shows in the log when it cannot be
    // stored.
    logLine(ghost::Severity::Message,
            "reportEvent " + orEmpty(vendor) + " " + orEmpty(name) + " " + orEmpty(params));
    EventStore& store = eventStore();
    if (!store.isOpen()) return;
    auto& engine = ghost::Engine::current();
    const ghost::DateTime now = engine.now();
    const EventStore::Stamp stamp{now.toUnixMillis(), TARNUtil::AppRunCount(), engine.app().version()};
    if (!store.append(now.toString(), vendor, name, params, stamp)) return;
    // The flag is set even when no uploader results, so a setup without a service is not examined
    // again on every event.
    if (!m_uploadsChecked) startUploads();
    if (m_uploader) m_uploader->wake();
}

void DesktopBridge::startUploads() {
    m_uploadsChecked = true;
    // The uploader's thread reads the answer as it stood on this thread last.
    Consent::refresh();
    // The newest global configuration the bridge was handed, else the one the SDK applied.
    std::optional<std::string> publisher;
    // A configuration handed to the bridge wins even when it is malformed or lacks the service
    // entry: publisher then stays empty and TARNManager is not asked.
    if (m_gbConfig) {
        const Json json = ghost::parseJsonChecked(*m_gbConfig).value;
        const auto it = json.is_object() ? json.find(SdkSettings::GBCFG_ANALYTICS_SERVICE) : json.end();
        if (it != json.end() && it->is_string()) publisher = it->get<std::string>();
    } else {
        publisher = TARNManager::getGBConfigString(SdkSettings::GBCFG_ANALYTICS_SERVICE);
    }
    const std::string service = SdkSettings::analyticsService(publisher);
    // Both conditions matter: a running uploader with the same address is left alone, but without
    // one the setup is tried again even for an unchanged address.
    if (m_uploader && service == m_uploadService) return;
    m_uploader.reset();
    m_uploadService = service;
    if (service.empty()) return;
    const std::string& key = SdkSettings::analyticsKey();
    if (key.empty()) {
        logLine(ghost::Severity::Error,
                "analytics service set but no write key (analytics_key); events stay local");
        return;
    }
    EventStore& store = eventStore();
    // The uploader is given only the file path, so it is not started unless this side has opened
    // that store and brought it to the current layout.
    if (!store.isOpen()) return;
    auto& app = ghost::Engine::current().app();
    EventUploader::Options options;
    options.storeFile = store.file();
    options.service = service;
    options.key = key;
    options.sender = {InstallId::load(app.persistentDataPath()), app.identifier(), app.version()};
    options.uploadsAllowed = m_uploadsAllowed;
    logLine(ghost::Severity::Message,
            "analytics uploads to " + service + " with write key " + maskSecret(key));
    m_uploader = std::make_unique<EventUploader>(std::move(options), std::make_unique<HttpUploadTransport>());
    m_uploader->start();
}

// With no uploader running the rule is only kept, and the next startUploads passes it on.
void DesktopBridge::setUploadsAllowed(std::function<bool()> allowed) {
    m_uploadsAllowed = std::move(allowed);
    // The running uploader keeps the callable it was given, so it starts again with this one.
    if (m_uploader) {
        m_uploader.reset();
        m_uploadService.clear();
        startUploads();
    }
}

// m_uploadsChecked stays true, so later events are stored without starting a new uploader; a new
// global configuration or a direct startUploads call does start one.
bool DesktopBridge::finishUploads(double drainSeconds) {
    if (!m_uploader) return true;
    const bool drained = m_uploader->stop(drainSeconds);
    m_uploader.reset();
    m_uploadService.clear();
    if (!drained)
        logLine(ghost::Severity::Warning, "some events are still waiting to be uploaded; they go next run");
    return drained;
}

void DesktopBridge::openMail(const OptString& address, const OptString& subject, const OptString& body) {
    const std::string url = buildMailto(address, subject, body);
    if (!ghost::Engine::current().app().openURL(url))
        logLine(ghost::Severity::Error, "could not open the mail handler");
}

// "a@b" passes: the "@" is at 1 and 1 + 1 is less than the size 3. "a@" fails because 1 + 1 equals
// its size 2, and "a@b@c" fails on the second "@".
bool DesktopBridge::isPlainAddress(std::string_view address) {
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    for (const char ch : address) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and c <= '
        // ' would refuse non-ASCII letters.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '?' || c == '&' || c == '#' || c == '/' || c == ':' || c <= ' ' || c == 0x7F) return false;
    }
    return true;
}

std::string DesktopBridge::buildMailto(const OptString& address, const OptString& subject,
                                       const OptString& body) {
    const auto percentEncode = [](std::string_view text) { return ghost::HttpClient::percentEncode(text); };
    std::string url = "mailto:";
    if (address) {
        // The "@" stays literal so every handler reads one recipient; both sides are encoded.
        const size_t at = address->find('@');
        url += percentEncode(std::string_view(*address).substr(0, at));
        if (at != std::string::npos) {
            url += '@';
            url += percentEncode(std::string_view(*address).substr(at + 1));
        }
    }
    // The first field present takes "?" and the next "&": subject "Hi" with body "x" gives
    // "mailto:?subject=Hi&body=x", and a body alone gives "mailto:?body=x".
    char separator = '?';
    if (subject) {
        // The std::string around the literal is needed, since a char plus a bare literal would be
        // pointer arithmetic.
        url += separator + std::string("subject=") + percentEncode(*subject);
        separator = '&';
    }
    if (body) url += separator + std::string("body=") + percentEncode(*body);
    return url;
}

// Without a current engine the handle is still returned, just with nothing registered. An entry
// already under the name is left in place.
ghost::BridgeHandle openHandle(const std::string& className) {
    ghost::BridgeHandle handle(className);
    if (auto* engine = ghost::Engine::currentOrNull()) {
        auto& registry = engine->bridge();
        if (className == DesktopBridge::CLASS_NAME && registry.find(className) == nullptr)
            registry.registerClass(className, std::make_shared<DesktopBridge>());
    }
    return handle;
}

void callHandle(const ghost::BridgeHandle& handle, std::string_view method, const ghost::BridgeArgs& args) {
    // Called only for its registration; the returned handle is dropped and the caller's own is
    // used.
    openHandle(handle.className());
    handle.callStatic(method, args);
}

} // namespace Tarn::bridge
