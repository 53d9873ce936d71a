#include "engine/Random.h"

namespace ghost {

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(m_engine);
}

float Random::range(float minInclusive, float maxInclusive) {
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

} // namespace ghost
