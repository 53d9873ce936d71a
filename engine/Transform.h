#pragma once

#include <cstdint>

#include "engine/Math.h"

namespace ghost {

class GameObject;

/// Position, Euler rotation in degrees and scale of a scene object, relative to its
/// parent. World values are derived through the parent chain; the world matrix is kept until
/// this transform, an ancestor or the parent itself changes. Main thread only.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(&owner) {}

    Vec3 localPosition() const { return m_localPosition; }
    void setLocalPosition(Vec3 p) {
        m_localPosition = p;
        m_localDirty = true;
    }
    /// Euler angles in degrees, applied Z, then X, then Y (yaw last).
    Vec3 localEulerAngles() const { return m_localEuler; }
    void setLocalEulerAngles(Vec3 degrees) {
        m_localEuler = degrees;
        m_localDirty = true;
    }
    Vec3 localScale() const { return m_localScale; }
    void setLocalScale(Vec3 s) {
        m_localScale = s;
        m_localDirty = true;
    }

    Mat4 localToWorld() const { return world(); }
    Vec3 position() const;
    void setPosition(Vec3 world);
    /// World Euler angles, exact for rotations about the vertical axis.
    Vec3 eulerAngles() const;
    void setEulerAngles(Vec3 worldDegrees);
    /// Unit vector of local +z in world space.
    Vec3 forward() const;
    /// World scale, ignoring rotation skew.
    Vec3 lossyScale() const;
    void rotate(Vec3 eulerDegrees) {
        m_localEuler += eulerDegrees;
        m_localDirty = true;
    }
    void lookAt(Vec3 worldTarget);

    GameObject& gameObject() const { return *m_owner; }

private:
    /// The kept world matrix, brought up to date first.
    const Mat4& world() const;

    GameObject* m_owner;
    Vec3 m_localPosition;
    Vec3 m_localEuler;
    Vec3 m_localScale = Vec3::one();

    // The kept world matrix is valid while the locals are unchanged and it was made from the
    // current parent's matrix as it is now: every new world matrix gets a stamp of its own,
    // so a change anywhere up the chain reaches the children without visiting them.
    mutable Mat4 m_world;
    mutable bool m_localDirty = true;
    mutable uint64_t m_worldStamp = 0;
    mutable const Transform* m_worldParent = nullptr;
    mutable uint64_t m_parentStamp = 0;
};

} // namespace ghost
