#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>

#include "engine/ProcessState.h"

namespace ghost {

namespace {

struct AudioState {
    std::shared_ptr<AudioBackend> backend = std::make_shared<SilentAudioBackend>();
    float master = 1.0f;
    AudioClipPtr music;
    float musicVolume = 0.0f;
    bool musicOn = true;
    bool effectsOn = true;
};

AudioState& state() {
    static AudioState s = [] {
        ProcessState::addResetHook("engine.audio", [] { Audio::reset(); });
        return AudioState{};
    }();
    return s;
}

} // namespace

void SilentAudioBackend::play(const AudioClipPtr& clip, float volume) {
    m_played.push_back({clip ? clip->name : std::string(), volume, m_master});
}

void SilentAudioBackend::playLoop(const AudioClipPtr& clip, float volume) {
    m_loop = clip ? clip->name : std::string();
    m_loopVolume = clip ? volume : 0.0f;
}

size_t SilentAudioBackend::count(const std::string& clipName) const {
    return static_cast<size_t>(
        std::count_if(m_played.begin(), m_played.end(), [&](const Played& p) { return p.clip == clipName; }));
}

float Audio::masterVolume() {
    return state().master;
}

void Audio::setMasterVolume(float volume) {
    float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    state().master = v;
    state().backend->setMasterVolume(v);
}

AudioBackend& Audio::backend() {
    return *state().backend;
}

void Audio::setBackend(std::shared_ptr<AudioBackend> backend) {
    AudioState& s = state();
    s.backend = backend ? std::move(backend) : std::make_shared<SilentAudioBackend>();
    s.backend->setMasterVolume(s.master);
    if (s.music && s.musicOn) s.backend->playLoop(s.music, s.musicVolume);
}

void Audio::setMusicOn(bool on) {
    AudioState& s = state();
    if (s.musicOn == on) return;
    s.musicOn = on;
    if (s.music) s.backend->playLoop(on ? s.music : nullptr, s.musicVolume);
}

bool Audio::musicOn() {
    return state().musicOn;
}

void Audio::setEffectsOn(bool on) {
    state().effectsOn = on;
}

bool Audio::effectsOn() {
    return state().effectsOn;
}

SilentAudioBackend* Audio::silentBackend() {
    return dynamic_cast<SilentAudioBackend*>(state().backend.get());
}

void Audio::play(const AudioClipPtr& clip, float volume) {
    if (clip && state().effectsOn) state().backend->play(clip, volume);
}

void Audio::playMusic(const AudioClipPtr& clip, float volume) {
    AudioState& s = state();
    s.music = clip;
    s.musicVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (s.musicOn || !clip) s.backend->playLoop(clip, s.musicVolume);
}

const AudioClipPtr& Audio::music() {
    return state().music;
}

void Audio::reset() {
    AudioState& s = state();
    s.master = 1.0f;
    s.music.reset();
    s.musicVolume = 0.0f;
    s.musicOn = true;
    s.effectsOn = true;
    s.backend = std::make_shared<SilentAudioBackend>();
}

} // namespace ghost
