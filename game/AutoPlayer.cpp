#include "game/AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/GameObject.h"
#include "engine/ads/AdSurface.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/movement/WaypointWalker.h"
#include "engine/navigation/NavMesh.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/CoinWallet.h"
#include "game/GameManager.h"
#include "game/LevelBuilder.h"

namespace ghost::game {

namespace {

using M = LevelMetrics;

constexpr float RADAR_MARGIN = 0.35f;
constexpr float TARGET_RADAR_MARGIN = 0.12f;
constexpr float TRIPOD_MARGIN = 0.2f;
constexpr float SAMPLE_STEP = 0.25f;
constexpr double TIME_SLACK = 0.25;
constexpr double TAP_LATENCY = 0.05; ///< a tap moves the ghost from the frame after next
constexpr int DECIDE_EVERY_FRAMES = 5;
constexpr int BUTTON_COOLDOWN_FRAMES = 20;

Vec3 flat(Vec3 v) {
    return {v.x, 0.0f, v.z};
}

float flatDistance(Vec3 a, Vec3 b) {
    return flat(a - b).length();
}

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

std::string describe(const LevelOutcome& o) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", o.seconds);
    return "level " + std::to_string(o.number) + ": " + (o.won ? "won" : "lost") + " in " + seconds +
           " s, coins " + std::to_string(o.coins) + ", ads shown " + std::to_string(o.adsShown);
}

AutoPlayer::AutoPlayer(Engine& engine, uint64_t seed) : m_engine(&engine), m_random(seed) {}

void AutoPlayer::beforeFrame() {
    if (m_cooldownFrames > 0) {
        --m_cooldownFrames;
        return;
    }
    if (ads::fullScreenAdShowing()) return;
    const std::string& scene = m_engine->activeSceneName();
    if (scene == "Menu") {
        tapButton("Play");
    } else if (scene == "Shop") {
        tapButton("Exit");
    } else if (scene == "Map") {
        tapButton("Map Back");
    } else if (scene == "Game") {
        auto* manager = GameManager::instance.get();
        if (!manager) return;
        // A new round opens with its moment; the level waits under it.
        if (m_engine->paused() && tapButton("Round Start")) return;
        if (!manager->finished) {
            playLevel();
            return;
        }
        auto* win = manager->GameWinUI.get();
        if (win && win->activeInHierarchy())
            tapButton("GameWinUI Primary");
        else
            tapButton("GameOverUI Primary");
    }
}

bool AutoPlayer::tapButton(const std::string& objectName) {
    GameObject* object = m_engine->findObject(objectName);
    if (!object || !object->activeInHierarchy()) return false;
    auto* button = object->getComponent<Button>();
    auto& input = Input::of(*m_engine);
    auto center = button ? UiSystem::buttonCenter(*button, input.screenSize()) : std::nullopt;
    if (!center) return false;
    input.injectTap(*center);
    m_cooldownFrames = BUTTON_COOLDOWN_FRAMES;
    m_haveGoal = false;
    return true;
}

void AutoPlayer::tapWorld(Vec3 point) {
    auto* camera = Camera::main();
    if (!camera) return;
    Input::of(*m_engine).injectTap(camera->worldToScreen(point));
    m_lastGoal = point;
    m_haveGoal = true;
    m_lastTapTime = m_engine->time().time;
    // Let the tap land before judging the ghost's run again.
    m_cooldownFrames = 2;
}

void AutoPlayer::playLevel() {
    if (m_engine->time().frameCount % DECIDE_EVERY_FRAMES != 0) return;
    GameObject* ghost = m_engine->findObject("Ghost");
    if (!ghost || !NavigationSystem::of(*m_engine).mesh()) return;

    observe();
    Vec3 p = ghost->transform().position();
    Plan plan = choose(flat(p));
    if (!plan.valid) return;
    double now = m_engine->time().time;
    bool newGoal = !m_haveGoal || flatDistance(plan.goal, m_lastGoal) > 0.35f;
    bool stale = now - m_lastTapTime > 0.4 && flatDistance(p, plan.goal) > 0.3f;
    if (newGoal || stale) tapWorld(plan.goal);
}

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
    // farther than the radius from it; the slack covers rounding.
    constexpr float SURE_SLACK = 0.05f;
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
                if (flatDistance(q, position) < M::HUNTER_RADIUS + M::GHOST_RADIUS - 0.05f) {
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
    for (double extra = 0.1; extra <= 1.2; extra += 0.1)
        if (caught(standing, arrival + extra, nullptr, target)) return false;
    return true;
}

AutoPlayer::Plan AutoPlayer::choose(Vec3 p) {
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    Plan best;
    std::vector<Vec3> corners;
    auto consider = [&](Vec3 goal, float score, const HunterView* target) {
        if (best.valid && score + 0.5f <= best.score) return;
        float length = 0.0f;
        if (!pathSafe(p, goal, target, corners, length)) return;
        score -= length * 2.0f;
        score += jitter(m_random);
        if (!best.valid || score > best.score) best = {corners.back(), score, true};
    };

    for (const HunterView& h : m_hunters) {
        Vec3 position, forward;
        double t = flatDistance(p, h.position) / M::GHOST_SPEED;
        for (int i = 0; i < 3; ++i) {
            predictHunter(h, t + TAP_LATENCY, position, forward);
            t = flatDistance(p, position) / M::GHOST_SPEED;
        }
        // Meet it a little behind its centre, so the ghost comes in from its back.
        consider(position - forward * 0.25f, 100.0f, &h);
    }
    for (Vec3 coin : m_coins)
        consider(coin, 70.0f, nullptr);
    for (const HunterView& h : m_hunters) {
        Vec3 position, forward;
        predictHunter(h, 1.0, position, forward);
        Vec3 side{forward.z, 0.0f, -forward.x};
        for (Vec3 offset :
             {forward * -1.6f, forward * -2.6f, side * 2.2f - forward * 1.0f, side * -2.2f - forward * 1.0f})
            consider(position + offset, 40.0f, nullptr);
    }
    if (best.valid) return best;

    // Nowhere to go safely: stay if that is safe, else take the safest spot near by.
    bool holdSafe = true;
    for (double t = 0.0; t <= 1.5 && holdSafe; t += 0.1)
        holdSafe = !caught(p, t, nullptr);
    if (holdSafe) return {p, 0.0f, true};
    float bestClearance = -1e9f;
    Vec3 refuge = p;
    for (float dx = -6.0f; dx <= 6.0f; dx += 1.5f) {
        for (float dz = -6.0f; dz <= 6.0f; dz += 1.5f) {
            Vec3 q = p + Vec3{dx, 0.0f, dz};
            float worst = 1e9f;
            for (double t = 0.2; t <= 2.0; t += 0.3)
                worst = std::min(worst, danger(q, t, nullptr));
            if (worst <= bestClearance) continue;
            float length = 0.0f;
            if (!pathSafe(p, q, nullptr, corners, length)) continue;
            bestClearance = worst;
            refuge = corners.back();
        }
    }
    return {refuge, -10.0f, true};
}

std::vector<LevelOutcome> AutoPlayer::play(int levels, const std::function<void()>& step,
                                           const std::function<void(const LevelOutcome&)>& onLevel,
                                           double timeoutSeconds) {
    std::vector<LevelOutcome> outcomes;
    const GameManager* current = nullptr;
    LevelOutcome running;
    double startTime = 0.0;
    int32_t startCoins = 0;
    bool ended = false;
    bool adWasUp = false;
    int adsShown = 0;

    auto finish = [&] {
        running.adsShown = adsShown;
        outcomes.push_back(running);
        if (onLevel) onLevel(running);
        current = nullptr;
    };

    uint64_t maxFrames =
        static_cast<uint64_t>(levels) * static_cast<uint64_t>((timeoutSeconds + 60.0) * 240.0) + 1000;
    for (uint64_t frame = 0; frame < maxFrames && static_cast<int>(outcomes.size()) < levels; ++frame) {
        if (m_engine->quitRequested()) break;
        beforeFrame();
        step();

        bool adUp = ads::fullScreenAdShowing();
        if (adUp && !adWasUp) ++adsShown;
        adWasUp = adUp;

        const GameManager* manager =
            m_engine->activeSceneName() == "Game" ? GameManager::instance.get() : nullptr;
        if (current && manager != current) finish();
        if (!manager || static_cast<int>(outcomes.size()) >= levels) continue;
        if (manager != current) {
            current = manager;
            running = LevelOutcome{};
            running.number = manager->CurrentLevel + 1;
            startTime = m_engine->time().time;
            startCoins = CoinWallet::count();
            ended = false;
            adsShown = 0;
            m_haveGoal = false;
        }
        if (!ended && manager->finished) {
            ended = true;
            auto* win = manager->GameWinUI.get();
            running.won = win && win->activeInHierarchy();
            running.seconds = m_engine->time().time - startTime;
            running.coins = CoinWallet::count() - startCoins;
        }
        if (!ended && m_engine->time().time - startTime > timeoutSeconds) {
            running.won = false;
            running.seconds = m_engine->time().time - startTime;
            running.coins = CoinWallet::count() - startCoins;
            finish();
            m_engine->loadScene("Game");
        }
    }
    return outcomes;
}

} // namespace ghost::game
