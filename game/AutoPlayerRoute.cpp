// The bot's route planning: what it reads of the level, where the hunters and their radars
// will be, which paths stay unseen, and which goal is worth a tap.
#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "game/AutoPlayer.h"
#include "game/AutoPlayerGeometry.h"
#include "game/LevelBuilder.h"

namespace ghost::game {

namespace {

using M = LevelMetrics;
using autoplay::flat;
using autoplay::flatDistance;

// Clearances are on the ground, beyond the ghost's own radius.
/// Kept from a radar's edge. [Units: m] [Limit: >= 0]
constexpr float RADAR_MARGIN = 0.35f;
/// Kept from the radar of the hunter the ghost runs at: less, so it can come in from behind.
/// [Units: m] [Limit: 0 to RADAR_MARGIN]
constexpr float TARGET_RADAR_MARGIN = 0.12f;
/// Kept from a tripod's edge. [Units: m] [Limit: >= 0]
constexpr float TRIPOD_MARGIN = 0.2f;
/// Added, for rounding, to the reach beyond which a hunter surely cannot see the ghost.
/// [Units: m] [Limit: >= 0]
constexpr float SURE_SLACK = 0.05f;
/// How far the two bodies must overlap before a run counts as touching its target.
/// [Units: m] [Limit: >= 0]
constexpr float CONTACT_DEPTH = 0.05f;

/// Longest stretch of a path between two checks. [Units: m] [Limit: > 0]
constexpr float SAMPLE_STEP = 0.25f;
/// How much earlier or later than foreseen a hunter may turn. [Units: s] [Limit: >= 0]
constexpr double TIME_SLACK = 0.25;
/// A tap moves the ghost from the frame after next. [Units: s] [Limit: >= 0]
constexpr double TAP_LATENCY = 0.05;
/// How long after its arrival the ghost must stay unseen where a path ends. [Units: s] [Limit: >= 0]
constexpr double STAND_WATCH = 1.2;
constexpr double STAND_WATCH_STEP = 0.1; ///< [Units: s] [Limit: > 0]

// Scores of the goals, in points; of the safe goals, the highest is tapped.
constexpr float HUNTER_SCORE = 100.0f; ///< running at a hunter to spook it
constexpr float COIN_SCORE = 70.0f;    ///< picking up a coin
constexpr float LOOKOUT_SCORE = 40.0f; ///< waiting behind or beside a hunter
constexpr float HOLD_SCORE = 0.0f;     ///< staying put when no goal is safe
constexpr float REFUGE_SCORE = -10.0f; ///< fleeing to the safest spot near by
/// Taken off a goal's score for each metre of its path. [Units: points/m] [Limit: >= 0]
constexpr float SCORE_PER_METRE = 2.0f;
/// Largest random change of a score, either way, so that goals of equal worth are not always
/// taken in the same order. [Units: points] [Limit: >= 0]
constexpr float SCORE_JITTER = 0.5f;

/// Rounds of foreseeing where a walking hunter is by the time the ghost gets there. [Limit: >= 0]
constexpr int MEET_ROUNDS = 3;
/// How far behind its centre a hunter is met, so the ghost comes in from its back. [Units: m]
constexpr float MEET_BEHIND = 0.25f;
/// Lookouts are placed around where a hunter will be this long from now. [Units: s] [Limit: >= 0]
constexpr double LOOKOUT_AHEAD = 1.0;
// Where the lookouts lie from a hunter, in metres behind it along its heading and beside it.
constexpr float LOOKOUT_BEHIND_NEAR = 1.6f;
constexpr float LOOKOUT_BEHIND_FAR = 2.6f;
constexpr float LOOKOUT_SIDE = 2.2f;
constexpr float LOOKOUT_SIDE_BEHIND = 1.0f;

/// Staying put is safe when nothing catches the ghost there for this long. [Units: s] [Limit: >= 0]
constexpr double HOLD_WATCH = 1.5;
constexpr double HOLD_WATCH_STEP = 0.1; ///< [Units: s] [Limit: > 0]
/// Refuges are sought on a square grid around the ghost, this far to each side. [Units: m] [Limit: >= 0]
constexpr float REFUGE_REACH = 6.0f;
constexpr float REFUGE_STEP = 1.5f; ///< between the grid's points [Units: m] [Limit: > 0]
/// A refuge is judged by its worst clearance between these two times from now. [Units: s] [Limit: >= 0]
constexpr double REFUGE_WATCH_FROM = 0.2;
constexpr double REFUGE_WATCH = 2.0;
constexpr double REFUGE_WATCH_STEP = 0.3; ///< [Units: s] [Limit: > 0]

Vec3 rotateFlat(Vec3 d, float radians) {
    float c = std::cos(radians), s = std::sin(radians);
    return {d.x * c - d.z * s, 0.0f, d.x * s + d.z * c};
}

float segmentDistance(Vec3 v, Vec3 edge, float length) {
    float along = std::clamp(Vec3::dot(v, edge), 0.0f, length);
    return (v - edge * along).length();
}

/// Distance on the ground from q to a sector (apex, unit forward, radius, full angle).
float sectorDistance(Vec3 q, Vec3 apex, Vec3 forward, float radius, float angleDegrees) {
    Vec3 v = flat(q - apex);
    float d = v.length();
    if (d < 1e-5f) return 0.0f;
    float half = angleDegrees * 0.5f * DEG_TO_RAD;
    float cosAngle = std::clamp(Vec3::dot(v * (1.0f / d), forward), -1.0f, 1.0f);
    if (std::acos(cosAngle) <= half) return std::max(0.0f, d - radius);
    return std::min(segmentDistance(v, rotateFlat(forward, half), radius),
                    segmentDistance(v, rotateFlat(forward, -half), radius));
}

bool alive(const GameObject& hunter) {
    const GameObject* radar = hunter.child(0);
    return hunter.activeInHierarchy() && radar && radar->activeSelf();
}

} // namespace

void AutoPlayer::observe() {
    m_hunters.clear();
    m_tripods.clear();
    m_coins.clear();
    for (GameObject* object : m_engine->allObjects()) {
        if (!object->activeInHierarchy()) continue;
        if (object->compareTag("Hunter")) {
            if (!alive(*object)) continue;
            auto* sector = object->child(0)->getComponent<SectorCollider>();
            // Without a radar it cannot see the ghost; the game's hunters always have one.
            if (!sector) continue;
            HunterView view;
            view.position = flat(object->transform().position());
            view.forward = sector->worldDirection();
            view.radarRadius = sector->worldRadius();
            view.radarAngle = sector->angle();
            auto* walker = object->getComponent<WaypointWalker>();
            view.walking = walker && !walker->isStopped() && !walker->points().empty();
            if (view.walking) {
                view.speed = walker->speed();
                view.targetIndex = walker->targetIndex() % walker->points().size();
                for (Vec3 point : walker->points())
                    view.points.push_back(flat(point));
            }
            m_hunters.push_back(std::move(view));
        } else if (object->compareTag("Tripod")) {
            m_tripods.push_back(object->transform().position());
        } else if (object->compareTag("Coin") && !object->destroyPending()) {
            m_coins.push_back(flat(object->transform().position()));
        }
    }
}

void AutoPlayer::predictHunter(const HunterView& hunter, double seconds, Vec3& position, Vec3& forward) {
    position = hunter.position;
    forward = hunter.forward;
    if (!hunter.walking || seconds <= 0.0) return;

    const auto& points = hunter.points;
    size_t index = hunter.targetIndex;
    float remaining = hunter.speed * static_cast<float>(seconds);
    for (size_t guard = 0; guard < points.size() * 64 && remaining > 0.0f; ++guard) {
        Vec3 segment = points[index] - position;
        float length = segment.length();
        if (length > 1e-4f) forward = segment * (1.0f / length);
        if (length >= remaining) {
            position += forward * remaining;
            break;
        }
        position = points[index];
        remaining -= length;
        index = (index + 1) % points.size();
    }
}

float AutoPlayer::danger(Vec3 point, double atSeconds, const HunterView* target,
                         const HunterView* exclude) const {
    float clearance = 1e9f;
    for (const HunterView& hunter : m_hunters) {
        if (&hunter == exclude) continue;
        Vec3 position, forward;
        predictHunter(hunter, atSeconds, position, forward);
        float margin = &hunter == target ? TARGET_RADAR_MARGIN : RADAR_MARGIN;
        float d = sectorDistance(point, position, forward, hunter.radarRadius, hunter.radarAngle);
        clearance = std::min(clearance, d - (M::GHOST_RADIUS + margin));
    }
    for (Vec3 tripod : m_tripods) {
        float d = flatDistance(point, tripod);
        clearance = std::min(clearance, d - (M::TRIPOD_RADIUS + M::GHOST_RADIUS + TRIPOD_MARGIN));
    }
    return clearance;
}

bool AutoPlayer::caught(Vec3 point, double atSeconds, const HunterView* target,
                        const HunterView* exclude) const {
    // A hunter walks at most speed * t from where it stands, and no point of its radar lies
    // farther than the radius from it.
    for (const HunterView& hunter : m_hunters) {
        if (&hunter == exclude) continue;
        float margin = &hunter == target ? TARGET_RADAR_MARGIN : RADAR_MARGIN;
        float reach = hunter.radarRadius + M::GHOST_RADIUS + margin + SURE_SLACK;
        if (hunter.walking) reach += hunter.speed * static_cast<float>(atSeconds);
        if (flatDistance(point, hunter.position) > reach) continue;
        Vec3 position, forward;
        predictHunter(hunter, atSeconds, position, forward);
        float d = sectorDistance(point, position, forward, hunter.radarRadius, hunter.radarAngle);
        if (d - (M::GHOST_RADIUS + margin) < 0.0f) return true;
    }
    for (Vec3 tripod : m_tripods) {
        float d = flatDistance(point, tripod);
        if (d - (M::TRIPOD_RADIUS + M::GHOST_RADIUS + TRIPOD_MARGIN) < 0.0f) return true;
    }
    return false;
}

bool AutoPlayer::pathSafe(Vec3 from, Vec3 goal, const HunterView* target, std::vector<Vec3>& corners,
                          float& length) const {
    const NavMesh* mesh = NavigationSystem::of(*m_engine).mesh();
    corners.clear();
    bool partial = false;
    if (!mesh || !mesh->findPath(from, goal, corners, &partial).ok() || corners.empty() || partial)
        return false;
    length = 0.0f;
    double t = TAP_LATENCY;
    if (caught(from, 0.0, target)) return false;
    Vec3 standing = corners.back();
    bool contact = false;
    for (size_t i = 1; i < corners.size() && !contact; ++i) {
        Vec3 a = corners[i - 1], b = corners[i];
        float segment = flatDistance(a, b);
        int samples = std::max(1, static_cast<int>(std::ceil(segment / SAMPLE_STEP)));
        for (int s = 1; s <= samples; ++s) {
            float f = static_cast<float>(s) / static_cast<float>(samples);
            Vec3 q = Vec3::lerp(a, b, f);
            double at = t + (length + segment * f) / M::GHOST_SPEED;
            if (target) {
                // Touching the target spooks it and switches its radar off: the rest of the
                // way is never run.
                Vec3 position, forward;
                predictHunter(*target, at, position, forward);
                if (flatDistance(q, position) < M::HUNTER_RADIUS + M::GHOST_RADIUS - CONTACT_DEPTH) {
                    standing = q;
                    length += segment * f;
                    contact = true;
                    break;
                }
            }
            // A turn a moment earlier or later than foreseen must not catch the ghost either.
            for (double slack : {0.0, -TIME_SLACK, TIME_SLACK})
                if (caught(q, std::max(0.0, at + slack), target)) return false;
        }
        if (!contact) length += segment;
    }
    // The ghost stands at its goal afterwards (a spook stops it too): it must stay unseen.
    double arrival = t + length / M::GHOST_SPEED;
    for (double extra = STAND_WATCH_STEP; extra <= STAND_WATCH; extra += STAND_WATCH_STEP)
        if (caught(standing, arrival + extra, nullptr, target)) return false;
    return true;
}

AutoPlayer::Plan AutoPlayer::choose(Vec3 p) {
    std::uniform_real_distribution<float> jitter(-SCORE_JITTER, SCORE_JITTER);
    Plan best;
    std::vector<Vec3> corners;
    auto consider = [&](Vec3 goal, float score, const HunterView* target) {
        // Not even the largest jitter would lift it above the best: no path is worked out.
        if (best.valid && score + SCORE_JITTER <= best.score) return;
        float length = 0.0f;
        if (!pathSafe(p, goal, target, corners, length)) return;
        score -= length * SCORE_PER_METRE;
        score += jitter(m_random);
        if (!best.valid || score > best.score) best = {corners.back(), score, true};
    };

    for (const HunterView& h : m_hunters) {
        Vec3 position, forward;
        double t = flatDistance(p, h.position) / M::GHOST_SPEED;
        for (int i = 0; i < MEET_ROUNDS; ++i) {
            predictHunter(h, t + TAP_LATENCY, position, forward);
            t = flatDistance(p, position) / M::GHOST_SPEED;
        }
        consider(position - forward * MEET_BEHIND, HUNTER_SCORE, &h);
    }
    for (Vec3 coin : m_coins)
        consider(coin, COIN_SCORE, nullptr);
    for (const HunterView& h : m_hunters) {
        Vec3 position, forward;
        predictHunter(h, LOOKOUT_AHEAD, position, forward);
        Vec3 side{forward.z, 0.0f, -forward.x};
        for (Vec3 offset : {forward * -LOOKOUT_BEHIND_NEAR, forward * -LOOKOUT_BEHIND_FAR,
                            side * LOOKOUT_SIDE - forward * LOOKOUT_SIDE_BEHIND,
                            side * -LOOKOUT_SIDE - forward * LOOKOUT_SIDE_BEHIND})
            consider(position + offset, LOOKOUT_SCORE, nullptr);
    }
    if (best.valid) return best;

    // Nowhere to go safely: stay if that is safe, else take the safest spot near by.
    bool holdSafe = true;
    for (double t = 0.0; t <= HOLD_WATCH && holdSafe; t += HOLD_WATCH_STEP)
        holdSafe = !caught(p, t, nullptr);
    if (holdSafe) return {p, HOLD_SCORE, true};
    float bestClearance = -1e9f;
    Vec3 refuge = p;
    for (float dx = -REFUGE_REACH; dx <= REFUGE_REACH; dx += REFUGE_STEP) {
        for (float dz = -REFUGE_REACH; dz <= REFUGE_REACH; dz += REFUGE_STEP) {
            Vec3 q = p + Vec3{dx, 0.0f, dz};
            float worst = 1e9f;
            for (double t = REFUGE_WATCH_FROM; t <= REFUGE_WATCH; t += REFUGE_WATCH_STEP)
                worst = std::min(worst, danger(q, t, nullptr));
            if (worst <= bestClearance) continue;
            float length = 0.0f;
            if (!pathSafe(p, q, nullptr, corners, length)) continue;
            bestClearance = worst;
            refuge = corners.back();
        }
    }
    return {refuge, REFUGE_SCORE, true};
}

} // namespace ghost::game
