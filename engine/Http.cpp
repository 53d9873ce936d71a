/*
 * Runs HTTP requests side by side on one libcurl multi handle, without threads of its own. A
 * request becomes a Transfer, is launched as an easy handle and moves forward only when poll() is
 * called. There, finished handles go to complete(), which either fills in the caller's HttpRequest
 * or hands a redirect to follow(), which launches the next leg with the same Transfer. Afterwards
 * expire() ends the legs that ran out of time. Failures are reported through the request object,
 * which is marked done in either case.
 */
#include "engine/Http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "engine/Clock.h"
#include "engine/Log.h"

namespace ghost {

namespace {

// libcurl's global set-up must precede its other calls and is process-wide, so several clients
// share one run of it.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one request across its redirect legs. libcurl holds raw pointers into it (body target,
// error buffer, post data), so it must stay at one address and outlive its easy handle; hence no
// copying, and ownership through unique_ptr.
struct Transfer {
    HttpRequestPtr request;
    std::string url; ///< where this leg of the request goes (a redirect changes it)
    std::string body;
    std::optional<std::string> postFields;
    std::vector<std::string> headers; ///< "Name: value" lines sent with the body
    // Owned here and rebuilt from headers on each launch; libcurl does not copy the list, so it
    // may be freed only once the easy handle is gone.
    curl_slist* headerList = nullptr;
    bool allowFiles = false;
    long redirects = 0;
    size_t maxBody = 0;
    long timeoutMs = 0;      ///< the total time-out of this leg; 0: none
    double startSeconds = 0; ///< the clock's time when this leg started
    bool overflow = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() { curl_slist_free_all(headerList); }
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Checked before appending, so the body never grows past maxBody; a body of exactly maxBody
    // bytes still passes.
    if (t->body.size() + n > t->maxBody) {
        t->overflow = true;
        return 0; // makes libcurl end the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
};

/// Scheme, host and port (the scheme's default when none is given); no value when text is
/// not an absolute URL.
std::optional<Origin> originOf(const std::string& text) {
    CURLU* url = curl_url();
    if (!url) return std::nullopt;
    std::optional<Origin> origin;
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        // Filling in the default port makes an https address without a port equal to the same one
        // with port 443.
        if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
            origin = Origin{scheme, host, port};
        // Host names compare without case; libcurl leaves them as written.
        if (origin)
            std::transform(origin->host.begin(), origin->host.end(), origin->host.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // These strings belong to libcurl's allocator and were copied into origin above. The ones
        // not reached are still null, which curl_free accepts.
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(url);
    return origin;
}

// Other 3xx codes, such as 304, are not followed and end as ordinary answers.
bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

struct HttpClient::Impl {
    HttpSettings settings;
    const Clock* clock = nullptr;
    CURLM* multi = nullptr;
    // Each running leg by its easy handle; an entry leaves the map when its leg completes, expires
    // or is cancelled.
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;

    static void fail(HttpRequest& r, std::string error) {
        r.m_done = true;
        r.m_failed = true;
        r.m_error = std::move(error);
    }

    // The returned request may already be done and failed, when launch could not start it. A null
    // form makes a GET; an empty one still makes a POST.
    HttpRequestPtr start(const std::string& url, const std::string* form, bool allowFiles,
                         std::vector<std::string> headers = {}) {
        auto request = std::make_shared<HttpRequest>();
        request->m_url = url;
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        transfer->url = url;
        transfer->allowFiles = allowFiles;
        if (form) transfer->postFields = *form;
        transfer->headers = std::move(headers);
        launch(std::move(transfer));
        return request;
    }

    /// Adds one leg of a request to the multi handle; a failure completes the request.
    void launch(std::unique_ptr<Transfer> transfer) {
        CURL* easy = curl_easy_init();
        if (!easy || !multi) {
            if (easy) curl_easy_cleanup(easy);
            fail(*transfer->request, "could not create a request");
            return;
        }
        // Taken anew for each leg, so changed settings apply from the next launch or redirect on,
        // not to legs already running.
        transfer->maxBody = settings.maxBodyBytes;
        transfer->body.clear();
        transfer->overflow = false;
        // complete() takes a non-empty buffer as the error text, so nothing may remain from an
        // earlier leg.
        transfer->errorBuffer[0] = '\0';
        curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                         transfer->allowFiles ? "http,https,file" : "http,https");
        // Redirects are followed here, in complete(), where their target can be checked first.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
        // With a clock the total time-out is checked in expire(), on that clock's time.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, clock ? 0L : settings.totalTimeoutMs);
        // Zero tells expire() to leave this leg alone, because libcurl then keeps the time itself.
        transfer->timeoutMs = clock ? settings.totalTimeoutMs : 0L;
        // The time-out starts again with each leg: a request with two redirects may take up to
        // three times totalTimeoutMs.
        transfer->startSeconds = clock ? clock->monotonicSeconds() : 0.0;
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Keeps libcurl from using signals for time-outs, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Refuses a response whose announced length is too large before its body arrives; onBody
        // catches those that announce none.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBodyBytes));
        if (transfer->postFields) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying, so postFields must not change while the
            // leg runs. The explicit size lets a body contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postFields->c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->postFields->size()));
        }
        // On a redirect the old list is still here; its easy handle was cleaned up in complete(),
        // so it can go.
        curl_slist_free_all(transfer->headerList);
        transfer->headerList = nullptr;
        for (const auto& header : transfer->headers)
            transfer->headerList = curl_slist_append(transfer->headerList, header.c_str());
        // libcurl would otherwise wait for a "100 Continue" before sending a larger body.
        if (transfer->postFields) transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            fail(*transfer->request, "could not start the request");
            return;
        }
        // Moves only the pointer; the Transfer keeps the address that libcurl was given.
        transfers.emplace(easy, std::move(transfer));
    }

