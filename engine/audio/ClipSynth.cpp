/*
 * Computes short sound effects sample by sample from sine waves. Each maker sizes a buffer from a
 * length in seconds, fills it with a wave shaped by fade, and passes it to finish, which limits
 * the samples and wraps them in a shared clip.
 */
#include "engine/audio/ClipSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ghost {

namespace {

constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;

size_t sampleCount(float seconds) {
    return static_cast<size_t>(seconds * ClipSynth::SAMPLE_RATE);
}

// Short linear fades keep the ends from clicking.
float fade(size_t i, size_t n, float fadeSeconds) {
    // The fade length in samples. A clip shorter than two fades never reaches full level, because
    // the smaller of the two ramps wins. Callers keep i below n, so n - i cannot wrap round.
    float f = fadeSeconds * ClipSynth::SAMPLE_RATE;
    float in = std::min(1.0f, static_cast<float>(i) / f);
    float out = std::min(1.0f, static_cast<float>(n - i) / f);
    return std::min(in, out);
}

AudioClipPtr finish(std::string name, std::vector<float> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = ClipSynth::SAMPLE_RATE;
    // Matters for tone, whose amplitude comes from the caller; boo, for one, peaks at no more than
    // 0.45 x 1.5 = 0.675.
    for (float& s : samples)
        s = std::clamp(s, -1.0f, 1.0f);
    clip->samples = std::move(samples);
    return clip;
}

} // namespace

AudioClipPtr ClipSynth::tone(std::string name, float frequency, float seconds, float amplitude) {
    // A negative length gives an empty clip; converting it to size_t directly would be undefined.
    size_t n = sampleCount(std::max(seconds, 0.0f));
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        s[i] = amplitude * fade(i, n, 0.01f) * std::sin(TWO_PI * frequency * t);
    }
    return finish(std::move(name), std::move(s));
}

AudioClipPtr ClipSynth::boo() {
    const float seconds = 0.6f;
    size_t n = sampleCount(seconds);
    std::vector<float> s(n);
    float phase = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // A low voice sliding down with a slow wobble, like a ghost's "boo".
        float freq = 180.0f - 60.0f * (t / seconds) + 8.0f * std::sin(TWO_PI * 6.0f * t);
        // The phase is summed step by step because the frequency changes: sin(TWO_PI * freq * t)
        // would add t times the slope of freq to the pitch heard.
        phase += TWO_PI * freq / SAMPLE_RATE;
        float voice = std::sin(phase) + 0.35f * std::sin(2.0f * phase) + 0.15f * std::sin(3.0f * phase);
        s[i] = 0.45f * fade(i, n, 0.06f) * voice;
    }
    return finish("boo", std::move(s));
}

AudioClipPtr ClipSynth::ohNo() {
    const float noteSeconds = 0.33f;
    const float gapSeconds = 0.04f;
    size_t note = sampleCount(noteSeconds);
    size_t gap = sampleCount(gapSeconds);
    // Filled with zeros, so the gap between the notes stays silent without being written.
    std::vector<float> s(note * 2 + gap, 0.0f);
    const float freqs[2] = {392.0f, 262.0f};
    for (int k = 0; k < 2; ++k) {
        // The second note starts 0.33 + 0.04 = 0.37 s in, and the whole clip lasts about 0.70 s.
        size_t offset = static_cast<size_t>(k) * (note + gap);
        float phase = 0.0f;
        for (size_t i = 0; i < note; ++i) {
            float t = static_cast<float>(i) / SAMPLE_RATE;
            // Each note sags by 8% over its length, the first from 392 to about 361 Hz.
            float freq = freqs[k] * (1.0f - 0.08f * t / noteSeconds);
            phase += TWO_PI * freq / SAMPLE_RATE;
            float voice = std::sin(phase) + 0.3f * std::sin(2.0f * phase);
            s[offset + i] = 0.4f * fade(i, note, 0.03f) * voice;
        }
    }
    return finish("ohno", std::move(s));
}

AudioClipPtr ClipSynth::coinDing() {
    const float seconds = 0.35f;
    size_t n = sampleCount(seconds);
    std::vector<float> s(n);
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / SAMPLE_RATE;
        // Two bell partials that jump a fourth after 60 ms, decaying fast.
        float f = t < 0.06f ? 988.0f : 1319.0f;
        // Falls to about 0.04 by the end of the 0.35 s, so the closing fade has little left to
        // remove.
        float env = std::exp(-9.0f * t);
        s[i] = 0.5f * fade(i, n, 0.003f) * env *
               (std::sin(TWO_PI * f * t) + 0.3f * std::sin(TWO_PI * 2.0f * f * t));
    }
    return finish("coin", std::move(s));
}

} // namespace ghost
