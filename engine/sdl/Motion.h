#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"

struct SDL_Texture;

namespace ghost::sdl {

class Painter;
class TextRenderer;

/// The presentation's own motion, on top of what the scene holds: tweens of rects that
/// appear and buttons that are pressed, the fade between scenes, a short shake, a rolling
/// coin counter, and particles at the moments it notices (a coin taken, a hunter spooked,
/// the ghost caught, a tap). Everything runs on the engine's frame time with its paused
/// stretches (FrameTime::realTime), so the interface still moves while the game is held and
/// the same frames give the same pictures however often they are drawn. What is seen is noted once per
/// engine frame (at its start, through a frame hook); drawing only reads it. Things are
/// known by their address only (never followed), and all is forgotten at a scene change.
/// Owned by the scene renderer; main thread only.
class Motion {
public:
    /// Once per engine frame, before the notes, with its time (seconds) and active scene.
    void beginFrame(double time, const std::string& scene);
    double time() const { return m_time; }

    /// key (a rect) is on screen this frame.
    void noteShown(const void* key);
    /// Seconds key has been on screen in a row (0 when it was not noted).
    double shownFor(const void* key) const;
    /// key (a look) is drawn this frame in this pose; notices the moments worth a burst: a
    /// hunter spooked, the ghost caught, a coin gone (see endLooks).
    void notePose(const void* key, const std::string& lookId, const std::string& pose, Vec2 at, float size);
    /// Seconds since key's pose last changed (large when it never did).
    double poseAge(const void* key) const;
    /// 0..1, how far a button's face is pushed down (held: 1; released: springs back past 0).
    float pressed(const void* key, bool held);
    /// The number a counter shows while it rolls up to value.
    long long rolled(const void* key, long long value);
    /// Where a coin that is taken flies to (the counter's icon), set each frame it is drawn.
    void setCounter(Vec2 at, float size) { m_counter = {at, size}; }
    /// Scale of the counter's icon: a pop when a flying coin lands.
    float counterPop() const;
    /// The pointer went down here (a ripple).
    void tap(Vec2 at, float scale);

    /// After the frame's notes: coins that were drawn last frame and are gone now.
    void endLooks();
    /// Pixels the level is pushed by the shake this frame.
    Vec2 shake() const;
    /// 0..1 cover of the fade in after a scene change.
    float fade() const;

    void drawWorldParticles(Painter& painter, TextRenderer& text, float scale) const;
    /// Coins flying to the counter, over the interface.
    void drawFlyers(Painter& painter, SDL_Texture* coin) const;
    size_t particles() const { return m_particles.size(); }

private:
    enum class Kind { Dot, Glint, Puff, Wisp, Boo, Hat, Ripple, Flyer };
    struct Particle {
        Kind kind = Kind::Dot;
        Vec2 from;
        Vec2 velocity; ///< pixels per second
        float size = 4.0f;
        float spin = 0.0f; ///< radians per second
        Color color = Color::white();
        double born = 0.0;
        float life = 0.5f; ///< seconds
    };
    struct Seen {
        double first = 0.0;
        uint64_t lastFrame = 0;
    };
    struct PoseSeen {
        std::string pose;
        double since = -100.0;
        uint64_t lastFrame = 0;
        std::string lookId;
        Vec2 at;
        float size = 0.0f;
    };
    struct Press {
        bool held = false;
        double releasedAt = -100.0;
    };
    struct Roll {
        long long from = 0;
        long long to = 0;
        double since = -100.0;
    };

    void spawn(Particle p);
    void spook(Vec2 at, float size);
    void caught(Vec2 at, float size);
    void coinTaken(Vec2 at, float size);
    /// A number in [0, 1) that is the same for the same inputs.
    float noise(uint32_t n) const;

    double m_time = 0.0;
    uint64_t m_frame = 0;
    std::string m_scene;
    double m_sceneSince = -100.0;
    double m_shakeSince = -100.0;
    double m_popSince = -100.0;
    uint32_t m_seed = 1;
    std::map<const void*, Seen> m_seen;
    std::map<const void*, PoseSeen> m_poses;
    std::map<const void*, Press> m_presses;
    std::map<const void*, Roll> m_rolls;
    std::vector<Particle> m_particles;
    struct Target {
        Vec2 at;
        float size = 0.0f;
    };
    std::optional<Target> m_counter;
};

} // namespace ghost::sdl
