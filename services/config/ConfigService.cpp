/*
 * Answers configuration requests over HTTP from a folder of checked files. The server hands each
 * request to a router, which picks the configuration file by path; the handler parses the form,
 * validates the two names, asks the folder for the file and turns the outcome into a response and
 * a log line. Listening first checks the whole tree, which warms the folder's cache, and then
 * binds; serving comes after that. The handlers run on the server's event loops and share the
 * folder.
 */
#include "services/config/ConfigService.h"
#include "engine/Http.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "engine/Log.h"
#include "services/config/ConfigFolder.h"
#include "services/config/HttpServer.h"

namespace ghost::services {

namespace {

constexpr std::string_view GLOBAL_PATH = "/appserver/index.php/GetGBConfig";
constexpr std::string_view ADVERTISING_PATH = "/appserver/index.php/GetADConfig";
constexpr std::string_view HEALTH_PATH = "/health";
constexpr size_t MAX_IDENTIFIER = 128;
/// A request form is four short fields; anything much larger is not one.
constexpr size_t MAX_BODY_BYTES = size_t{16} * 1024;

/// Letters, digits, '_', '-' and '.', starting with a letter or digit, never "..": a name
/// that can only ever be one folder below the root.
bool isPlainIdentifier(std::string_view text) {
    if (text.empty() || text.size() > MAX_IDENTIFIER) return false;
    // The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
    if (std::isalnum(static_cast<unsigned char>(text.front())) == 0) return false;
    if (text.find("..") != std::string_view::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
    });
}

/// The fields of a URL-encoded form; the first of a repeated name counts.
std::map<std::string, std::string> parseForm(std::string_view body) {
    std::map<std::string, std::string> fields;
    while (!body.empty()) {
        const size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        const size_t eq = pair.find('=');
        // emplace leaves an existing key alone, which is what makes the first value count:
        // "a=1&a=2&b" gives a as "1" and b as an empty string. Splitting comes before decoding, so
        // an encoded '&' or '=' stays part of its value.
        fields.emplace(HttpClient::percentDecode(pair.substr(0, eq), true),
                       eq == std::string_view::npos ? std::string()
                                                    : HttpClient::percentDecode(pair.substr(eq + 1), true));
    }
    return fields;
}

/// Whether an If-None-Match value names etag: "*", or a list of tags, weak ones included.
bool matchesEtag(std::string_view header, std::string_view etag) {
    while (!header.empty()) {
        // Splitting at commas suits the tags made by ConfigFolder, which hold only hex digits and
        // a dash between the quotes.
        const size_t comma = header.find(',');
        std::string_view tag = header.substr(0, comma);
        while (!tag.empty() && (tag.front() == ' ' || tag.front() == '\t'))
            tag.remove_prefix(1);
        while (!tag.empty() && (tag.back() == ' ' || tag.back() == '\t'))
            tag.remove_suffix(1);
        // Dropping the weak mark gives the weak comparison that If-None-Match calls for, so a
        // cache that weakened the tag on the way still gets its 304.
        if (tag.rfind("W/", 0) == 0) tag.remove_prefix(2);
        if (tag == "*" || tag == etag) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

void logLine(const std::string& line) {
    Log::message(line);
    // One write per line, so lines of several loops never interleave.
    std::cout << line + '\n' << std::flush;
}

void logRequest(const HttpRequest& req, int status, const std::string& package, const std::string& channel,
                const std::string& note) {
    // The device id stays out of the log: it identifies a player, and routing never needs it.
    logLine("config-service: " + std::string(req.remoteAddress) + " " + std::string(req.method) + " " +
            std::string(req.path) + " package_name=" + package + " channel=" + channel + " -> " +
            std::to_string(status) + " " + note);
}

/// A value fit for a log line: plain identifiers as they are, anything else only by its length.
std::string loggable(const std::string& value) {
    // Text from a client could hold line breaks or run to the body limit; giving only its length
    // keeps one request on one short line.
    return isPlainIdentifier(value) ? value : "(refused, " + std::to_string(value.size()) + " bytes)";
}

void answerConfiguration(ConfigFolder& folder, const char* fileName, const HttpRequest& req,
                         HttpResponse& res) {
    if (req.method != "POST") {
        res.status = 405;
        // HTTP requires a 405 to name the methods that are allowed.
        res.headers.emplace_back("Allow", "POST");
        res.body = "the configuration endpoints take POST only\n";
        logRequest(req, res.status, "-", "-", "not a POST");
        return;
    }
    const auto form = parseForm(req.body);
    const auto field = [&form](const char* name) {
        const auto it = form.find(name);
        return it == form.end() ? std::string() : it->second;
    };
    // A field that is missing comes back empty, which isPlainIdentifier() refuses, so absent and
    // malformed names both end in the 400 below.
    const std::string package = field("package_name");
    const std::string channel = field("channel");
    if (!isPlainIdentifier(package) || !isPlainIdentifier(channel)) {
        res.status = 400;
        res.body = "package_name and channel must be plain identifiers\n";
        logRequest(req, res.status, loggable(package), loggable(channel), "not plain identifiers");
        return;
    }
    // The folder joins these names into a path without testing them, so the check above has to
    // come first.
    const auto found = folder.find(package, channel, fileName);
    res.status = found.status;
    if (found.status == 200) {
        // Both validators are set before the comparison, so a 304 carries them as well and a cache
        // can refresh what it holds.
        res.headers.emplace_back("ETag", found.file->etag);
        res.headers.emplace_back("Last-Modified", found.file->lastModified);
        if (!req.ifNoneMatch.empty() && matchesEtag(req.ifNoneMatch, found.file->etag)) {
            res.status = 304;
        } else {
            res.contentType = "application/json; charset=utf-8";
            // The response shares the cached string instead of copying it, and the shared pointer
            // keeps the bytes alive if the folder replaces its entry while they are being sent.
            res.sharedBody = found.file->bytes;
        }
    } else {
        // The client gets a general sentence; the file and the reason, held in the note, go only
        // to the log.
        res.body = found.status == 404 ? "no such configuration\n" : "configuration refused\n";
    }
    logRequest(req, res.status, package, channel, found.note);
}

// An explicit 40 becomes 16, and 0 on a machine with 8 processors gives 8. hardware_concurrency
// may return 0 when it cannot tell, which the clamp raises to 1.
int threadCount(int asked) {
    if (asked > 0) return std::min(asked, ConfigServiceOptions::MAX_THREADS);
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, ConfigServiceOptions::MAX_THREADS);
}

} // namespace

// The order of the members matters: folder and server are built from options, and the server is
// destroyed before the folder that its handler uses. The handler captures this, so the object must
// stay at one address, which the owner's unique_ptr provides.
struct ConfigService::Impl {
    explicit Impl(ConfigServiceOptions o)
        : options(std::move(o)), folder(options.root),
          server(
              limits(options), [this](const HttpRequest& req, HttpResponse& res) { route(req, res); },
              [](std::string_view peer, int status, std::string_view why) {
                  logLine("config-service: " + std::string(peer) + " refused -> " + std::to_string(status) +
                          " " + std::string(why));
              }) {}

