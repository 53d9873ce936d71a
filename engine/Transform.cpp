#include "engine/Transform.h"

#include "engine/GameObject.h"

namespace ghost {

namespace {
const Transform* parentTransform(const GameObject& owner) {
    return owner.parent() ? &owner.parent()->transform() : nullptr;
}
} // namespace

Mat4 Transform::localToWorld() const {
    Mat4 local = Mat4::trs(m_localPosition, m_localEuler, m_localScale);
    if (const Transform* p = parentTransform(*m_owner)) return p->localToWorld() * local;
    return local;
}

Vec3 Transform::position() const {
    if (const Transform* p = parentTransform(*m_owner))
        return p->localToWorld().transformPoint(m_localPosition);
    return m_localPosition;
}

void Transform::setPosition(Vec3 world) {
    if (const Transform* p = parentTransform(*m_owner)) {
        m_localPosition = p->localToWorld().inverse().transformPoint(world);
        return;
    }
    m_localPosition = world;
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
    m_localEuler = worldDegrees - parentEuler;
}

Vec3 Transform::forward() const {
    return localToWorld().transformVector({0.0f, 0.0f, 1.0f}).normalized();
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
    if (horizontal == 0.0f && d.y == 0.0f) return;
    const float yaw = std::atan2(d.x, d.z) * RAD_TO_DEG;
    const float pitch = std::atan2(-d.y, horizontal) * RAD_TO_DEG;
    setEulerAngles({pitch, yaw, 0.0f});
}

} // namespace ghost
