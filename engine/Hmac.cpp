/*
 * Signs a message with a shared key and compares signatures, using OpenSSL for both. An empty
 * result from hmacSha256Hex means the library failed, so callers must not take it for a signature.
 */
#include "engine/Hmac.h"

#include <cstddef>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace ghost {

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // A key of no bytes still has to point somewhere for the library.
    static const unsigned char empty = 0;
    const auto* keyBytes = key.empty() ? &empty : reinterpret_cast<const unsigned char*>(key.data());
    if (HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &length) == nullptr)
        return {};
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(size_t{length} * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first, so byte 0x3A becomes "3a".
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 0xF];
    }
    return out;
}

bool equalInConstantTime(std::string_view a, std::string_view b) {
    // Texts of different length return at once; only the content comparison takes constant time.
    if (a.size() != b.size()) return false;
    return a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace ghost
