#pragma once

#include "engine/Component.h"
#include "engine/audio/AudioClip.h"

namespace ghost {

/// Plays one-shot sounds for its object, each over whatever is already playing. An
/// inactive object or a disabled source plays nothing.
class AudioSource final : public Component {
public:
    /// 0..1 (default 1).
    float volume() const { return m_volume; }
    void setVolume(float volume);
    bool mute() const { return m_mute; }
    void setMute(bool mute) { m_mute = mute; }

    /// Plays clip once at volume() x volumeScale; a null clip is refused with a warning line.
    void playOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    /// One-shots this source handed to the backend.
    size_t playedCount() const { return m_played; }

private:
    float m_volume = 1.0f;
    bool m_mute = false;
    size_t m_played = 0;
};

} // namespace ghost
