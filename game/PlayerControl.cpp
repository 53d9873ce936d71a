/*
 * Turns taps, held keys and sticks into goals for the nav agent, and trigger contacts into what
 * happens to the level. Each update takes a tap first, then steering, then checks arrival and
 * refreshes the drawn path, so a steered goal replaces one tapped in the same frame. Contacts come
 * in separately through onTriggerEnter and are sorted by tag; their outcome goes to
 * GameManager::instance. A radar or tripod contact sets isEnded, which shuts out taps, steering
 * and the path line until start runs again.
 */
#include "game/PlayerControl.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/ads/AdSurface.h"
#include "engine/camera/Camera.h"
#include "engine/haptics/Haptics.h"
#include "engine/input/Input.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsSystem.h"
#include "game/CoinWallet.h"
#include "game/DestroyEnemy.h"
#include "game/GameManager.h"

namespace ghost::game {

void PlayerControl::start() {
    isEnded = false;
    navMeshAgent = gameObject().getComponentRef<NavMeshAgent>();
    animator = gameObject().getComponentRef<Animator>();
}

void PlayerControl::update() {
    auto& input = Input::of(engine());
    // A full-screen ad covers the level; a tap on it is not meant for the ghost.
    if (input.pointerDown() && !isEnded && !ads::fullScreenAdShowing()) handleTap();
    if (!isEnded && !ads::fullScreenAdShowing()) steer();

    // A missing path counts as arrived, so a ghost at rest gets these settings again every frame;
    // only work that may be repeated belongs here.
    if (auto* agent = navMeshAgent.get(); agent && hasArrived(*agent)) {
        if (auto* a = animator.get()) a->setBool("isRunning", false);
        if (auto* m = marker.get()) m->setActive(false);
    }
    showPath();
}

bool PlayerControl::hasArrived(const NavMeshAgent& agent) const {
    // The agent halts at its stopping distance give or take rounding, and then drops its path;
    // a stopped agent keeps it, so a spooked ghost has not arrived.
    if (!agent.hasPath()) return true;
    // With a stopping distance of 0.5, a ghost 0.505 m from its goal has arrived and one 0.52 m
    // away has not.
    const float reach = agent.stoppingDistance() + ARRIVAL_TOLERANCE;
    return Vec3::distance(agent.destination(), transform().position()) <= reach;
}

void PlayerControl::handleTap() {
    auto* camera = Camera::main();
    if (!camera) return;
    Ray ray = camera->screenPointToRay(Input::of(engine()).pointerPosition());
    RaycastHit hit;
    // A tap that hits nothing returns before any change, so the earlier goal, marker and animation
    // carry on.
    if (!PhysicsSystem::of(engine()).raycast(ray, hit)) return;

    if (auto* m = marker.get()) {
        m->setActive(true);
        m->transform().setPosition(hit.point);
    }
    if (auto* agent = navMeshAgent.get()) {
        // spook() leaves the agent stopped; the release lifts that hold so the new goal can move
        // the ghost.
        agent->release();
        agent->setDestination(hit.point);
    }
    if (auto* a = animator.get()) a->setBool("isRunning", true);
}

void PlayerControl::steer() {
    const Vec2 axis = Input::of(engine()).moveAxis();
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y);
    auto* agent = navMeshAgent.get();
    if (agent == nullptr) return;
    // A pause counts as letting go. The ghost's own position becomes the goal once, and clearing
    // m_steering keeps later resting frames from overwriting a tapped goal.
    if (length < STEER_DEAD || engine().paused()) {
        if (m_steering) {
            m_steering = false;
            agent->setDestination(transform().position());
        }
        return;
    }
    // The camera looks straight down with world +z up the screen, so down the screen is -z.
    const Vec3 here = transform().position();
    // Caps the lead at STEER_AHEAD on diagonals: axis (1, 1) has length 1.414, so reach is about
    // 1.06 and the goal lies 1.5 m away. A half push of length 0.5 leads by 0.75 m. The dead zone
    // above rules out a division by zero.
    const float reach = STEER_AHEAD * std::min(length, 1.0f) / length;
    const Vec3 goal{here.x + axis.x * reach, here.y, here.z - axis.y * reach};
    m_steering = true;
    if (auto* m = marker.get()) m->setActive(false);
    agent->release();
    agent->setDestination(goal);
    if (auto* a = animator.get()) a->setBool("isRunning", true);
}

