#pragma once

#include <cstddef>
#include <string_view>

namespace ghost::services {

/// What one HTTP/1.x request's header block says, once parsed: the few headers the server
/// acts on, or the status with which it refuses the request. Views into the parsed text.
struct HttpRequestHead {
    std::string_view method;
    std::string_view path; ///< the target without its query; an absolute form's path
    std::string_view ifNoneMatch;
    size_t contentLength = 0;
    bool http10 = false;
    bool keepAlive = true;
    bool expectContinue = false;
    int refusal = 0;      ///< a status the server answers itself, 0 when the request is sound
    const char* why = ""; ///< the refusal's reason, for the log

    /// Parses a block that ends with its empty line (as end() finds it).
    static HttpRequestHead parse(std::string_view block);
    /// The end of the header block in text (just past its empty line), npos while it is
    /// incomplete. Bare LF line ends are taken as well as CRLF.
    static size_t end(std::string_view text);
};

/// The reason phrase of the statuses this server answers.
std::string_view httpReason(int status);

} // namespace ghost::services
