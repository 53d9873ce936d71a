// Parses arbitrary bytes as a request's header block, as the configuration service does with
// what a client sends: the end is inside the text, and a request taken as sound has a method
// of capitals and a path that starts with '/'.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "services/config/HttpRequestHead.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = ghost::fuzz::textOf(data, size);
    const size_t end = ghost::services::HttpRequestHead::end(text);
    ghost::fuzz::require(end == std::string_view::npos || end <= text.size());
    const auto head =
        ghost::services::HttpRequestHead::parse(end == std::string_view::npos ? text : text.substr(0, end));
    if (head.refusal == 0) {
        ghost::fuzz::require(!head.method.empty() && !head.path.empty() && head.path.front() == '/');
        for (char c : head.method)
            ghost::fuzz::require(c >= 'A' && c <= 'Z');
    } else {
        ghost::fuzz::require(head.refusal >= 400 && head.refusal < 600 &&
                             !ghost::services::httpReason(head.refusal).empty());
    }
    return 0;
}
