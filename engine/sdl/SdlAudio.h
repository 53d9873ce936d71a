#pragma once

#include <future>
#include <map>
#include <memory>
#include <thread>

#include "engine/audio/Audio.h"

struct Mix_Chunk;

namespace ghost::sdl {

/// Plays the engine's one-shot sounds through the SDL mixer. The program's float PCM clips
/// are converted once to the device's format and kept while the clip lives. Main thread.
class SdlAudio final : public AudioBackend {
public:
    /// Opens the audio device; null (one info line) when there is none, so the game plays
    /// silently.
    static std::shared_ptr<SdlAudio> open();
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void play(const AudioClipPtr& clip, float volume) override;
    void setMasterVolume(float volume) override;
    /// On a channel of its own, so effects never take it.
    void playLoop(const AudioClipPtr& clip, float volume) override;
    /// The clip is made on a thread of its own and starts in the first update() after.
    void playLoopMade(const std::string& name, const AudioClipMaker& make, float volume) override;
    void update() override;
    size_t cachedClips() const { return m_chunks.size(); }
    /// Stops every sound and starts closing the device beside the caller, who tears down the
    /// rest meanwhile: the device ends its last buffer first. Nothing may be played after it;
    /// the destructor waits for the close.
    void beginClose();

private:
    SdlAudio(int frequency, unsigned short format, int channels);
    Mix_Chunk* chunkFor(const AudioClipPtr& clip);

    struct Entry {
        std::weak_ptr<const AudioClip> clip;
        Mix_Chunk* chunk = nullptr;
    };
    int m_frequency;
    unsigned short m_format;
    int m_channels;
    std::map<const AudioClip*, Entry> m_chunks;
    AudioClipPtr m_loop; ///< keeps the looping clip (and so its converted copy) alive
    std::future<AudioClipPtr> m_loopMade;
    float m_loopMadeVolume = 0.0f;
    std::thread m_closing;
    bool m_closed = false;
};

} // namespace ghost::sdl
