/*
 * Draws numbers from a seedable engine, and makes and recognises hex identifiers whose digits come
 * from the system's random device instead.
 */
#include "engine/Random.h"

#include <algorithm>

namespace ghost {

int Random::range(int minInclusive, int maxExclusive) {
    // Past this check maxExclusive is above minInclusive, so subtracting 1 cannot overflow;
    // range(0, 3) draws 0, 1 or 2.
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(m_engine);
}

float Random::range(float minInclusive, float maxInclusive) {
    // Written as a negation so that a NaN bound also returns minInclusive.
    if (!(maxInclusive > minInclusive)) return minInclusive;
    std::uniform_real_distribution<float> dist(minInclusive, maxInclusive);
    return dist(m_engine);
}

float Random::value() {
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    float v = dist(m_engine);
    // Some standard libraries can round up to the upper bound for float.
    return v < 1.0f ? v : 0.0f;
}

std::string makeRandomHexId() {
    std::random_device rd;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 4; ++i) {
        // Four words of eight nibbles give 32 characters, lowest nibble first: 0x1234abcd is
        // written as dcba4321.
        uint32_t word = rd();
        for (int nibble = 0; nibble < 8; ++nibble) {
            out += HEX[word & 0xF];
            word >>= 4;
        }
    }
    return out;
}

// Checks form only; uppercase digits fail.
bool isRandomHexId(std::string_view text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace ghost
