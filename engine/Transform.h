#pragma once

#include "engine/Math.h"

namespace ghost {

class GameObject;

/// Position, Euler rotation in degrees and scale of a scene object, relative to its
/// parent. World values are derived through the parent chain.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(&owner) {}

    Vec3 localPosition() const { return m_localPosition; }
    void setLocalPosition(Vec3 p) { m_localPosition = p; }
    /// Euler angles in degrees, applied Z, then X, then Y (yaw last).
    Vec3 localEulerAngles() const { return m_localEuler; }
    void setLocalEulerAngles(Vec3 degrees) { m_localEuler = degrees; }
    Vec3 localScale() const { return m_localScale; }
    void setLocalScale(Vec3 s) { m_localScale = s; }

    Mat4 localToWorld() const;
    Vec3 position() const;
    void setPosition(Vec3 world);
    /// World Euler angles, exact for rotations about the vertical axis.
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 worldDegrees);
    /// Unit vector of local +z in world space.
    Vec3 forward() const;
    /// World scale, ignoring rotation skew.
    Vec3 lossyScale() const;
    void rotate(Vec3 eulerDegrees) { m_localEuler += eulerDegrees; }
    void lookAt(Vec3 worldTarget);

    GameObject& gameObject() const { return *m_owner; }

private:
    GameObject* m_owner;
    Vec3 m_localPosition;
    Vec3 m_localEuler;
    Vec3 m_localScale = Vec3::one();
};

} // namespace ghost
