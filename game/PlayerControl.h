#pragma once

#include <functional>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/render/Shape.h"

namespace ghost::game {

/// The player's ghost: a tap sets a goal on the level and the agent runs there; what the
/// ghost touches decides the level (a hunter is spooked, a radar or a tripod kills, a coin
/// pays 10). Lives on the ghost's scene object; reports to GameManager::instance.
class PlayerControl : public Component {
public:
    static constexpr int COINS_PER_COIN = 10;
    static constexpr float BLAST_SCALE = 2.0f;
    /// Metres beyond the agent's stopping distance that still count as at the goal.
    static constexpr float ARRIVAL_TOLERANCE = 0.01f;
    /// How far ahead of the ghost a held key or stick sets its goal. [Units: m]
    static constexpr float STEER_AHEAD = 1.5f;
    /// Steering shorter than this is the stick at rest. [Limit: 0..1]
    static constexpr float STEER_DEAD = 0.2f;

    void start() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;

    ComponentRef<NavMeshAgent> navMeshAgent; ///< from the ghost's own object at start
    ComponentRef<Animator> animator;         ///< from the ghost's own object at start
    ObjectRef marker;
    /// Makes the effect shown at a spooked hunter, as a child of the object given.
    std::function<GameObject&(GameObject& parent)> blast;
    bool isEnded = false;
    /// Where the planned path is offered to the front end, drawn faintly; may be none.
    ComponentRef<Shape> pathLine;

private:
    void handleTap();
    /// Keys and sticks: the goal runs ahead of the ghost while they are held, and the ghost
    /// stops where it is when they are let go.
    void steer();
    bool hasArrived(const NavMeshAgent& agent) const;
    void spook(GameObject& hunter);
    void seen(GameObject& hunter);
    void hitTripod();
    void collect(GameObject& coin);
    void stopAndHideMarker();
    void showPath();
    bool m_steering = false;
};

} // namespace ghost::game