    // Takes the transfer out of the map and reads all it needs from the handle before destroying
    // it. After that the request either goes on as a new leg or is finished.
    void complete(CURL* easy, CURLcode result) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        Transfer& t = *transfer;
        HttpRequest& r = *t.request;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* location = nullptr;
        if (result == CURLE_OK && isRedirectStatus(status))
            curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
        // The address belongs to the easy handle, so it is copied before the clean-up below.
        const std::string next = location ? location : "";
        // The handle must leave the multi handle before it is cleaned up.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        transfers.erase(it);

        // A redirect status without a target falls through and ends as a normal answer: a 302 with
        // no location counts as success.
        if (!next.empty()) {
            follow(std::move(transfer), status, next);
            return;
        }
        r.m_status = status;
        r.m_body = std::move(t.body);
        r.m_done = true;
        // Tested first, because libcurl reports an overflow from onBody only as a general write
        // error. The partial body is dropped.
        if (t.overflow || result == CURLE_FILESIZE_EXCEEDED) {
            r.m_failed = true;
            r.m_error = "response body exceeds " + std::to_string(t.maxBody) + " bytes";
            r.m_body.clear();
        } else if (result != CURLE_OK) {
            r.m_failed = true;
            r.m_error =
                t.errorBuffer[0] ? std::string(t.errorBuffer) : std::string(curl_easy_strerror(result));
        } else if (status >= 400) {
            r.m_failed = true;
            r.m_error = "HTTP " + std::to_string(status);
        }
    }

    /// Fails every leg whose total time-out has passed on the clock, as libcurl would have.
    void expire() {
        if (!clock) return;
        const double now = clock->monotonicSeconds();
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& t = *it->second;
            // Rounded to whole milliseconds: with a time-out of 5000, 4999.4 ms goes on and 4999.6
            // ms fails.
            const long elapsedMs = std::lround((now - t.startSeconds) * 1000.0);
            if (t.timeoutMs <= 0 || elapsedMs < t.timeoutMs) {
                ++it;
                continue;
            }
            fail(*t.request, "Operation timed out after " + std::to_string(elapsedMs) +
                                 " milliseconds with " + std::to_string(t.body.size()) + " bytes received");
            curl_multi_remove_handle(multi, it->first);
            curl_easy_cleanup(it->first);
            // Erasing frees the Transfer, so this follows the handle's clean-up; the returned
            // iterator continues the loop.
            it = transfers.erase(it);
        }
    }

    // Checks the limit and the target before touching the transfer. A refused redirect fails the
    // request but leaves the redirect's status in it.
    void follow(std::unique_ptr<Transfer> transfer, long status, const std::string& next) {
        HttpRequest& r = *transfer->request;
        r.m_status = status;
        // Compared before counting up, so exactly MAX_REDIRECTS redirects are followed and the
        // next one fails.
        if (transfer->redirects >= MAX_REDIRECTS) {
            fail(r, "more than " + std::to_string(MAX_REDIRECTS) + " redirects");
            return;
        }
        if (const std::string refusal = redirectRefusal(transfer->url, next); !refusal.empty()) {
            fail(r, refusal);
            return;
        }
        ++transfer->redirects;
        transfer->url = next;
        // As browsers do: 307 and 308 repeat the request with its form, the others fetch the
        // new location.
        if (status != 307 && status != 308) {
            transfer->postFields.reset();
            // The headers described the body that was just dropped, so they go with it.
            transfer->headers.clear();
        }
        // Even a request from getAsset may not be sent on to a local file.
        transfer->allowFiles = false;
        launch(std::move(transfer));
    }
};

