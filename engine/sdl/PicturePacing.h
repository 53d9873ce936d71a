#pragma once

namespace ghost::sdl {

/// Which frames of a window are drawn and shown, and how often frames run. Every frame is
/// drawn, at the display's pace, but for a calm scene (one whose picture moves only for
/// decoration while nobody plays, as a menu's twinkling stars) left alone for IDLE_AFTER
/// seconds: its frames then run IDLE_FRAMES_HZ times a second and its picture is drawn
/// IDLE_PICTURES_HZ times, the frames between keeping the one shown. Anything the player does
/// or sees begin (a key, a click, a new scene, a panel, an ad) wakes it to every frame at
/// once. Times are the engine's seconds with their paused stretches (FrameTime::realTime).
class PicturePacing {
public:
    /// Seconds without input or change before a calm scene's picture slows down.
    static constexpr double IDLE_AFTER = 4.0;
    /// Frames a second of a calm scene left alone, so the services' clocks and the network
    /// still move on. [Units: Hz]
    static constexpr double IDLE_FRAMES_HZ = 10.0;
    /// Pictures a second of a calm scene left alone. [Units: Hz] [Limit: <= IDLE_FRAMES_HZ]
    static constexpr double IDLE_PICTURES_HZ = 2.0;

    /// Something happened at now: every frame is drawn again, for IDLE_AFTER at least.
    void wake(double now);
    /// Whether the frame at now is drawn (and noted as drawn); calm: its scene is calm.
    bool draw(double now, bool calm);
    /// Whether a calm scene at now has been left alone long enough to slow down.
    bool idle(double now, bool calm) const;

private:
    double m_wokeAt = 0.0;
    double m_drawnAt = -1e9;
};

} // namespace ghost::sdl
