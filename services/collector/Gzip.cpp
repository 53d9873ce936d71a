/*
 * Converts between plain bytes and a single gzip member held in memory. Inflating grows the output
 * in steps under a limit, so a small input cannot claim unbounded memory, and any result but Ok
 * leaves the output empty. Deflating works in one call on a buffer sized beforehand.
 */
#include "services/collector/Gzip.h"

#include <zlib.h>

#include <algorithm>

namespace ghost::services::collector {

namespace {
/// zlib's window bits for a gzip wrapper only (no raw deflate, no zlib header).
constexpr int GZIP_WINDOW_BITS = 15 + 16;
constexpr size_t CHUNK_BYTES = size_t{64} * 1024;
} // namespace

Gzip::Result Gzip::inflate(std::string_view in, std::string& out, size_t maxBytes, size_t maxRatio,
                           size_t ratioFloorBytes) {
    out.clear();
    z_stream stream{};
    if (inflateInit2(&stream, GZIP_WINDOW_BITS) != Z_OK) return Result::Malformed;
    // zlib's interface takes a non-const pointer but never writes through next_in.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    // The ratio only counts above the floor, and maxBytes caps both: with ratio 20 and floor
    // 65536, 1000 bytes in may give 65536 out, and 10000 may give 200000.
    const size_t limit = std::min(maxBytes, std::max(ratioFloorBytes, in.size() * maxRatio));
    Result result = Result::Truncated;
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t used = out.size();
        if (used >= limit + 1) {
            result = Result::TooLarge;
            break;
        }
        // One byte past the limit is allowed for, to tell a full output from an excessive one:
        // with limit 100, byte 101 proves the excess.
        const size_t room = std::min(CHUNK_BYTES, limit + 1 - used);
        out.resize(used + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + used);
        stream.avail_out = static_cast<uInt>(room);
        status = ::inflate(&stream, Z_NO_FLUSH);
        // Cuts off the unfilled tail, so out.size() is again the count of bytes produced.
        out.resize(used + (room - stream.avail_out));
        if (status == Z_STREAM_END) {
            // Bytes left after the member's end, a second member included, make the input
            // malformed.
            result = stream.avail_in == 0 ? Result::Ok : Result::Malformed;
        } else if (status == Z_BUF_ERROR) {
            // No progress possible: the input ended inside the member.
            result = stream.avail_in == 0 && stream.avail_out != 0 ? Result::Truncated : Result::TooLarge;
        } else if (status != Z_OK) {
            result = Result::Malformed;
        }
    }
    // A stream can end exactly on the extra byte, which the loop reports as Ok.
    if (result == Result::Ok && out.size() > limit) result = Result::TooLarge;
    inflateEnd(&stream);
    if (result != Result::Ok) out.clear();
    return result;
}

std::string Gzip::deflate(std::string_view in) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case, so the single Z_FINISH call can complete.
    std::string out(deflateBound(&stream, static_cast<uLong>(in.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    ::deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace ghost::services::collector
