/*
 * Reads the head of an HTTP/1.x request from text and finds where such a head ends in a buffer.
 * Parsing goes once through the block, the request line first and then header by header, cutting
 * each line off the front. The first thing it cannot accept ends it with a status and a reason in
 * the result, so a caller has to look at the refusal before using the other fields. Headers it
 * does not know are passed over once their line has the right form.
 */
#include "services/config/HttpRequestHead.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

namespace ghost::services {

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // Taking '\r' off the end as well lets the request line be cut at '\n' and still lose its
    // whole line ending.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

/// Whether a comma-separated header value holds token, in any case.
bool hasToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
        const size_t comma = value.find(',');
        // Whole elements are compared, so "close" is found in "Keep-Alive, Close" but not in
        // "closed".
        if (equalsNoCase(trim(value.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

} // namespace

HttpRequestHead HttpRequestHead::parse(std::string_view block) {
    HttpRequestHead head;
    // Returns a copy of the head as filled so far, so fields read before the problem remain set
    // next to the refusal.
    const auto refuse = [&head](int status, const char* reason) {
        head.refusal = status;
        head.why = reason;
        return head;
    };
    // Empty lines before a request line are allowed and ignored.
    while (!block.empty() && (block.front() == '\r' || block.front() == '\n'))
        block.remove_prefix(1);
    size_t eol = block.find('\n');
    const std::string_view requestLine = trim(block.substr(0, eol));
    block = eol == std::string_view::npos ? std::string_view{} : block.substr(eol + 1);

    const size_t sp1 = requestLine.find(' ');
    // A missing first space is passed on as a missing second one, so a single test covers both.
    // Exactly two spaces are accepted: "GET /a b HTTP/1.1" has three and is refused.
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return refuse(400, "a malformed request line");
    head.method = requestLine.substr(0, sp1);
    const std::string_view target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = requestLine.substr(sp2 + 1);
    std::string_view path = target;
    // The absolute form ("http://host/path") names the same resource as its path.
    for (std::string_view scheme : {"http://", "https://"})
        if (path.size() > scheme.size() && equalsNoCase(path.substr(0, scheme.size()), scheme)) {
            const size_t slash = path.find('/', scheme.size());
            path = slash == std::string_view::npos ? std::string_view("/") : path.substr(slash);
        }
    // Targets that are not paths, such as the "*" of an OPTIONS request, end here too.
    if (head.method.empty() || path.empty() || path.front() != '/')
        return refuse(400, "a malformed request line");
    for (char c : head.method)
        if (c < 'A' || c > 'Z') return refuse(400, "a malformed method");
    // The version is matched exactly, case included. "HTTP/2.0" gets 505 because it is at least
    // HTTP, while "FTP/1.0" gets 400.
    if (version == "HTTP/1.0")
        head.http10 = true;
    else if (version != "HTTP/1.1")
        return refuse(version.rfind("HTTP/", 0) == 0 ? 505 : 400, "an unknown HTTP version");
    // The query is cut off, so routes compare the path alone; without a '?' the whole path is
    // kept.
    head.path = path.substr(0, path.find('?'));
    // HTTP/1.1 connections stay open unless the client says close; HTTP/1.0 ones close unless it
    // says keep-alive. The Connection header below may change this default.
    head.keepAlive = !head.http10;

    bool lengthSeen = false;
    while (!block.empty()) {
        eol = block.find('\n');
        std::string_view line = block.substr(0, eol);
        block = eol == std::string_view::npos ? std::string_view{} : block.substr(eol + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) break;
        // Leading white space would continue the previous header's value, which has already been
        // handled by now, so such a line is refused instead of being joined.
        if (line.front() == ' ' || line.front() == '\t') return refuse(400, "a folded header line");
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return refuse(400, "a malformed header line");
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trim(line.substr(colon + 1));
        if (equalsNoCase(name, "Content-Length")) {
            size_t length = 0;
            // from_chars takes no sign for an unsigned type and stops at the first character that
            // is not a digit. Comparing end with the end of the value therefore refuses "12a", and
            // a number too large for size_t becomes a 413.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (value.empty() || ec != std::errc() || end != value.data() + value.size())
                return ec == std::errc::result_out_of_range ? refuse(413, "a body over the limit")
                                                            : refuse(400, "a malformed Content-Length");
            // Repeats that agree are accepted, such as 5 and 5. With 5 and 6 the end of the body
            // would be ambiguous, and so would the start of the next request on the connection.
            if (lengthSeen && length != head.contentLength) return refuse(400, "two Content-Lengths");
            lengthSeen = true;
            head.contentLength = length;
        } else if (equalsNoCase(name, "Transfer-Encoding")) {
            // Chunked bodies are not decoded, and without a length the end of the body is unknown,
            // so the client is told to send one.
            return refuse(411, "a body without a Content-Length");
        } else if (equalsNoCase(name, "Connection")) {
            if (hasToken(value, "close")) head.keepAlive = false;
            if (hasToken(value, "keep-alive")) head.keepAlive = true;
        } else if (equalsNoCase(name, "If-None-Match")) {
            head.ifNoneMatch = value;
        } else if (equalsNoCase(name, "Expect")) {
            head.expectContinue = equalsNoCase(value, "100-continue");
        }
    }
    return head;
}

size_t HttpRequestHead::end(std::string_view text) {
    // Returns the offset just past the blank line, or npos while the head is still incomplete. In
    // "A\r\n\r\nB" the first '\n' is at 2, followed by '\r' at 3 and '\n' at 4, so the result is
    // 5, where B begins. Bare '\n' line ends are accepted too, as they are in parse().
    for (size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
        if (at + 2 < text.size() && text[at + 1] == '\r' && text[at + 2] == '\n') return at + 3;
    }
    return std::string_view::npos;
}

std::string_view httpReason(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    // A status added elsewhere needs its own case above, or it goes out with this text.
    default:
        return "Unknown";
    }
}

} // namespace ghost::services
