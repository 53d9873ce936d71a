#pragma once

#include <string>

#include "engine/audio/AudioClip.h"

namespace ghost::game {

/// Makes the game's effect sounds and its music from nothing but arithmetic, so no sound
/// file ships.
/// Each call returns a fresh clip; the same call always gives the same samples.
class GameSounds {
public:
    static constexpr int SAMPLE_RATE = 22050;

    /// A low, wobbling "boo" (about 0.6 s): a hunter is spooked.
    static AudioClipPtr boo();
    /// A falling two-note "oh no" (about 0.7 s): the ghost is caught.
    static AudioClipPtr ohNo();
    /// A bright coin "ding" (about 0.35 s).
    static AudioClipPtr coinDing();
    /// A quiet night tune (about 12.8 s) that loops without a seam: a plucked pentatonic
    /// line over a soft pad, for the background.
    static AudioClipPtr nightLoop();
    /// A plain sine tone, frequency in hertz, with short fades at both ends.
    static AudioClipPtr tone(std::string name, float frequency, float seconds, float amplitude = 0.5f);
};

} // namespace ghost::game
