/*
 * Turns animator flags into what is drawn, anew on each update, and runs the timed fade of a
 * blast.
 */
#include "game/AnimatorPose.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/render/Figure.h"
#include "engine/render/Shape.h"

namespace ghost::game {

void AnimatorPose::update() {
    auto* animator = gameObject().getComponent<Animator>();
    if (!animator) return;
    const char* pose = "idle";
    if (m_kind == Kind::Ghost) {
        if (animator->getBool("isDead"))
            pose = "dead";
        else if (animator->getBool("isRunning"))
            pose = "run";
        // The ghost's figures sit on its direct children, whereas a hunter carries its own.
        for (auto* child : gameObject().children())
            if (auto* look = child->getComponent<Figure>()) look->pose = pose;
    } else {
        // Kept apart from the pose: a hunter with both flags set looks spooked, yet its radar, the
        // first child, still flashes.
        bool seen = animator->getBool("isSeen");
        if (animator->getBool("Death"))
            pose = "spooked";
        else if (seen)
            pose = "seen";
        if (auto* look = gameObject().getComponent<Figure>()) look->pose = pose;
        if (auto* radar = gameObject().child(0))
            if (auto* shape = radar->getComponent<Shape>()) shape->flash = seen;
    }
}

void BlastFade::update() {
    m_age += engine().time().deltaTime;
    // At 0.25 s the opacity is 0.75. Past the end it is held at 0, since a late frame would make
    // it negative.
    if (auto* look = gameObject().getComponent<Figure>())
        look->opacity = static_cast<float>(m_age >= SECONDS ? 0.0 : 1.0 - m_age / SECONDS);
    if (m_age >= SECONDS && !gameObject().destroyPending()) engine().destroy(gameObject());
}

} // namespace ghost::game
