/*
 * Turns a LevelDef into scene objects under one "Level" root, so the whole level hangs from a
 * single object. Plan coordinates become points on the ground at height zero; the ground and the
 * obstacles get solid boxes, while coins, tripods, hunters and the ghost get trigger spheres at a
 * shared height. Tags such as "Hunter" and "Coin" are how other code finds these objects, as the
 * HUD does for its count. The ghost is made last, and it stays inactive until its components and
 * references are complete.
 */
#include "game/LevelBuilder.h"

#include <string>

#include "engine/anim/Animator.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/navigation/NavMeshObstacle.h"
#include "engine/physics/Collider.h"
#include "game/AnimatorPose.h"
#include "game/CharacterData.h"
#include "game/CharacterSkin.h"
#include "game/DestroyEnemy.h"
#include "game/Looks.h"
#include "game/PlayerControl.h"

namespace ghost::game {

namespace {

using M = LevelMetrics;

// A level file's second coordinate is depth: the point {3, -2} becomes {3, 0, -2} in the world.
Vec3 onGround(Vec2 p) {
    return {p.x, 0.0f, p.y};
}

// Gives an object a trigger sphere, which reports contact without blocking. The centres share one
// height, so between objects standing on the ground the contact depends on the flat distance
// alone: the ghost (0.35) and a coin (0.3) touch once they are 0.65 m apart.
SphereCollider& body(GameObject& object, float radius) {
    auto& collider = object.addComponent<SphereCollider>(radius);
    collider.setTrigger(true);
    collider.setCenter({0.0f, M::BODY_HEIGHT, 0.0f});
    return collider;
}

void addHunter(Engine& engine, GameObject& root, const HunterDef& def, size_t index) {
    auto& hunter = engine.createObject("Hunter " + std::to_string(index + 1), &root);
    hunter.setTag("Hunter");
    hunter.transform().setPosition(onGround(def.start));
    // Parsed levels have at least one waypoint for each hunter, but a LevelDef filled in by code
    // may not, and front() on an empty list is undefined.
    if (!def.waypoints.empty()) hunter.transform().lookAt(onGround(def.waypoints.front()));

    // The radar comes first among the children: a spook switches off child 0.
    auto& radar = engine.createObject("Radar", &hunter);
    radar.setTag("Radar");
    // As a child of the hunter, the radar sector moves and turns with it. The drawn radar below
    // takes the same radius and angle, so the two must be changed together for the player to see
    // what the hunter covers.
    radar.addComponent<SectorCollider>(def.radar.radius, def.radar.angle).setTrigger(true);
    looks::radar(radar, def.radar.radius, def.radar.angle);

    looks::hunter(hunter);
    body(hunter, M::HUNTER_RADIUS);
    // The HUD reads "Death" from this animator to leave a spooked hunter out of its count.
    hunter.addComponent<Animator>();
    std::vector<Vec3> points;
    for (Vec2 p : def.waypoints)
        points.push_back(onGround(p));
    hunter.addComponent<WaypointWalker>(std::move(points), def.speed);
    hunter.addComponent<DestroyEnemy>();
    hunter.addComponent<AnimatorPose>(AnimatorPose::Kind::Hunter);
}

void addGhost(Engine& engine, GameObject& root, const LevelDef& level) {
    // The marker and the path line belong to the root, not to the ghost, so they do not move along
    // with it.
    auto& marker = engine.createObject("Marker", &root);
    looks::marker(marker);
    marker.setActive(false);

    auto& pathLine = engine.createObject("Path", &root);
    auto& pathShape = looks::path(pathLine);

    auto& ghost = engine.createObject("Ghost", &root);
    // Kept inactive while it is put together, so that its components start work only with their
    // references filled in. PlayerControl needs the marker, the path line and the blast maker set
    // before the ghost is switched on at the end.
    ghost.setActive(false);
    ghost.setTag("Player");
    ghost.transform().setPosition(onGround(level.ghostStart));
    auto& agent = ghost.addComponent<NavMeshAgent>();
    agent.setSpeed(M::GHOST_SPEED);
    agent.setStoppingDistance(M::GHOST_STOPPING_DISTANCE);
    agent.setAngularSpeed(0.0f);
    ghost.addComponent<Animator>();
    body(ghost, M::GHOST_RADIUS);

    auto& skin = ghost.addComponent<CharacterSkin>();
    // Every character's model is created now and left hidden. Characters keeps the order of
    // shippedCharacters(), so an index into one fits the other; filtering or sorting here would
    // break that match.
    for (const auto& def : shippedCharacters()) {
        auto& model = engine.createObject("Character " + def.name, &ghost);
        looks::character(model, def, false);
        model.setActive(false);
        skin.Characters.push_back(model.ref());
    }
    ghost.addComponent<AnimatorPose>(AnimatorPose::Kind::Ghost);

    auto& control = ghost.addComponent<PlayerControl>();
    control.marker = marker.ref();
    control.pathLine = ComponentRef<Shape>(std::static_pointer_cast<Shape>(pathShape.shared_from_this()));
    // The lambda captures nothing and takes the engine from the parent it is given, so it holds no
    // reference to this function's locals and can be called long after the level is built.
    control.blast = [](GameObject& parent) -> GameObject& {
        auto& effect = parent.engine().createObject("Blast", &parent);
        looks::blast(effect);
        effect.addComponent<BlastFade>();
        return effect;
    };
    ghost.setActive(true);
}

} // namespace

GameObject& instantiateLevel(Engine& engine, const LevelDef& level) {
    auto& root = engine.createObject("Level");

    auto& ground = engine.createObject("Ground", &root);
    auto& groundBox =
        ground.addComponent<BoxCollider>(Vec3{level.groundSize.x, M::GROUND_THICKNESS, level.groundSize.y});
    groundBox.setTrigger(false);
    // Sinks the box by half its thickness so that its upper face lies at height 0, where
    // everything else stands: 0.2 m thick and centred at -0.1, it spans -0.2 to 0.
    groundBox.setCenter({0.0f, -M::GROUND_THICKNESS * 0.5f, 0.0f});
    looks::ground(ground, level.groundSize);

    for (size_t i = 0; i < level.obstacles.size(); ++i) {
        const auto& def = level.obstacles[i];
        auto& obstacle = engine.createObject("Obstacle " + std::to_string(i + 1), &root);
        obstacle.transform().setPosition(onGround(def.position));
        auto& box = obstacle.addComponent<BoxCollider>(Vec3{def.size.x, def.height, def.size.y});
        box.setTrigger(false);
        // Raised by half its height so that it stands on the ground: a box 1.5 m high is centred
        // at 0.75.
        box.setCenter({0.0f, def.height * 0.5f, 0.0f});
        obstacle.addComponent<NavMeshObstacle>();
        looks::obstacle(obstacle, def.size);
    }

    for (size_t i = 0; i < level.coins.size(); ++i) {
        auto& coin = engine.createObject("Coin " + std::to_string(i + 1), &root);
        coin.setTag("Coin");
        coin.transform().setPosition(onGround(level.coins[i]));
        body(coin, M::COIN_RADIUS);
        looks::coin(coin);
    }
    for (size_t i = 0; i < level.tripods.size(); ++i) {
        auto& tripod = engine.createObject("Tripod " + std::to_string(i + 1), &root);
        tripod.setTag("Tripod");
        tripod.transform().setPosition(onGround(level.tripods[i]));
        body(tripod, M::TRIPOD_RADIUS);
        looks::tripod(tripod);
    }
    for (size_t i = 0; i < level.hunters.size(); ++i)
        addHunter(engine, root, level.hunters[i], i);
    addGhost(engine, root, level);
    return root;
}

} // namespace ghost::game
