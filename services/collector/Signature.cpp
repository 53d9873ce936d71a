/*
 * Makes and checks the signature of a batch body. Checking recomputes the signature from the key
 * and body and compares the whole text, so both directions share one format.
 */
#include "services/collector/Signature.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace ghost::services::collector {

namespace {
constexpr std::string_view PREFIX = "sha256=";
constexpr size_t DIGEST_BYTES = 32;
} // namespace

std::string Signature::sign(std::string_view key, std::string_view body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest, &length);
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out(PREFIX);
    for (unsigned int i = 0; i < length; ++i) {
        out += HEX[digest[i] >> 4];
        out += HEX[digest[i] & 15];
    }
    return out;
}

bool Signature::verify(std::string_view key, std::string_view body, std::string_view header) {
    // Only 71 characters can match: 7 of prefix and 64 hex digits for 32 bytes. The comparison
    // below takes one length for both sides, so it relies on this test.
    if (header.size() != PREFIX.size() + 2 * DIGEST_BYTES) return false;
    const std::string expected = sign(key, body);
    return CRYPTO_memcmp(expected.data(), header.data(), expected.size()) == 0;
}

} // namespace ghost::services::collector
