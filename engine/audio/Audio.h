#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace ghost {

/// Makes a clip when its samples are first needed; may be called on any thread and more than
/// once, always giving the same clip.
using AudioClipMaker = std::function<AudioClipPtr()>;

/// Where sounds go. The default plays nothing and records what it was asked; the desktop
/// front end plugs in its mixer. Called on the main thread.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// volume 0..1 is the source's own; the master volume comes through setMasterVolume.
    virtual void play(const AudioClipPtr& clip, float volume) = 0;
    virtual void setMasterVolume(float /*volume*/) {}
    /// Plays clip over and over under everything else, replacing the loop playing; a null
    /// clip stops it. The master volume mutes it like any sound.
    virtual void playLoop(const AudioClipPtr& /*clip*/, float /*volume*/) {}
    /// As playLoop, for a clip long to make (the music): by default made at once. name is
    /// the clip's own.
    virtual void playLoopMade(const std::string& /*name*/, const AudioClipMaker& make, float volume) {
        playLoop(make(), volume);
    }
    /// Once a frame, from the front end: finishes what the backend put off.
    virtual void update() {}
};

/// The silent default: keeps every request so tests can see what was played.
class SilentAudioBackend final : public AudioBackend {
public:
    struct Played {
        std::string clip;
        float volume;       ///< the source's volume
        float masterVolume; ///< master volume at the time
    };
    void play(const AudioClipPtr& clip, float volume) override;
    void setMasterVolume(float volume) override { m_master = volume; }
    void playLoop(const AudioClipPtr& clip, float volume) override;
    /// Only the name is kept, so a silent run never synthesises the music.
    void playLoopMade(const std::string& name, const AudioClipMaker& make, float volume) override;
    /// The loop going now (its clip's name), empty when none.
    const std::string& loop() const { return m_loop; }
    float loopVolume() const { return m_loopVolume; }

    const std::vector<Played>& played() const { return m_played; }
    size_t count(const std::string& clipName) const;
    void clear() { m_played.clear(); }

private:
    std::vector<Played> m_played;
    float m_master = 1.0f;
    std::string m_loop;
    float m_loopVolume = 0.0f;
};

/// Process-wide sound settings: the master volume (0..1, default 1), the music and the
/// effects each switched on or off under it (default on), and the backend. ghost::testing's
/// process reset restores them all. Main thread only.
class Audio {
public:
    static float masterVolume();
    /// Clamped to 0..1.
    static void setMasterVolume(float volume);

    /// Off: the background loop stops, and starts again from its beginning when switched on.
    static void setMusicOn(bool on);
    static bool musicOn();
    /// Off: one-shot sounds are not played at all.
    static void setEffectsOn(bool on);
    static bool effectsOn();

    static AudioBackend& backend();
    /// Null restores a fresh silent backend.
    static void setBackend(std::shared_ptr<AudioBackend> backend);
    /// The backend when it is the silent default, else null.
    static SilentAudioBackend* silentBackend();

    static void play(const AudioClipPtr& clip, float volume);
    /// The background loop (music): kept here and handed to every backend plugged in
    /// later, so it plays whenever a speaker comes. Null stops it.
    static void playMusic(const AudioClipPtr& clip, float volume);
    /// The same, with the clip (named name) made only when a backend needs its samples.
    static void playMusic(std::string name, AudioClipMaker make, float volume);
    /// The music's clip, made now if it was not yet.
    static const AudioClipPtr& music();
    /// The backend's update(); once a frame from the front end.
    static void update();
    static void reset();
};

} // namespace ghost
