#include "engine/Http.h"

#include <curl/curl.h>

#include <map>
#include <mutex>

#include "engine/Log.h"

namespace ghost {

namespace {

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    HttpRequestPtr request;
    std::string body;
    std::string postFields;
    size_t maxBody = 0;
    bool overflow = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
        t->overflow = true;
        return 0; // makes libcurl end the transfer with a write error
    }
    t->body.append(data, n);
    return n;
}

} // namespace

struct HttpClient::Impl {
    HttpSettings settings;
    CURLM* multi = nullptr;
    std::map<CURL*, std::unique_ptr<Transfer>> transfers;

    HttpRequestPtr start(const std::string& url, const std::string* form) {
        auto request = std::make_shared<HttpRequest>();
        request->m_url = url;
        CURL* easy = curl_easy_init();
        if (!easy || !multi) {
            if (easy) curl_easy_cleanup(easy);
            request->m_done = true;
            request->m_failed = true;
            request->m_error = "could not create a request";
            return request;
        }
        auto transfer = std::make_unique<Transfer>();
        transfer->request = request;
        transfer->maxBody = settings.maxBodyBytes;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
        // A redirect must never lead a web request to a local file.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings.connectTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings.totalTimeoutMs);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings.maxBodyBytes));
        if (form) {
            transfer->postFields = *form;
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->postFields.c_str());
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(transfer->postFields.size()));
        }
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            curl_easy_cleanup(easy);
            request->m_done = true;
            request->m_failed = true;
            request->m_error = "could not start the request";
            return request;
        }
        transfers.emplace(easy, std::move(transfer));
        return request;
    }

    void complete(CURL* easy, CURLcode result) {
        auto it = transfers.find(easy);
        if (it == transfers.end()) return;
        Transfer& t = *it->second;
        HttpRequest& r = *t.request;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        r.m_status = status;
        r.m_body = std::move(t.body);
        r.m_done = true;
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
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        transfers.erase(it);
    }
};

HttpClient::HttpClient(HttpSettings settings) : m_impl(std::make_unique<Impl>()) {
    globalInit();
    m_impl->settings = settings;
    m_impl->multi = curl_multi_init();
    if (!m_impl->multi) Log::error("HTTP client could not start; every request will fail");
}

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
    return m_impl->start(url, nullptr);
}

HttpRequestPtr HttpClient::postForm(const std::string& url, const FormFields& fields) {
    const std::string form = encodeForm(fields);
    return m_impl->start(url, &form);
}

void HttpClient::poll() {
    if (!m_impl->multi || m_impl->transfers.empty()) return;
    int running = 0;
    curl_multi_perform(m_impl->multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(m_impl->multi, &queued)) {
        if (msg->msg == CURLMSG_DONE) m_impl->complete(msg->easy_handle, msg->data.result);
    }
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

std::string HttpClient::percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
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
