#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace ghost {

/// Walks its object around a closed loop of world points at a constant speed, in its own
/// update, turning at once to face where it goes (yaw). Heights are ignored: the object
/// keeps its own y. stop() ends the walk for good (until resume()).
class WaypointWalker final : public Component {
public:
    WaypointWalker() = default;
    WaypointWalker(std::vector<Vec3> points, float speed) : m_points(std::move(points)), m_speed(speed) {}

    const std::vector<Vec3>& points() const { return m_points; }
    /// Replaces the loop; the walk heads for the first point.
    void setPoints(std::vector<Vec3> points);
    /// Metres per second (default 1.5).
    float speed() const { return m_speed; }
    void setSpeed(float metresPerSecond) { m_speed = metresPerSecond; }
    /// Seconds to stand at each point before heading on (default 0).
    float waitSeconds() const { return m_waitSeconds; }
    void setWaitSeconds(float seconds) { m_waitSeconds = seconds; }

    /// Index of the point being walked to.
    size_t targetIndex() const { return m_target; }
    void setTargetIndex(size_t index);

    void stop() { m_stopped = true; }
    void resume() { m_stopped = false; }
    bool isStopped() const { return m_stopped; }

    void update() override;
    /// Walks seconds of the loop now; update() calls it with the frame's time.
    void walk(float seconds);

private:
    std::vector<Vec3> m_points;
    float m_speed = 1.5f;
    float m_waitSeconds = 0.0f;
    float m_waited = 0.0f;
    size_t m_target = 0;
    bool m_stopped = false;
};

} // namespace ghost
