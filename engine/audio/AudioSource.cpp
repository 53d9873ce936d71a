/*
 * Turns an object's one-shot requests into calls to Audio::play, after checking that the source
 * may sound and working out the final volume.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/audio/Audio.h"

namespace ghost {

void AudioSource::setVolume(float volume) {
    m_volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

void AudioSource::playOneShot(const AudioClipPtr& clip, float volumeScale) {
    if (!clip) {
        Log::warning("audio: playOneShot without a clip on " + gameObject().name());
        return;
    }
    if (!enabled() || !gameObject().activeInHierarchy() || m_mute) return;
    float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
    // The scale may exceed 1 but the product may not: volume 0.5 with scale 1.5 gives 0.75, with
    // scale 3 it gives 1.
    Audio::play(clip, std::min(m_volume * scale, 1.0f));
    ++m_played;
}

} // namespace ghost
