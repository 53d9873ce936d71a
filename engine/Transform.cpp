/*
 * Derives world values from local ones through the parent chain. world() rebuilds its matrix
 * lazily, and the setters for world values convert to local ones, which marks the matrix stale.
 * Angles and scales are combined per component along the chain without using the matrix.
 */
#include "engine/Transform.h"

#include "engine/GameObject.h"

namespace ghost {

namespace {
const Transform* parentTransform(const GameObject& owner) {
    return owner.parent() ? &owner.parent()->transform() : nullptr;
}

/// Stamps of world matrices; 0 is never given, so a fresh transform is never taken as valid.
uint64_t g_lastWorldStamp = 0;
} // namespace

const Mat4& Transform::world() const {
    const Transform* p = parentTransform(*m_owner);
    // The parent's matrix is brought up to date first, so its stamp tells whether ours is stale.
    const Mat4* parentWorld = p ? &p->world() : nullptr;
    const uint64_t parentStamp = p ? p->m_worldStamp : 0;
    // If the parent was at stamp 5 when this matrix was made and has since been rebuilt as 8, the
    // stamps differ and the child is rebuilt too. Without a parent the stamp is 0.
    if (!m_localDirty && m_worldStamp != 0 && m_worldParent == p && m_parentStamp == parentStamp)
        return m_world;
    Mat4 local = Mat4::trs(m_localPosition, m_localEuler, m_localScale);
    m_world = parentWorld ? *parentWorld * local : local;
    m_localDirty = false;
    m_worldParent = p;
    m_parentStamp = parentStamp;
    m_worldStamp = ++g_lastWorldStamp;
    return m_world;
}

Vec3 Transform::position() const {
    // The local position lives in the parent's space, so the parent's matrix is enough and this
    // object's own is not rebuilt.
    if (const Transform* p = parentTransform(*m_owner)) return p->world().transformPoint(m_localPosition);
    return m_localPosition;
}

void Transform::setPosition(Vec3 world) {
    if (const Transform* p = parentTransform(*m_owner)) {
        setLocalPosition(p->world().inverse().transformPoint(world));
        return;
    }
    setLocalPosition(world);
}

Vec3 Transform::eulerAngles() const {
    Vec3 e = m_localEuler;
    for (const GameObject* o = m_owner->parent(); o; o = o->parent())
        e += o->transform().localEulerAngles();
    return e;
}

void Transform::setEulerAngles(Vec3 worldDegrees) {
    Vec3 parentEuler;
    if (const Transform* p = parentTransform(*m_owner)) parentEuler = p->eulerAngles();
    // Subtracts the same sum that eulerAngles() adds, so reading the angles back gives the value
    // set, up to rounding.
    setLocalEulerAngles(worldDegrees - parentEuler);
}

Vec3 Transform::forward() const {
    return world().transformVector({0.0f, 0.0f, 1.0f}).normalized();
}

Vec3 Transform::lossyScale() const {
    Vec3 s = m_localScale;
    for (const GameObject* o = m_owner->parent(); o; o = o->parent()) {
        Vec3 ps = o->transform().localScale();
        s = {s.x * ps.x, s.y * ps.y, s.z * ps.z};
    }
    return s;
}

void Transform::lookAt(Vec3 worldTarget) {
    Vec3 d = worldTarget - position();
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    // A target at this very position gives no direction, so the rotation stays as it was.
    if (horizontal == 0.0f && d.y == 0.0f) return;
    const float yaw = std::atan2(d.x, d.z) * RAD_TO_DEG;
    // An offset of (0, 1, 1) gives yaw 0 and pitch -45: looking up is a negative pitch.
    const float pitch = std::atan2(-d.y, horizontal) * RAD_TO_DEG;
    setEulerAngles({pitch, yaw, 0.0f});
}

} // namespace ghost
