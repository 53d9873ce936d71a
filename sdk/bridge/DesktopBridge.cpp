#include "sdk/bridge/DesktopBridge.h"

#include <string>
#include <variant>

#include "engine/Engine.h"
#include "engine/Http.h"
#include "engine/Log.h"

namespace Tarn::bridge {

namespace {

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

DesktopBridge::DesktopBridge() = default;
DesktopBridge::~DesktopBridge() = default;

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
    } else if (method == "Quit") {
        ghost::Engine::current().quit();
    } else if (method == "setAppRunCount") {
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
    logLine(ghost::Severity::Message,
            "reportEvent " + orEmpty(vendor) + " " + orEmpty(name) + " " + orEmpty(params));
    EventStore& store = eventStore();
    if (store.isOpen()) store.append(ghost::Engine::current().now().toString(), vendor, name, params);
}

void DesktopBridge::openMail(const OptString& address, const OptString& subject, const OptString& body) {
    const std::string url = buildMailto(address, subject, body);
    if (!ghost::Engine::current().app().openURL(url))
        logLine(ghost::Severity::Error, "could not open the mail handler");
}

bool DesktopBridge::isPlainAddress(std::string_view address) {
    const size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 == address.size()) return false;
    if (address.find('@', at + 1) != std::string_view::npos) return false;
    for (const char ch : address) {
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
    char separator = '?';
    if (subject) {
        url += separator + std::string("subject=") + percentEncode(*subject);
        separator = '&';
    }
    if (body) url += separator + std::string("body=") + percentEncode(*body);
    return url;
}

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
    openHandle(handle.className());
    handle.callStatic(method, args);
}

} // namespace Tarn::bridge
