/*
 * Plays clips through SDL_mixer: effects share channels 0 to 14 and the loop has channel 15.
 * play() and playLoop() get their sound from chunkFor(), which converts a clip to the device's
 * format and caches the result in m_chunks. A loop made in the background starts only when
 * update() finds it ready. After beginClose() the closing thread owns the mixer and the cache, so
 * nothing else may use them; the destructor joins it.
 */
#include "engine/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/Log.h"

namespace ghost::sdl {

namespace {
constexpr int MIX_CHANNELS_WANTED = 16;
/// The last channel, reserved for the loop: effects are played on the others.
constexpr int LOOP_CHANNEL = MIX_CHANNELS_WANTED - 1;

// Asking for -1 channels only returns the current count. Mix_GetChunk() still names a channel's
// last chunk after it has stopped, so Mix_Playing() is needed too.
bool stillPlaying(Mix_Chunk* chunk) {
    int channels = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < channels; ++ch)
        if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) == chunk) return true;
    return false;
}
} // namespace

std::shared_ptr<SdlAudio> SdlAudio::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::message(std::string("audio: no audio device (") + SDL_GetError() + "); playing silently");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        Log::message(std::string("audio: no audio device (") + Mix_GetError() + "); playing silently");
        // No object exists yet whose destructor would undo the subsystem's start.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The device may not have opened with the values asked for, and the mixer plays chunk bytes as
    // they are, so clips are converted to what it reports.
    Mix_QuerySpec(&freq, &format, &channels);
    Mix_AllocateChannels(MIX_CHANNELS_WANTED);
    // Effects go to channels of group 0; the loop's channel stays out of it.
    Mix_GroupChannels(0, LOOP_CHANNEL - 1, 0);
    auto audio = std::shared_ptr<SdlAudio>(new SdlAudio(freq, format, channels));
    audio->setMasterVolume(Audio::masterVolume());
    return audio;
}

SdlAudio::SdlAudio(int frequency, unsigned short format, int channels)
    : m_frequency(frequency), m_format(format), m_channels(channels) {}

void SdlAudio::beginClose() {
    // The destructor calls this again after an explicit close; assigning a new thread over a
    // joinable one would end the program.
    if (m_closed) return;
    m_closed = true;
    m_closing = std::thread([this] {
        // Channels stop before their chunks are freed, and the chunks go before the mixer closes.
        Mix_HaltChannel(-1);
        for (auto& [key, e] : m_chunks)
            Mix_FreeChunk(e.chunk);
        m_chunks.clear();
        Mix_CloseAudio();
    });
}

SdlAudio::~SdlAudio() {
    beginClose();
    // The audio subsystem must outlast the thread that is still closing the device.
    m_closing.join();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* SdlAudio::chunkFor(const AudioClipPtr& clip) {
    if (auto it = m_chunks.find(clip.get()); it != m_chunks.end()) {
        // The key is a bare address, which a new clip may reuse after an old one died. The weak
        // pointer tells them apart, and a stale chunk is dropped.
        if (it->second.clip.lock() == clip) return it->second.chunk;
        Mix_FreeChunk(it->second.chunk);
        m_chunks.erase(it);
    }
    // Clips of earlier scenes are gone by now; their converted copies go with them once
    // they have finished playing.
    for (auto it = m_chunks.begin(); it != m_chunks.end();) {
        if (it->second.clip.expired() && !stillPlaying(it->second.chunk)) {
            Mix_FreeChunk(it->second.chunk);
            it = m_chunks.erase(it);
        } else {
            ++it;
        }
    }
    if (clip->samples.empty() || clip->sampleRate <= 0) return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, clip->sampleRate, m_format, static_cast<Uint8>(m_channels),
                          m_frequency) < 0) {
        Log::warning(std::string("audio: cannot convert clip ") + clip->name + ": " + SDL_GetError());
        return nullptr;
    }
    cvt.len = static_cast<int>(clip->samples.size() * sizeof(float));
    // The conversion works in place and can grow the data, hence len_mult. 100 mono floats at
    // 22050 Hz are 400 bytes, but about 800 as 16-bit stereo at 44100 Hz.
    auto* buf = static_cast<Uint8*>(
        SDL_malloc(static_cast<size_t>(cvt.len) * static_cast<size_t>(std::max(1, cvt.len_mult))));
    if (buf == nullptr) return nullptr;
    std::vector<float> clamped(clip->samples);
    for (float& s : clamped)
        s = std::clamp(s, -1.0f, 1.0f);
    std::memcpy(buf, clamped.data(), static_cast<size_t>(cvt.len));
    cvt.buf = buf;
    if (SDL_ConvertAudio(&cvt) != 0) {
        SDL_free(buf);
        return nullptr;
    }
    auto* chunk = static_cast<Mix_Chunk*>(SDL_malloc(sizeof(Mix_Chunk)));
    if (chunk == nullptr) {
        SDL_free(buf);
        return nullptr;
    }
    // Tells Mix_FreeChunk() to free the sample buffer as well, which is why it comes from
    // SDL_malloc().
    chunk->allocated = 1;
    chunk->abuf = buf;
    chunk->alen = static_cast<Uint32>(cvt.len_cvt);
    chunk->volume = MIX_MAX_VOLUME;
    m_chunks[clip.get()] = Entry{clip, chunk};
    return chunk;
}

void SdlAudio::play(const AudioClipPtr& clip, float volume) {
    if (!clip) return;
    Mix_Chunk* chunk = chunkFor(clip);
    if (chunk == nullptr) return;
    int channel = Mix_GroupAvailable(0);
    // With every effect channel busy, the effect that has played longest is cut off.
    if (channel < 0) channel = Mix_GroupOldest(0);
    if (channel >= 0) channel = Mix_PlayChannel(channel, chunk, 0);
    // Volume is set on the channel, not the chunk, because overlapping plays of one clip share the
    // chunk.
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void SdlAudio::playLoopMade(const std::string& /*name*/, const AudioClipMaker& make, float volume) {
    // Silences the current loop and drops one still being made; an empty maker therefore just
    // leaves silence.
    playLoop(nullptr, 0.0f);
    if (!make) return;
    m_loopMade = std::async(std::launch::async, make);
    m_loopMadeVolume = volume;
}

void SdlAudio::update() {
    if (!m_loopMade.valid() || m_loopMade.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    // get() leaves the future invalid, so the clip starts once and playLoop() finds nothing
    // pending to drop.
    AudioClipPtr clip = m_loopMade.get();
    playLoop(clip, m_loopMadeVolume);
}

void SdlAudio::playLoop(const AudioClipPtr& clip, float volume) {
    // A loop still being made would start over this one.
    if (m_loopMade.valid()) m_loopMade = {};
    // Halted before m_loop lets go of the old clip, whose chunk may then be freed by chunkFor().
    Mix_HaltChannel(LOOP_CHANNEL);
    m_loop = clip;
    if (!clip) return;
    Mix_Chunk* chunk = chunkFor(clip);
    if (chunk == nullptr) return;
    if (Mix_PlayChannel(LOOP_CHANNEL, chunk, -1) >= 0)
        Mix_Volume(LOOP_CHANNEL, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void SdlAudio::setMasterVolume(float volume) {
    Mix_MasterVolume(static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace ghost::sdl
