#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Effects.h"

namespace ghost {
class Canvas;
class FigureSets;
} // namespace ghost

namespace ghost::sdl {

/// The presentation's own motion, on top of what the scene holds: tweens of rects that
/// appear and buttons that are pressed, the fade between scenes, a short shake, a rolling
/// counter, a ripple at a tap, and the particles the figure sets throw when a figure
/// changes its pose or goes away (see FigureSet). Everything runs on the engine's frame time with its paused
/// stretches (FrameTime::realTime), so the interface still moves while the game is held and
/// the same frames give the same pictures however often they are drawn. What is seen is noted once per
/// engine frame (at its start, through a frame hook); drawing only reads it. Things are
/// known by their address only (never followed), and all is forgotten at a scene change.
/// Owned by the scene renderer; main thread only.
class ScreenEffects final : public Effects {
public:
    /// The figure sets whose reactions it calls; null: none.
    void setFigures(const FigureSets* figures) { m_figures = figures; }
    /// Once per engine frame, before the notes, with its time (seconds) and active scene.
    void beginFrame(double time, const std::string& scene);
    double time() const { return m_time; }

    /// key (a rect) is on screen this frame.
    void noteShown(const void* key);
    /// Seconds key has been on screen in a row (0 when it was not noted).
    double shownFor(const void* key) const;
    /// key (a figure) is drawn this frame in this pose; a pose that changed since the last
    /// frame is told to the figure's set (FigureSet::poseChanged).
    void notePose(const void* key, const std::string& figureId, const std::string& pose, Vec2 at, float size);
    /// Seconds since key's pose last changed (large when it never did).
    double poseAge(const void* key) const;
    /// 0..1, how far a button's face is pushed down (held: 1; released: springs back past 0).
    float pressed(const void* key, bool held);
    /// The number a counter shows while it rolls up to value.
    long long rolled(const void* key, long long value);
    /// Where a figure sent to the counter flies to (the counter's icon), set each frame it is drawn.
    void setCounter(Vec2 at, float size) { m_counter = {at, size}; }
    /// Scale of the counter's icon: a pop when a flyer lands.
    float counterPop() const;
    /// The pointer went down here (a ripple).
    void tap(Vec2 at, float scale);

    /// After the frame's notes: tells each figure set its figures that were drawn last frame
    /// and are gone now (FigureSet::removed).
    void endFigures();
    /// Pixels the level is pushed by the shake this frame.
    Vec2 shake() const;
    /// 0..1 cover of the fade in after a scene change.
    float fade() const;

    /// scale: the interface's scale (UiRect::scaleFor), for what falls and for line widths.
    void drawWorldParticles(Canvas& canvas, float scale) const;
    /// What flies to the counter, over the interface.
    void drawFlyers(Canvas& canvas, float scale) const;
    size_t particles() const { return m_particles.size(); }

    // Effects, for the figure sets' reactions
    float random() override;
    void spawn(Particle particle) override;
    void shakeLevel() override;
    void flyToCounter(Vec2 at, float size, const std::string& art, Color fallback) override;

private:
    struct Seen {
        double first = 0.0;
        uint64_t lastFrame = 0;
    };
    struct PoseSeen {
        std::string pose;
        double since = -100.0;
        uint64_t lastFrame = 0;
        std::string figureId;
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

    /// A number in [0, 1) that is the same for the same inputs.
    float noise(uint32_t n) const;

    double m_time = 0.0;
    uint64_t m_frame = 0;
    std::string m_scene;
    double m_sceneSince = -100.0;
    double m_shakeSince = -100.0;
    double m_popSince = -100.0;
    uint32_t m_seed = 1;
    const FigureSets* m_figures = nullptr;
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
