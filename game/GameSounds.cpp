#include "game/GameSounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace ghost::game {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

size_t sampleCount(float seconds) {
    return static_cast<size_t>(seconds * GameSounds::SAMPLE_RATE);
}

// Short linear fades keep the ends from clicking.
float fade(size_t i, size_t n, float fadeSeconds) {
    float f = fadeSeconds * GameSounds::SAMPLE_RATE;
    float in = std::min(1.0f, static_cast<float>(i) / f);
    float out = std::min(1.0f, static_cast<float>(n - i) / f);
    return std::min(in, out);
}

/// A small deterministic noise source, so the same call always gives the same samples.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    /// -1..1
    float next() {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }

private:
    uint32_t m_state;
};

AudioClipPtr finish(std::string name, std::vector<float> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = GameSounds::SAMPLE_RATE;
    for (float& s : samples)
        s = std::clamp(s, -1.0f, 1.0f);
    clip->samples = std::move(samples);
    return clip;
}

} // namespace

AudioClipPtr GameSounds::tone(std::string name, float frequency, float seconds, float amplitude) {
    size_t n = sampleCount(std::max(seconds, 0.0f));
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        s[i] = amplitude * fade(i, n, 0.01f) * std::sin(TWO_PI * frequency * t);
    }
    return finish(std::move(name), std::move(s));
}

AudioClipPtr GameSounds::boo() {
    const float seconds = 0.7f;
    size_t n = sampleCount(seconds);
    std::vector<float> s(n);
    Noise noise(0x0B00u);
    float phase = 0.0f;
    float breath = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        float u = t / seconds;
        // A low voice that swells, slides down and wobbles, with a breath of air through it,
        // like a ghost's "boo" under a sheet.
        float freq = 190.0f - 75.0f * u + 9.0f * std::sin(TWO_PI * 5.5f * t);
        phase += TWO_PI * freq / SAMPLE_RATE;
        float voice = std::sin(phase) + 0.4f * std::sin(2.0f * phase + 0.3f) +
                      0.18f * std::sin(3.0f * phase) + 0.08f * std::sin(5.0f * phase);
        breath += 0.08f * (noise.next() - breath);
        float swell = std::sin(std::numbers::pi_v<float> * std::min(1.0f, u * 1.15f));
        s[i] = fade(i, n, 0.05f) * swell * (0.4f * voice + 0.5f * breath);
    }
    return finish("boo", std::move(s));
}

AudioClipPtr GameSounds::ohNo() {
    const float noteSeconds = 0.34f;
    const float gapSeconds = 0.04f;
    size_t note = sampleCount(noteSeconds);
    size_t gap = sampleCount(gapSeconds);
    std::vector<float> s(note * 2 + gap + sampleCount(0.12f), 0.0f);
    // Two notes falling a fifth, the second sagging further, like a sigh.
    const float freqs[2] = {392.0f, 262.0f};
    const float sag[2] = {0.05f, 0.16f};
    for (int k = 0; k < 2; ++k) {
        size_t offset = static_cast<size_t>(k) * (note + gap);
        size_t length = k == 0 ? note : s.size() - offset;
        float phase = 0.0f;
        for (size_t i = 0; i < length; ++i) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            float freq = freqs[k] * (1.0f - sag[k] * std::min(1.0f, t / noteSeconds)) *
                         (1.0f + 0.012f * std::sin(TWO_PI * 6.0f * t));
            phase += TWO_PI * freq / SAMPLE_RATE;
            float voice = std::sin(phase) + 0.35f * std::sin(2.0f * phase) + 0.12f * std::sin(3.0f * phase);
            float env = std::min(1.0f, t / 0.02f) * std::exp(-2.2f * t);
            s[offset + i] += 0.42f * fade(i, length, 0.03f) * env * voice;
        }
    }
    return finish("ohno", std::move(s));
}

AudioClipPtr GameSounds::coinDing() {
    const float seconds = 0.45f;
    size_t n = sampleCount(seconds);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Two bell strikes a fourth apart, each with inharmonic partials that die faster than
        // the fundamental, and a faint shimmer on top.
        float strike = 0.0f;
        const float notes[2][2] = {{0.0f, 988.0f}, {0.06f, 1319.0f}};
        for (const auto& [at, f] : notes) {
            if (t < at) continue;
            float d = t - at;
            strike += std::exp(-8.0f * d) * std::sin(TWO_PI * f * d) +
                      0.35f * std::exp(-14.0f * d) * std::sin(TWO_PI * 2.76f * f * d) +
                      0.18f * std::exp(-22.0f * d) * std::sin(TWO_PI * 5.4f * f * d);
        }
        float shimmer = 0.06f * std::exp(-5.0f * t) * std::sin(TWO_PI * 3951.0f * t) *
                        (0.5f + 0.5f * std::sin(TWO_PI * 23.0f * t));
        s[i] = 0.38f * fade(i, n, 0.003f) * (strike + shimmer);
    }
    return finish("coin", std::move(s));
}

AudioClipPtr GameSounds::nightLoop() {
    constexpr float BEAT = 0.8f;
    constexpr int BEATS = 16;
    const size_t n = sampleCount(BEAT * BEATS);
    std::vector<float> s(n, 0.0f);
    // Everything is written modulo the loop's length, so tails that run past the end sound
    // at the start and the loop has no seam.
    auto add = [&](size_t at, float value) { s[at % n] += value; };

    // A soft pad on the roots of A minor, F, C and G, a bar of four beats each.
    const float roots[4] = {110.0f, 87.31f, 130.81f, 98.0f};
    const size_t bar = sampleCount(BEAT * 4);
    for (int b = 0; b < 4; ++b) {
        const size_t start = static_cast<size_t>(b) * bar;
        const size_t length = bar + bar / 2;
        for (size_t i = 0; i < length; ++i) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            float u = static_cast<float>(i) / static_cast<float>(length);
            float env = std::sin(std::numbers::pi_v<float> * u);
            env *= env;
            float f = roots[b];
            float pad = std::sin(TWO_PI * f * t) + 0.5f * std::sin(TWO_PI * 1.5f * f * t + 0.7f) +
                        0.3f * std::sin(TWO_PI * 2.0f * f * t * 1.003f);
            add(start + i, 0.07f * env * pad);
        }
    }

    // A plucked line on the A minor pentatonic; 0 is a rest.
    const float line[BEATS * 2] = {440.0f,  0,       523.25f, 587.33f, 659.25f, 0,       587.33f, 523.25f,
                                   440.0f,  0,       392.0f,  0,       440.0f,  523.25f, 0,       0,
                                   659.25f, 0,       783.99f, 659.25f, 587.33f, 0,       523.25f, 0,
                                   587.33f, 523.25f, 440.0f,  0,       392.0f,  0,       440.0f,  0};
    const size_t half = sampleCount(BEAT * 0.5f);
    const size_t pluck = sampleCount(1.4f);
    for (int k = 0; k < BEATS * 2; ++k) {
        const float f = line[k];
        if (f <= 0.0f) continue;
        const size_t start = static_cast<size_t>(k) * half;
        for (size_t i = 0; i < pluck; ++i) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            float env = std::min(1.0f, t / 0.008f) * std::exp(-3.2f * t);
            float tone = std::sin(TWO_PI * f * t) +
                         0.25f * std::exp(-6.0f * t) * std::sin(TWO_PI * 2.0f * f * t) +
                         0.1f * std::exp(-9.0f * t) * std::sin(TWO_PI * 3.0f * f * t);
            add(start + i, 0.12f * env * tone);
        }
    }
    return finish("night", std::move(s));
}

} // namespace ghost::game
