/*
 * Passes sound requests to one process-wide backend and remembers the volume, the music and the
 * switches, so that they can be applied to a backend plugged in later. One-shots go straight
 * through or are dropped when effects are off. Music is held either as a finished clip or as a
 * maker not yet run, and startMusic hands over whichever is there.
 */
#include "engine/audio/Audio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ProcessState.h"

namespace ghost {

namespace {

struct AudioState {
    std::shared_ptr<AudioBackend> backend = std::make_shared<SilentAudioBackend>();
    float master = 1.0f;
    AudioClipPtr music;
    std::string musicName;
    AudioClipMaker musicMaker; ///< set while music is still to make
    float musicVolume = 0.0f;
    bool musicOn = true;
    bool effectsOn = true;
};

void startMusic(AudioState& s) {
    if (s.musicMaker)
        s.backend->playLoopMade(s.musicName, s.musicMaker, s.musicVolume);
    else if (s.music)
        s.backend->playLoop(s.music, s.musicVolume);
}

AudioState& state() {
    // Runs once, on first use, so the reset hook is added a single time. reset itself calls
    // state(), so it may run only after this initialiser has returned.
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

void SilentAudioBackend::playLoopMade(const std::string& name, const AudioClipMaker& make, float volume) {
    m_loop = make ? name : std::string();
    m_loopVolume = make ? volume : 0.0f;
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
    // NaN would pass through clamp unchanged, so non-finite values are caught first and become
    // full volume.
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
    // A new backend knows neither the volume nor the loop; the volume goes first, so the music
    // does not start at the wrong level.
    s.backend->setMasterVolume(s.master);
    if (s.musicOn) startMusic(s);
}

void Audio::setMusicOn(bool on) {
    AudioState& s = state();
    // Without this return, switching on twice would start the loop again from its beginning.
    if (s.musicOn == on) return;
    s.musicOn = on;
    if (on)
        startMusic(s);
    else if (s.music || s.musicMaker)
        s.backend->playLoop(nullptr, s.musicVolume);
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
    s.musicName = clip ? clip->name : std::string();
    s.musicMaker = nullptr;
    s.musicVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    // While music is off a new clip is only remembered, but a null clip is still passed on as a
    // stop.
    if (s.musicOn || !clip) s.backend->playLoop(clip, s.musicVolume);
}

void Audio::playMusic(std::string name, AudioClipMaker make, float volume) {
    if (!make) {
        playMusic(AudioClipPtr{}, volume);
        return;
    }
    AudioState& s = state();
    s.music.reset();
    s.musicName = std::move(name);
    s.musicMaker = std::move(make);
    s.musicVolume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    if (s.musicOn) startMusic(s);
}

const AudioClipPtr& Audio::music() {
    AudioState& s = state();
    // The maker is emptied as it is called, so later calls return the stored clip and startMusic
    // takes the finished clip from then on.
    if (s.musicMaker) s.music = std::exchange(s.musicMaker, nullptr)();
    return s.music;
}

void Audio::update() {
    state().backend->update();
}

void Audio::reset() {
    AudioState& s = state();
    s.master = 1.0f;
    s.music.reset();
    s.musicName.clear();
    s.musicMaker = nullptr;
    s.musicVolume = 0.0f;
    s.musicOn = true;
    s.effectsOn = true;
    s.backend = std::make_shared<SilentAudioBackend>();
}

} // namespace ghost
