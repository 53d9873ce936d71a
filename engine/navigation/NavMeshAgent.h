#pragma once

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/navigation/NavStatus.h"

namespace ghost {

/// Moves its object along paths of the engine's navigation mesh. setDestination plans a
/// path at once; the NavigationSystem moves the agent along it each frame (after component
/// updates) at speed, turning to face where it goes, until the remaining distance is
/// within the stopping distance. A goal off the mesh is replaced by the nearest point on
/// it. The object's height follows the path plus baseOffset. Main thread only.
class NavMeshAgent final : public Component {
public:
    /// Metres per second (default 3.5).
    float speed() const { return m_speed; }
    void setSpeed(float metresPerSecond) { m_speed = metresPerSecond; }
    /// Degrees per second of turning towards the direction of travel; 0 or less: at once.
    float angularSpeed() const { return m_angularSpeed; }
    void setAngularSpeed(float degreesPerSecond) { m_angularSpeed = degreesPerSecond; }
    /// Metres before the goal at which the agent stops (default 0).
    float stoppingDistance() const { return m_stoppingDistance; }
    void setStoppingDistance(float metres) { m_stoppingDistance = metres; }
    /// Height of the object's origin above the mesh surface, metres.
    float baseOffset() const { return m_baseOffset; }
    void setBaseOffset(float metres) { m_baseOffset = metres; }

    /// Plans a path to target (the nearest point on the mesh when it lies off it). False,
    /// with status() saying why and one warning line, when no path can be planned; the
    /// previous path is then dropped.
    bool setDestination(Vec3 target);
    /// The goal of the last successful setDestination, placed on the mesh (plus baseOffset);
    /// the agent's own position while none was set, or after a warp.
    Vec3 destination() const;
    const NavStatus& status() const { return m_status; }

    /// A stopped agent keeps its path and stands still until resumed.
    bool isStopped() const { return m_stopped; }
    void setIsStopped(bool stopped) { m_stopped = stopped; }
    void stop() { m_stopped = true; }
    void resume() { m_stopped = false; }
    /// Same as resume: lets the agent move again.
    void release() { m_stopped = false; }

    /// Still on its way (a path is planned and the goal not yet reached).
    bool hasPath() const { return m_hasPath; }
    /// The goal was reached or lies on another island (partial path).
    bool pathPartial() const { return m_partial; }
    /// Drops the path; the agent stands.
    void resetPath();
    /// Corners of the rest of the current path: the agent's position first, the goal last;
    /// empty without a path.
    std::vector<Vec3> pathCorners() const;
    /// Metres left along the path; 0 without a path.
    float remainingDistance() const;
    /// World velocity of the last frame, metres per second.
    Vec3 velocity() const { return m_velocity; }

    /// Puts the agent at the point on the mesh nearest to position (dropping its path);
    /// false when no mesh is there.
    bool warp(Vec3 position);

    /// Registers with the engine's navigation stage; onDestroy leaves it.
    void awake() override;
    void onDestroy() override;

    /// One step of seconds along the path; the NavigationSystem calls it.
    void advance(float seconds);

private:
    void faceTowards(Vec3 direction, float seconds);

    float m_speed = 3.5f;
    float m_angularSpeed = 720.0f;
    float m_stoppingDistance = 0.0f;
    float m_baseOffset = 0.0f;
    bool m_stopped = false;
    bool m_hasPath = false;
    bool m_partial = false;
    bool m_destinationSet = false;
    Vec3 m_destination;
    Vec3 m_velocity;
    std::vector<Vec3> m_corners; ///< the rest of the path after the agent's position
    NavStatus m_status;
};

} // namespace ghost