HttpClient::HttpClient(HttpSettings settings, const Clock* clock) : m_impl(std::make_unique<Impl>()) {
    globalInit();
    m_impl->settings = settings;
    m_impl->clock = clock;
    m_impl->multi = curl_multi_init();
    // The object stays usable: launch() sees the null handle and fails each request.
    if (!m_impl->multi) Log::error("http: the client could not start; every request will fail");
}

// Callers may still hold their requests, so each is marked done and failed; otherwise they would
// wait forever. Easy handles go first, then the transfers they point into, and the multi handle
// last.
HttpClient::~HttpClient() {
    for (auto& [easy, transfer] : m_impl->transfers) {
        HttpRequest& r = *transfer->request;
        r.m_done = true;
        r.m_failed = true;
        r.m_error = "request cancelled";
        curl_multi_remove_handle(m_impl->multi, easy);
        curl_easy_cleanup(easy);
    }
    m_impl->transfers.clear();
    if (m_impl->multi) curl_multi_cleanup(m_impl->multi);
}

HttpRequestPtr HttpClient::get(const std::string& url) {
    return m_impl->start(url, nullptr, false);
}

// The only entry point that also accepts file URLs.
HttpRequestPtr HttpClient::getAsset(const std::string& url) {
    return m_impl->start(url, nullptr, true);
}

HttpRequestPtr HttpClient::postForm(const std::string& url, const FormFields& fields) {
    const std::string form = encodeForm(fields);
    return m_impl->start(url, &form, false);
}

HttpRequestPtr HttpClient::post(const std::string& url, const std::string& body,
                                std::vector<std::string> headers) {
    return m_impl->start(url, &body, false, std::move(headers));
}

// Sleeps until a transfer has activity or maxMs has passed, but completes nothing; poll() must
// follow. With no transfers it returns at once, where libcurl would sleep the full time.
void HttpClient::wait(int maxMs) {
    if (!m_impl->multi || m_impl->transfers.empty() || maxMs <= 0) return;
    curl_multi_poll(m_impl->multi, nullptr, 0, maxMs, nullptr);
}

void HttpClient::poll() {
    if (!m_impl->multi || m_impl->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(m_impl->multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_impl->multi, &queued)) {
        // Handle and result are passed by value, since the message is no longer valid once
        // complete() removes the handle. A redirect may add a new handle during this loop.
        if (msg->msg == CURLMSG_DONE) m_impl->complete(msg->easy_handle, msg->data.result);
    }
    // Comes last, so a leg that finished in this call is completed rather than timed out.
    m_impl->expire();
}

size_t HttpClient::inFlight() const {
    return m_impl->transfers.size();
}

void HttpClient::setSettings(HttpSettings settings) {
    m_impl->settings = settings;
}

const HttpSettings& HttpClient::settings() const {
    return m_impl->settings;
}

// Joins fields as name=value with '&' between them. Encoding both parts keeps separators inside
// values apart: "a b" with "1&2" gives a%20b=1%262.
std::string HttpClient::encodeForm(const FormFields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += percentEncode(name);
        out += '=';
        out += percentEncode(value);
    }
    return out;
}

// Returns the reason for a refusal, or an empty text when the redirect may be followed. Only the
// same origin passes, or a step from http to https on the same host, where the port may change
// too, as from 80 to 443.
std::string HttpClient::redirectRefusal(const std::string& from, const std::string& to) {
    const auto a = originOf(from);
    const auto b = originOf(to);
    if (!a || !b) return "redirect to " + to + " refused: not an address";
    if (a->scheme == "https" && b->scheme != "https") return "redirect to " + to + " refused: it drops TLS";
    const bool sameOrigin = a->scheme == b->scheme && a->host == b->host && a->port == b->port;
    const bool upgrade = a->scheme == "http" && b->scheme == "https" && a->host == b->host;
    if (!sameOrigin && !upgrade) return "redirect to " + to + " refused: it leaves " + from + "'s origin";
    return {};
}

std::string HttpClient::percentEncode(std::string_view text, std::string_view alsoKeep) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so bytes above 0x7F give valid indexes into HEX. Each byte is encoded by itself: a
    // UTF-8 "é" becomes %C3%A9. A '%' is encoded too unless alsoKeep holds it, so text encoded
    // twice changes: %20 becomes %2520.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' ||
            alsoKeep.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

} // namespace ghost
