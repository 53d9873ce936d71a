/*
 * Runs SQL against a ClickHouse server over its HTTP interface with libcurl and returns the answer
 * as rows of text cells. open() takes the database name from the address, checks it and sends a
 * test query, so a source it returns has answered once. events() builds a subquery for a time
 * window, to be placed in a larger statement that goes through query(). Every query uses its own
 * curl handle, and errors come back as text in the caller's string.
 */
#include "services/report/ClickHouseSource.h"

#include <curl/curl.h>

namespace ghost::report {

namespace {

constexpr long CONNECT_SECONDS = 5;
constexpr long QUERY_SECONDS = 600;

// libcurl treats any return other than the number of bytes offered as a write error and aborts the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Accepts 1 to 64 ASCII letters, digits or underscores, whatever the locale.
bool isName(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

/// One line of TabSeparated output into its cells, with the format's escapes undone.
std::vector<std::string> splitRow(const std::string& line) {
    // Starts with one cell, so an empty line gives one empty cell and n tabs give n + 1 cells.
    std::vector<std::string> cells(1);
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            cells.emplace_back();
        } else if (c == '\\' && i + 1 < line.size()) {
            const char e = line[++i];
            cells.back() += e == 't'   ? '\t'
                            : e == 'n' ? '\n'
                            : e == 'r' ? '\r'
                            : e == '0' ? '\0'
                            : e == 'b' ? '\b'
                            : e == 'f' ? '\f'
                                       : e;
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

} // namespace

std::string ClickHouseSource::withoutCredentials(const std::string& url) {
    std::string shown = url;
    const size_t scheme = shown.find("://");
    if (scheme != std::string::npos) {
        const size_t hostStart = scheme + 3;
        const size_t hostEnd = shown.find_first_of("/?#", hostStart);
        // Searches backwards from the end of the host part, so a password that itself contains '@'
        // is removed whole, and an '@' in the path or query is left alone.
        const size_t at = shown.rfind('@', hostEnd == std::string::npos ? shown.size() : hostEnd);
        if (at != std::string::npos && at >= hostStart) shown.erase(hostStart, at + 1 - hostStart);
    }
    // The server also takes a password as a query parameter.
    const size_t query = shown.find('?');
    if (query == std::string::npos) return shown;
    for (size_t start = query + 1; start < shown.size();) {
        const size_t end = std::min(shown.find('&', start), shown.size());
        if (shown.compare(start, 9, "password=") == 0) {
            shown.replace(start + 9, end - start - 9, "...");
            // Skips the 9 characters of "password=", the 3 dots and the '&' that follows. After
            // the last parameter this lands past the end and stops the loop.
            start += 13;
        } else {
            start = end + 1;
        }
    }
    return shown;
}

std::unique_ptr<ClickHouseSource> ClickHouseSource::open(const std::string& url, std::string& error) {
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        error = "the ClickHouse address must start with http:// or https://";
        return nullptr;
    }
    std::unique_ptr<ClickHouseSource> source(new ClickHouseSource());
    source->m_url = url;
    source->m_database = "ghost";
    const size_t query = url.find('?');
    if (query != std::string::npos) {
        std::string rest = url.substr(query + 1);
        rest = rest.substr(0, rest.find('#'));
        size_t start = 0;
        // If the parameter occurs more than once, the last one counts. The fragment was cut off
        // above so that it cannot end up in the name.
        while (start <= rest.size()) {
            const size_t end = std::min(rest.find('&', start), rest.size());
            const std::string pair = rest.substr(start, end - start);
            if (pair.rfind("database=", 0) == 0) source->m_database = pair.substr(9);
            start = end + 1;
        }
    }
    // The name becomes part of every query, so only a plain one is taken.
    if (!isName(source->m_database)) {
        error = "the ClickHouse database name must be letters, digits and '_'";
        return nullptr;
    }
    source->m_description = "ClickHouse database " + source->m_database + " at " + withoutCredentials(url);
    Rows rows;
    // Shows that the server answers, takes the login and has the events table before the source is
    // handed out.
    if (!source->query("SELECT count() FROM " + source->m_database + ".events", rows, error)) {
        error = "ClickHouse at " + withoutCredentials(url) + ": " + error;
        return nullptr;
    }
    return source;
}

// For a window from 90000000 ms, the conditions are day >= toDate(90000) and utc_ms >= 90000000,
// and such an event has d = 1, its day number since 1970.
std::string ClickHouseSource::events(const TimeWindow& window) const {
    std::string filter;
    const auto add = [&filter](const std::string& condition) {
        filter += filter.empty() ? " WHERE " : " AND ";
        filter += condition;
    };
    // The day column is the table's partition key: with it, a window reads only its months.
    if (window.fromMs) {
        add("day >= toDate(" + std::to_string(*window.fromMs / 1000) + ")");
        add("utc_ms >= " + std::to_string(*window.fromMs));
    }
    if (window.untilMs) {
        // The day bound is inclusive because the window may end partway through that day; the
        // exclusive utc_ms bound makes the exact cut.
        add("day <= toDate(" + std::to_string(*window.untilMs / 1000) + ")");
        add("utc_ms < " + std::to_string(*window.untilMs));
    }
    return "(SELECT install_id, run, utc_ms, intDiv(utc_ms, 86400000) AS d, name, params FROM " + m_database +
           ".events FINAL" + filter + ")";
}

bool ClickHouseSource::query(const std::string& sql, Rows& rows, std::string& error) {
    rows.clear();
    CURL* curl = curl_easy_init();
    if (!curl) {
        error = "cannot start an HTTP request";
        return false;
    }
    const std::string body = sql + " FORMAT TabSeparated";
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str());
    // libcurl keeps only the pointer, so body has to live until the transfer is done. Setting it
    // also makes the request a POST.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_SECONDS);
    // Covers the whole transfer, connecting included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, QUERY_SECONDS);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK) {
        error = curl_easy_strerror(rc);
        return false;
    }
    // The server explains a failure in the body; its first line, cut to 300 characters, goes into
    // the error.
    if (status != 200) {
        error = "HTTP " + std::to_string(status) + ": " + answer.substr(0, answer.find('\n')).substr(0, 300);
        return false;
    }
    size_t start = 0;
    while (start < answer.size()) {
        // A last line without a newline still becomes a row, and an empty answer gives no rows and
        // counts as success.
        const size_t end = std::min(answer.find('\n', start), answer.size());
        rows.push_back(splitRow(answer.substr(start, end - start)));
        start = end + 1;
    }
    return true;
}

} // namespace ghost::report
