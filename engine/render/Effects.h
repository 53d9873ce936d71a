#pragma once

#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"

namespace ghost {

/// One short-lived mark on screen, in pixels and seconds; the screen effects move, fade
/// and forget it.
struct Particle {
    enum class Kind {
        Dot,     ///< a disc that shrinks
        Glint,   ///< a four-pointed sparkle that swells and shrinks
        Puff,    ///< a disc that eases out along its velocity and grows
        Wisp,    ///< an upright oval that sways by spin as it rises
        Word,    ///< text that pops big, settles, drifts up and fades, over a dark shadow
        Tumbler, ///< pieces that spin by spin and fall
        Ripple,  ///< a ring that widens
        Flyer,   ///< art that flies on an arc to the counter (Effects::flyToCounter)
    };
    Particle() = default;
    Particle(Kind k, Vec2 start, Vec2 speed, float pixels, float turn, Color c, double bornAt, float seconds)
        : kind(k), from(start), velocity(speed), size(pixels), spin(turn), color(c), born(bornAt),
          life(seconds) {}

    Kind kind = Kind::Dot;
    Vec2 from;
    Vec2 velocity; ///< pixels per second (a flyer: the whole way)
    float size = 4.0f;
    float spin = 0.0f; ///< radians per second
    Color color = Color::white();
    double born = 0.0; ///< set when spawned
    float life = 0.5f; ///< seconds
    std::string text;  ///< a word's text; a flyer's art
    /// A tumbler's convex pieces, corners in units of its size about its centre.
    std::vector<std::vector<Vec2>> pieces;
};

/// What a figure set's reactions may do to the screen: throw particles, shake the level,
/// send a figure flying to the counter. Given to FigureSet's calls; main thread only.
class Effects {
public:
    virtual ~Effects() = default;
    /// A number in [0, 1); the same sequence for the same run of frames.
    virtual float random() = 0;
    virtual void spawn(Particle particle) = 0;
    /// A short shake of the level.
    virtual void shakeLevel() = 0;
    /// art (drawn at 40 pixels at 720p; a disc of fallback without it) flies from at to the
    /// counter's icon, which pops when it lands; nothing when no counter is on screen.
    virtual void flyToCounter(Vec2 at, float size, const std::string& art, Color fallback) = 0;
};

} // namespace ghost
