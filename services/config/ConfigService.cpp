#include "services/config/ConfigService.h"

#include <httplib.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "engine/Application.h"
#include "engine/Log.h"
#include "sdk/ConfigCheck.h"

namespace ghost::services {

namespace {

constexpr const char* GLOBAL_PATH = "/appserver/index.php/GetGBConfig";
constexpr const char* ADVERTISING_PATH = "/appserver/index.php/GetADConfig";
constexpr const char* FALLBACK_CHANNEL = "default";
constexpr size_t MAX_IDENTIFIER = 128;
/// A request form is four short fields; anything much larger is not one.
constexpr size_t MAX_BODY_BYTES = size_t{16} * 1024;

/// Letters, digits, '_', '-' and '.', starting with a letter or digit, never "..": a name
/// that can only ever be one folder below the root.
bool isPlainIdentifier(std::string_view text) {
    if (text.empty() || text.size() > MAX_IDENTIFIER) return false;
    if (std::isalnum(static_cast<unsigned char>(text.front())) == 0) return false;
    if (text.find("..") != std::string_view::npos) return false;
    for (char c : text)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_' && c != '-' && c != '.')
            return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string formDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

/// The fields of a URL-encoded form; the first of a repeated name counts.
std::map<std::string, std::string> parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        const size_t eq = pair.find('=');
        fields.emplace(formDecode(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : formDecode(pair.substr(eq + 1)));
    }
    return fields;
}

/// The configuration folder, read on demand. A file is read and checked again whenever its
/// time or size changes, so copies of the service share nothing but the folder.
class ConfigFolder {
public:
    explicit ConfigFolder(std::filesystem::path root) : m_root(std::move(root)) {}

    struct Answer {
        int status = 404;
        std::string body;
        std::string note; ///< for the log: the file served, or why nothing was
    };

    Answer find(const std::string& package, const std::string& channel, const char* fileName) {
        for (const std::string& folder : {channel, std::string(FALLBACK_CHANNEL)}) {
            const std::filesystem::path relative = std::filesystem::path(package) / folder / fileName;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(m_root / relative, ec)) continue;
            return serve(relative);
        }
        return {404, "", "no " + std::string(fileName) + " for " + package + "/" + channel};
    }

private:
    struct Entry {
        std::filesystem::file_time_type time;
        uintmax_t size = 0;
        std::optional<std::string> text;
        std::vector<Tarn::ConfigProblem> problems;
    };

    Answer serve(const std::filesystem::path& relative) {
        const std::filesystem::path file = m_root / relative;
        std::error_code ec;
        const auto time = std::filesystem::last_write_time(file, ec);
        const auto size = std::filesystem::file_size(file, ec);
        std::lock_guard lock(m_mutex);
        auto it = m_cache.find(relative.string());
        if (it == m_cache.end() || it->second.time != time || it->second.size != size) {
            Entry entry{time, size, readTextFile(file), {}};
            if (entry.text)
                entry.problems =
                    Tarn::ConfigCheck::check(Tarn::ConfigCheck::kindOf(file, *entry.text), *entry.text);
            it = m_cache.insert_or_assign(relative.string(), std::move(entry)).first;
        }
        const Entry& entry = it->second;
        if (!entry.text) return {500, "", relative.string() + " cannot be read"};
        if (!entry.problems.empty()) {
            const auto& first = entry.problems.front();
            Log::error("config-service: refused " + relative.string() + ": " +
                       std::to_string(entry.problems.size()) + " problem(s), first at " + first.place + ": " +
                       first.message);
            return {500, "", "refused " + relative.string() + " (see ghost config check)"};
        }
        return {200, *entry.text, relative.string()};
    }

    std::filesystem::path m_root;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_cache;
};

void logRequest(const httplib::Request& req, int status, const std::string& package,
                const std::string& channel, const std::string& note) {
    // The device id stays out of the log: it identifies a player, and routing never needs it.
    const std::string line = "config-service: " + req.remote_addr + " " + req.method + " " + req.path +
                             " package_name=" + package + " channel=" + channel + " -> " +
                             std::to_string(status) + " " + note;
    Log::message(line);
    std::cout << line << std::endl;
}

/// A value fit for a log line: plain identifiers as they are, anything else only by its length.
std::string loggable(const std::string& value) {
    return isPlainIdentifier(value) ? value : "(refused, " + std::to_string(value.size()) + " bytes)";
}

void answer(ConfigFolder& folder, const char* fileName, const httplib::Request& req, httplib::Response& res) {
    const auto form = parseForm(req.body);
    const auto field = [&form](const char* name) {
        const auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string package = field("package_name");
    const std::string channel = field("channel");
    if (!isPlainIdentifier(package) || !isPlainIdentifier(channel)) {
        res.status = 400;
        res.set_content("package_name and channel must be plain identifiers\n", "text/plain");
        logRequest(req, res.status, loggable(package), loggable(channel), "not plain identifiers");
        return;
    }
    const auto found = folder.find(package, channel, fileName);
    res.status = found.status;
    if (found.status == 200)
        res.set_content(found.body, "application/json; charset=utf-8");
    else
        res.set_content(found.status == 404 ? "no such configuration\n" : "configuration refused\n",
                        "text/plain");
    logRequest(req, res.status, package, channel, found.note);
}

} // namespace

struct ConfigService::Impl {
    explicit Impl(ConfigServiceOptions o) : options(std::move(o)), folder(options.root) {}

    ConfigServiceOptions options;
    ConfigFolder folder;
    httplib::Server server;
    int port = 0;
};

ConfigService::ConfigService(ConfigServiceOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {
    Impl& impl = *m_impl;
    impl.server.set_payload_max_length(MAX_BODY_BYTES);
    impl.server.Post(GLOBAL_PATH, [&impl](const httplib::Request& req, httplib::Response& res) {
        answer(impl.folder, "gbcfg.json", req, res);
    });
    impl.server.Post(ADVERTISING_PATH, [&impl](const httplib::Request& req, httplib::Response& res) {
        answer(impl.folder, "adcfg.json", req, res);
    });
    impl.server.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok\n", "text/plain");
    });
}

ConfigService::~ConfigService() = default;

bool ConfigService::listen(std::string& error) {
    const ConfigServiceOptions& options = m_impl->options;
    std::error_code ec;
    if (!std::filesystem::is_directory(options.root, ec)) {
        error = "no folder " + options.root.string();
        return false;
    }
    int port = options.port;
    if (port == 0)
        port = m_impl->server.bind_to_any_port(options.bind);
    else if (!m_impl->server.bind_to_port(options.bind, port))
        port = -1;
    if (port < 0) {
        error = "cannot listen on " + options.bind + ":" + std::to_string(options.port);
        return false;
    }
    m_impl->port = port;
    const std::string listening = "config-service: listening on http://" + options.bind + ":" +
                                  std::to_string(port) + ", configurations from " + options.root.string();
    Log::message(listening);
    std::cout << listening << std::endl;
    return true;
}

int ConfigService::port() const {
    return m_impl->port;
}

void ConfigService::serve() {
    m_impl->server.listen_after_bind();
}

void ConfigService::stop() {
    m_impl->server.stop();
}

} // namespace ghost::services
