/*
 * Moves an object around a loop of points by spending each frame's time on waiting and walking in
 * turn. Time left after reaching a point goes into the wait there and then the next leg, so short
 * legs do not slow the walk.
 */
#include "engine/movement/WaypointWalker.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace ghost {

void WaypointWalker::setPoints(std::vector<Vec3> points) {
    m_points = std::move(points);
    m_target = 0;
    m_waited = 0.0f;
}

void WaypointWalker::setTargetIndex(size_t index) {
    // Wraps around the loop: index 5 of 4 points gives 1.
    m_target = m_points.empty() ? 0 : index % m_points.size();
    m_waited = 0.0f;
}

void WaypointWalker::update() {
    walk(static_cast<float>(engine().time().deltaTime));
}

void WaypointWalker::walk(float seconds) {
    if (m_stopped || m_points.empty() || !(seconds > 0.0f) || !(m_speed > 0.0f)) return;
    Transform& t = transform();
    Vec3 pos = t.position();
    float timeLeft = seconds;
    // Bounded so a loop whose points all sit on one spot cannot spin forever.
    for (size_t guard = 0; guard < m_points.size() * 2 + 2 && timeLeft > 0.0f; ++guard) {
        if (m_waited > 0.0f) {
            float w = std::min(m_waited, timeLeft);
            m_waited -= w;
            timeLeft -= w;
            if (m_waited > 0.0f) break;
        }
        Vec3 goal{m_points[m_target].x, pos.y, m_points[m_target].z};
        Vec3 delta = goal - pos;
        float dist = delta.length();
        // Too short a step has no usable direction, so the old facing stays. Yaw 0 faces +z, 90
        // faces +x.
        if (dist > 1e-6f) {
            Vec3 e = t.eulerAngles();
            t.setEulerAngles({e.x, std::atan2(delta.x, delta.z) * RAD_TO_DEG, e.z});
        }
        float reach = m_speed * timeLeft;
        if (dist > reach) {
            pos += delta * (reach / dist);
            break;
        }
        pos = goal;
        // At speed 2 with 1 s left, a point 1 m away leaves 0.5 s.
        timeLeft -= dist / m_speed;
        m_target = (m_target + 1) % m_points.size();
        m_waited = m_waitSeconds;
    }
    t.setPosition(pos);
}

} // namespace ghost
