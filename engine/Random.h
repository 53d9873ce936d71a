#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace ghost {

/// The engine's random source; tests seed it to make a pick repeatable.
class Random {
public:
    explicit Random(uint64_t seed = std::random_device{}()) : m_engine(seed) {}
    void seed(uint64_t seed) { m_engine.seed(seed); }
    /// Integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int range(int minInclusive, int maxExclusive);
    /// Float in [minInclusive, maxInclusive].
    float range(float minInclusive, float maxInclusive);
    /// Float in [0, 1).
    float value();

private:
    std::mt19937_64 m_engine;
};

/// 32 lowercase hex characters from the system's entropy source, never from a seed: an
/// identifier that no other install or device shares.
std::string makeRandomHexId();
/// Whether text is such an identifier.
bool isRandomHexId(std::string_view text);

} // namespace ghost