void PlayerControl::onTriggerEnter(Collider& other) {
    // Contacts count whatever the state; GameManager keeps a level from ending twice.
    GameObject& object = other.gameObject();
    if (object.compareTag("Hunter")) {
        spook(object);
    } else if (object.compareTag("Radar")) {
        // The radar hangs under its hunter, and seen() needs the hunter; a radar without a parent
        // is ignored.
        if (auto* hunter = object.parent()) seen(*hunter);
    } else if (object.compareTag("Tripod")) {
        hitTripod();
    } else if (object.compareTag("Coin")) {
        collect(object);
    }
}

void PlayerControl::spook(GameObject& hunter) {
    auto* remover = hunter.getComponent<DestroyEnemy>();
    // A dying hunter was spooked already: touching it again would sound and blast once more.
    if (remover != nullptr && remover->dying()) return;
    if (auto* a = animator.get()) a->setTrigger("kill");
    if (blast) {
        GameObject& effect = blast(hunter);
        // Detached so the effect neither follows the hunter nor goes when it is removed. The scale
        // is set after that, when no parent's scale multiplies it.
        effect.setParent(nullptr, true);
        effect.transform().setLocalScale({BLAST_SCALE, BLAST_SCALE, BLAST_SCALE});
    }
    if (auto* hunterAnimator = hunter.getComponent<Animator>()) hunterAnimator->setBool("Death", true);
    if (auto* gm = GameManager::instance.get()) gm->spooked();
    // The spook stops the ghost where it is; the player taps again to move on.
    if (auto* agent = navMeshAgent.get()) agent->stop();
    if (auto* m = marker.get()) m->setActive(false);
    if (auto* walker = hunter.getComponent<WaypointWalker>()) walker->stop();
    // The radar has to be the hunter's first child: with another child in front, that one would be
    // switched off and the cone would still catch the ghost.
    if (auto* radar = hunter.child(0)) radar->setActive(false);
    if (remover != nullptr) remover->startTask(remover->DieWait());
    Haptics::rigidImpact();
}

void PlayerControl::seen(GameObject& hunter) {
    stopAndHideMarker();
    if (auto* walker = hunter.getComponent<WaypointWalker>()) walker->stop();
    if (auto* hunterAnimator = hunter.getComponent<Animator>()) hunterAnimator->setBool("isSeen", true);
    Haptics::heavyImpact();
    if (auto* gm = GameManager::instance.get()) {
        // The cause is written before Die() so it is in place when the level ends; the finished
        // check keeps a late contact from changing the cause of a level already decided.
        if (!gm->finished) gm->caughtBy = GameManager::CaughtBy::Lantern;
        gm->Die();
    }
    isEnded = true;
}

void PlayerControl::hitTripod() {
    stopAndHideMarker();
    Haptics::heavyImpact();
    if (auto* gm = GameManager::instance.get()) {
        if (!gm->finished) gm->caughtBy = GameManager::CaughtBy::Tripod;
        gm->Die();
    }
    isEnded = true;
}

void PlayerControl::collect(GameObject& coin) {
    // A coin marked for destruction can still report a contact; this check keeps it from paying
    // twice.
    if (coin.destroyPending()) return;
    CoinWallet::add(COINS_PER_COIN);
    if (auto* gm = GameManager::instance.get()) gm->CollectCoin();
    engine().destroy(coin);
}

// Shared by both ways of being caught. spook() stops the agent by itself, since isDead must not be
// set there.
void PlayerControl::stopAndHideMarker() {
    if (auto* agent = navMeshAgent.get()) agent->stop();
    if (auto* a = animator.get()) a->setBool("isDead", true);
    if (auto* m = marker.get()) m->setActive(false);
}

void PlayerControl::showPath() {
    auto* line = pathLine.get();
    if (!line) return;
    auto* agent = navMeshAgent.get();
    // The points are cleared rather than left alone, or the last path would stay drawn after the
    // ghost stops, arrives or is caught.
    if (!agent || isEnded || agent->isStopped() || !agent->hasPath()) {
        line->points.clear();
        return;
    }
    line->points = agent->pathCorners();
}

} // namespace ghost::game
