#include "game/AutoPlayer.h"

#include <cstdio>

#include "engine/GameObject.h"
#include "engine/ads/AdSurface.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavigationSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"
#include "game/AutoPlayerGeometry.h"
#include "game/CoinWallet.h"
#include "game/GameManager.h"

namespace ghost::game {

namespace {

using autoplay::flat;
using autoplay::flatDistance;

/// A level's plan is made again every this many frames. [Units: frames] [Limit: >= 1]
constexpr int DECIDE_EVERY_FRAMES = 5;
/// A button's click is given this long to take effect before the next tap. [Units: frames]
/// [Limit: >= 0]
constexpr int BUTTON_COOLDOWN_FRAMES = 20;
/// A tap on the level is given this long to land before the ghost's run is judged again.
/// [Units: frames] [Limit: >= 0]
constexpr int WORLD_TAP_COOLDOWN_FRAMES = 2;
/// A planned goal this far from the last one tapped is tapped anew. [Units: m] [Limit: >= 0]
constexpr float NEW_GOAL_DISTANCE = 0.35f;
/// The same goal is tapped again this long after the last tap while the ghost is still
/// farther than ARRIVED_DISTANCE from it: the tap may have missed. [Units: s] [Limit: >= 0]
constexpr double RETAP_AFTER = 0.4;
constexpr float ARRIVED_DISTANCE = 0.3f; ///< [Units: m] [Limit: >= 0]

// A run of levels stops after a number of frames, so a game that hangs cannot keep the bot
// forever: each level gets its time-out and the time of the menus, panels and ads around it,
// at the highest frame rate a run steps at.
constexpr double MAX_FRAMES_PER_SECOND = 240.0; ///< [Units: frames/s] [Limit: > 0]
constexpr double LEVEL_OVERHEAD = 60.0;         ///< [Units: s] [Limit: >= 0]
constexpr uint64_t SPARE_FRAMES = 1000;         ///< [Units: frames]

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
    m_cooldownFrames = WORLD_TAP_COOLDOWN_FRAMES;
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
    bool newGoal = !m_haveGoal || flatDistance(plan.goal, m_lastGoal) > NEW_GOAL_DISTANCE;
    bool stale = now - m_lastTapTime > RETAP_AFTER && flatDistance(p, plan.goal) > ARRIVED_DISTANCE;
    if (newGoal || stale) tapWorld(plan.goal);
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
        static_cast<uint64_t>(levels) *
            static_cast<uint64_t>((timeoutSeconds + LEVEL_OVERHEAD) * MAX_FRAMES_PER_SECOND) +
        SPARE_FRAMES;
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