    // Static because it runs while the object is still being built; it reads only the options
    // passed to it.
    static HttpLimits limits(const ConfigServiceOptions& options) {
        HttpLimits limits;
        limits.maxBodyBytes = MAX_BODY_BYTES;
        limits.requestDeadline = options.requestDeadline;
        limits.threads = threadCount(options.threads);
        return limits;
    }

    // Paths are compared exactly, so a trailing slash or another case gets the 404. Health checks
    // and unknown paths are answered without a log line from here.
    void route(const HttpRequest& req, HttpResponse& res) {
        if (req.path == GLOBAL_PATH) return answerConfiguration(folder, "gbcfg.json", req, res);
        if (req.path == ADVERTISING_PATH) return answerConfiguration(folder, "adcfg.json", req, res);
        if (req.path == HEALTH_PATH) {
            if (req.method == "GET" || req.method == "HEAD") {
                res.body = "ok\n";
            } else {
                res.status = 405;
                res.headers.emplace_back("Allow", "GET, HEAD");
                res.body = "health takes GET or HEAD\n";
            }
            return;
        }
        res.status = 404;
        res.body = "not found\n";
    }

    ConfigServiceOptions options;
    ConfigFolder folder;
    HttpServer server;
};

ConfigService::ConfigService(ConfigServiceOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
ConfigService::~ConfigService() = default;

bool ConfigService::listen(std::string& error) {
    const ConfigServiceOptions& options = m_impl->options;
    std::error_code ec;
    // The error_code form does not throw; a root that is missing, unreadable or not a folder gives
    // the same message.
    if (!std::filesystem::is_directory(options.root, ec)) {
        error = "no folder " + options.root.string();
        return false;
    }
    // Checked before the first player asks, so that a bad file is known at once, not as the
    // 500 every player of its channel gets.
    const ConfigFolder::TreeCheck tree = m_impl->folder.checkTree();
    // Refused files do not keep the service from starting, since the other channels can still be
    // served; the summary only counts them. Failing to bind does end the start.
    if (!m_impl->server.listen(options.bind, options.port, error)) return false;
    // The port is read back from the server, because with a configured port of 0 the system has
    // only now chosen one.
    std::string summary = "config-service: listening on http://" + options.bind + ":" +
                          std::to_string(port()) + ", configurations from " + options.root.string() + " (" +
                          std::to_string(tree.checked) + " files checked";
    if (!tree.refused.empty()) summary += ", " + std::to_string(tree.refused.size()) + " refused";
    logLine(summary + ")");
    return true;
}

int ConfigService::port() const {
    return m_impl->server.port();
}

void ConfigService::serve() {
    m_impl->server.serve();
}

void ConfigService::stop() {
    m_impl->server.stop();
}

} // namespace ghost::services
