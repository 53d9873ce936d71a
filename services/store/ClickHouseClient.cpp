#include "services/store/ClickHouseClient.h"

#include <curl/curl.h>

#include <mutex>

#include "services/store/EventSchema.h"

namespace ghost::services::store {

namespace {

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 15];
        }
    }
    return out;
}

struct UrlParts {
    std::string scheme;
    std::string userInfo;
    std::string hostPort;
    std::string path;
    std::string query;
};

std::optional<UrlParts> splitUrl(std::string_view url) {
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    UrlParts parts;
    parts.scheme = std::string(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    const size_t authorityEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, authorityEnd);
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        parts.userInfo = std::string(authority.substr(0, at));
        authority = authority.substr(at + 1);
    }
    parts.hostPort = std::string(authority);
    const size_t fragment = rest.find('#');
    rest = rest.substr(0, fragment);
    const size_t question = rest.find('?');
    parts.path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) parts.query = std::string(rest.substr(question + 1));
    return parts;
}

} // namespace

std::string ClickHouseClient::mask(std::string_view url) {
    const auto parts = splitUrl(url);
    if (!parts) return "(an address that is not a URL)";
    std::string out = parts->scheme + "://";
    if (!parts->userInfo.empty()) {
        const size_t colon = parts->userInfo.find(':');
        out += parts->userInfo.substr(0, colon);
        if (colon != std::string::npos) out += ":***";
        out += '@';
    }
    out += parts->hostPort + parts->path;
    if (!parts->query.empty()) {
        std::string_view query = parts->query;
        char separator = '?';
        while (!query.empty()) {
            const size_t amp = query.find('&');
            std::string_view pair = query.substr(0, amp);
            query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
            out += separator;
            separator = '&';
            const size_t eq = pair.find('=');
            if (percentDecode(pair.substr(0, eq)) == "password" && eq != std::string_view::npos)
                out += std::string(pair.substr(0, eq)) + "=***";
            else
                out += pair;
        }
    }
    return out;
}

std::unique_ptr<ClickHouseClient> ClickHouseClient::fromUrl(std::string_view url, std::string& error) {
    const auto parts = splitUrl(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->hostPort.empty()) {
        error = "the ClickHouse address must be http://host[:port]/ or https://...";
        return nullptr;
    }
    std::unique_ptr<ClickHouseClient> client(new ClickHouseClient());
    client->m_database = std::string(DEFAULT_CLICKHOUSE_DATABASE);
    std::string_view query = parts->query;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;
        const size_t eq = pair.find('=');
        if (percentDecode(pair.substr(0, eq)) == "database") {
            client->m_database = eq == std::string_view::npos ? "" : percentDecode(pair.substr(eq + 1));
            continue;
        }
        if (!client->m_query.empty()) client->m_query += '&';
        client->m_query += pair;
    }
    if (!isPlainDatabaseName(client->m_database)) {
        error = "the ClickHouse database must be a plain name (letters, digits, _)";
        return nullptr;
    }
    if (!parts->userInfo.empty()) {
        const size_t colon = parts->userInfo.find(':');
        client->m_user = percentDecode(parts->userInfo.substr(0, colon));
        if (colon != std::string::npos) client->m_password = percentDecode(parts->userInfo.substr(colon + 1));
    }
    client->m_base = parts->scheme + "://" + parts->hostPort + (parts->path.empty() ? "/" : parts->path);
    client->m_masked = mask(url);

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    client->m_curl = curl_easy_init();
    if (client->m_curl == nullptr) {
        error = "cannot make an HTTP client";
        return nullptr;
    }
    return client;
}

ClickHouseClient::~ClickHouseClient() {
    if (m_curl != nullptr) curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

ClickHouseClient::Answer ClickHouseClient::execute(std::string_view sql, std::string_view data,
                                                   std::string_view settings, long timeoutMs) {
    std::string url = m_base + "?" + m_query;
    const auto addParameter = [&url](std::string_view parameter) {
        if (parameter.empty()) return;
        if (url.back() != '?') url += '&';
        url += parameter;
    };
    addParameter(settings);
    std::string_view body = sql;
    if (!data.empty()) {
        addParameter("query=" + percentEncode(sql));
        body = data;
    }

    std::lock_guard lock(m_mutex);
    auto* curl = static_cast<CURL*>(m_curl);
    curl_easy_reset(curl);
    Answer answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Without this header libcurl waits for a "100 Continue" before sending a large body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!m_user.empty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
    }
    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    if (code != CURLE_OK) {
        answer.error = curl_easy_strerror(code);
        return answer;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.ok = answer.status == 200;
    return answer;
}

} // namespace ghost::services::store
