/*
 * Follows a path one step at a time: setDestination plans corners on the mesh and keeps those
 * still ahead, and advance eats them from the front as the object moves. Path arithmetic is done
 * at mesh height, so m_baseOffset is taken off the object's position before it is used and put
 * back before it is written. m_hasPath decides whether the corners mean anything; it drops on
 * arrival, on a failed plan, on a warp or when the mesh is gone.
 */
#include "engine/navigation/NavMeshAgent.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/navigation/NavigationSystem.h"

namespace ghost {

namespace {

// Below this a corner counts as reached; keeps float error from leaving a sliver of path.
constexpr float ARRIVE_EPSILON = 1e-4f;
// Horizontal metres between an agent and the mesh beyond which it walks onto the mesh first.
constexpr float OFF_MESH_STEP = 0.01f;

// Maps an angle into [-180, 180), so a difference of headings gives the shorter turn: 350 becomes
// -10 and -270 becomes 90. fmod keeps the sign of its input, hence the correction for negative
// remainders.
float wrapDegrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

} // namespace

void NavMeshAgent::awake() {
    NavigationSystem::of(engine());
}

Vec3 NavMeshAgent::destination() const {
    return m_destinationSet ? m_destination : transform().position();
}

bool NavMeshAgent::setDestination(Vec3 target) {
    const NavMesh* mesh = NavigationSystem::of(engine()).mesh();
    if (!mesh) {
        m_status = NavStatus::failure(NavResult::NoMesh, "no navigation mesh is built");
    } else {
        std::vector<Vec3> corners;
        bool partial = false;
        Vec3 start = transform().position() - Vec3{0.0f, m_baseOffset, 0.0f};
        m_status = mesh->findPath(start, target, corners, &partial);
        if (m_status.ok() && !corners.empty()) {
            // An agent standing off the mesh (a start inside an obstacle's margin) first steps
            // onto it, rather than cutting straight to the next corner past the obstacle.
            Vec3 first = corners.front();
            bool onFirst = std::hypot(first.x - start.x, first.z - start.z) < OFF_MESH_STEP;
            // The start itself is left out, as pathCorners and remainingDistance begin at the
            // agent's position. If it was the only corner, m_corners is empty while m_hasPath is
            // true, and the next advance finds no distance left and drops the path.
            m_corners.assign(corners.begin() + (onFirst ? 1 : 0), corners.end());
            m_destination = corners.back() + Vec3{0.0f, m_baseOffset, 0.0f};
            m_destinationSet = true;
            m_partial = partial;
            m_hasPath = true;
            return true;
        }
    }
    Log::warning("navigation: no path for " + gameObject().name() + ": " + m_status.message);
    resetPath();
    return false;
}

// Leaves m_destination, m_status and m_stopped alone, so destination() still answers with the last
// goal after the path is gone.
void NavMeshAgent::resetPath() {
    m_hasPath = false;
    m_partial = false;
    m_corners.clear();
    m_velocity = {};
}

std::vector<Vec3> NavMeshAgent::pathCorners() const {
    if (!m_hasPath) return {};
    std::vector<Vec3> out;
    out.reserve(m_corners.size() + 1);
    out.push_back(transform().position() - Vec3{0.0f, m_baseOffset, 0.0f});
    out.insert(out.end(), m_corners.begin(), m_corners.end());
    return out;
}

// Sums straight 3D legs from the agent through each corner: from the origin via (3,0,0) to (3,0,4)
// gives 3 + 4 = 7.
float NavMeshAgent::remainingDistance() const {
    if (!m_hasPath) return 0.0f;
    Vec3 p = transform().position() - Vec3{0.0f, m_baseOffset, 0.0f};
    float sum = 0.0f;
    for (const Vec3& c : m_corners) {
        sum += Vec3::distance(p, c);
        p = c;
    }
    return sum;
}

bool NavMeshAgent::warp(Vec3 position) {
    const NavMesh* mesh = NavigationSystem::of(engine()).mesh();
    Vec3 onMesh;
    NavStatus status = mesh ? mesh->nearestPoint(position, onMesh)
                            : NavStatus::failure(NavResult::NoMesh, "no navigation mesh is built");
    // A failed warp changes only m_status; the position and any current path stay as they were.
    if (!status.ok()) {
        m_status = status;
        Log::warning("navigation: cannot warp " + gameObject().name() + ": " + status.message);
        return false;
    }
    resetPath();
    transform().setPosition(onMesh + Vec3{0.0f, m_baseOffset, 0.0f});
    m_destinationSet = false;
    return true;
}

void NavMeshAgent::faceTowards(Vec3 direction, float seconds) {
    // A vertical or zero direction has no heading, so the yaw is kept.
    if (std::fabs(direction.x) + std::fabs(direction.z) < 1e-6f) return;
    Transform& t = transform();
    Vec3 e = t.eulerAngles();
    float goal = std::atan2(direction.x, direction.z) * RAD_TO_DEG;
    float yaw = goal;
    if (m_angularSpeed > 0.0f) {
        float diff = wrapDegrees(goal - e.y);
        float maxTurn = m_angularSpeed * seconds;
        // With yaw 350, goal 10 and a largest turn of 14.4, diff is 20 and the new yaw is 364.4,
        // turning through north instead of back around.
        yaw = std::fabs(diff) <= maxTurn ? goal : e.y + std::copysign(maxTurn, diff);
    }
    t.setEulerAngles({e.x, yaw, e.z});
}

void NavMeshAgent::advance(float seconds) {
    // Cleared before the early returns, so an agent that does not move in this step reports no
    // velocity.
    m_velocity = {};
    if (!m_hasPath) return;
    if (!NavigationSystem::of(engine()).mesh()) {
        resetPath();
        return;
    }
    float remaining = remainingDistance();
    // Tested before m_stopped, so a stopped agent already within range still gives up its path.
    if (remaining <= m_stoppingDistance + ARRIVE_EPSILON) {
        resetPath();
        return;
    }
    if (m_stopped || !(seconds > 0.0f) || !(m_speed > 0.0f)) return;

    Vec3 offset{0.0f, m_baseOffset, 0.0f};
    Vec3 start = transform().position() - offset;
    Vec3 p = start;
    // Capped so the step ends at the stopping distance: 3.5 m/s for 0.02 s allows 0.07 m, but only
    // 0.05 m if that is all that is left before it.
    float budget = std::min(m_speed * seconds, remaining - m_stoppingDistance);
    Vec3 heading;
    while (budget > 0.0f && !m_corners.empty()) {
        Vec3 leg = m_corners.front() - p;
        float len = leg.length();
        heading = leg;
        // One step may pass several corners; heading keeps the last leg walked. In the other
        // branch len exceeds the epsilon, so the division never meets zero.
        if (len <= budget + ARRIVE_EPSILON) {
            p = m_corners.front();
            budget -= len;
            m_corners.erase(m_corners.begin());
        } else {
            p += leg * (budget / len);
            budget = 0.0f;
        }
    }
    transform().setPosition(p + offset);
    m_velocity = (p - start) * (1.0f / seconds);
    faceTowards(heading, seconds);
    // remainingDistance reads the transform, so the new position must be set first. resetPath is
    // not used here because it would wipe the velocity of this final step.
    if (m_corners.empty() || remainingDistance() <= m_stoppingDistance + ARRIVE_EPSILON) {
        m_hasPath = false;
        m_corners.clear();
    }
}

} // namespace ghost
