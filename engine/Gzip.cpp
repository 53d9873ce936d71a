#include "engine/Gzip.h"

#include <zlib.h>

#include <limits>

namespace ghost {

namespace {

// zlib's window bits: 15 for the largest window, +16 to write a gzip header, +32 to read either.
constexpr int GZIP_WRITE_BITS = 15 + 16;
constexpr int ANY_READ_BITS = 15 + 32;
constexpr size_t CHUNK = size_t{16} * 1024;

Bytef* input(std::string_view bytes) {
    // zlib's API takes a non-const pointer but never writes through next_in.
    return reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
}

} // namespace

std::optional<std::string> gzipCompress(std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GZIP_WRITE_BITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())), '\0');
    stream.next_in = input(bytes);
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> gzipDecompress(std::string_view bytes, size_t maxBytes) {
    if (bytes.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, ANY_READ_BITS) != Z_OK) return std::nullopt;
    stream.next_in = input(bytes);
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    char buffer[CHUNK];
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = static_cast<uInt>(sizeof buffer);
        rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const size_t produced = sizeof buffer - stream.avail_out;
        if (out.size() + produced > maxBytes) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(buffer, produced);
        if (rc == Z_OK && produced == 0 && stream.avail_in == 0) {
            rc = Z_BUF_ERROR; // cut short: no input left and the stream has not ended
            break;
        }
    }
    // Bytes after the end of the member are not part of what was signed for.
    const bool whole = rc == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) return std::nullopt;
    return out;
}

} // namespace ghost
