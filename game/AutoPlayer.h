#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"

namespace ghost {
class GameObject;
}

namespace ghost::game {

/// How one level went for the bot.
struct LevelOutcome {
    int32_t number = 0; ///< the day, 1-based
    bool won = false;
    double seconds = 0.0; ///< frame time from the level's first frame to its end
    int32_t coins = 0;    ///< coins picked up in the level
    int adsShown = 0;     ///< full-screen ads that went up from the level's start to leaving it
};

/// "level <n>: won|lost in <seconds> s, coins <c>, ads shown <k>"
std::string describe(const LevelOutcome& outcome);

/// A headless player. It only taps: every move is a tap injected into the engine's input,
/// which the game turns into a ray through the camera (in a level) or a button click (on
/// the panels and menus). It plans from what a player sees: where the hunters are, where
/// their radars point and how they walk their rounds, the tripods and the coins; the
/// navigation mesh tells it which way the ghost will run.
class AutoPlayer {
public:
    explicit AutoPlayer(Engine& engine, uint64_t seed = 1);

    /// Looks at the scene and injects this frame's tap, if any. Call once before each frame.
    void beforeFrame();

    /// Runs frames (step runs one) until `levels` levels have ended, reporting each. A level
    /// that is still going after timeoutSeconds of frame time [Units: s] [Limit: > 0] counts
    /// as lost and is left through a fresh load of "Game". Returns the outcomes.
    std::vector<LevelOutcome> play(int levels, const std::function<void()>& step,
                                   const std::function<void(const LevelOutcome&)>& onLevel = {},
                                   double timeoutSeconds = 180.0);

private:
    struct Plan {
        Vec3 goal;
        float score = 0.0f; ///< points: of the safe goals, the highest is tapped
        bool valid = false;
    };

    /// What the bot reads of a live hunter, taken once per decision: the scene does not
    /// move while it plans, and reading world transforms again for every sample is costly.
    struct HunterView {
        Vec3 position;            ///< on the ground
        Vec3 forward;             ///< unit, where its radar points
        float radarRadius = 0.0f; ///< [Units: m]
        float radarAngle = 0.0f;  ///< full opening [Units: degrees] [Limit: 0 to 360]
        float speed = 0.0f;       ///< along its round [Units: m/s]
        bool walking = false;
        size_t targetIndex = 0;   ///< the point of its round it walks to
        std::vector<Vec3> points; ///< its round, on the ground
    };

    // The play (AutoPlayer.cpp): when to tap, and what a level's end means.
    void playLevel();
    bool tapButton(const std::string& objectName);
    void tapWorld(Vec3 point);

    // The route planning (AutoPlayerRoute.cpp): where to tap, and which way is unseen.
    void observe();
    Plan choose(Vec3 ghostPosition);
    bool pathSafe(Vec3 from, Vec3 goal, const HunterView* target, std::vector<Vec3>& corners,
                  float& length) const;
    /// Clearance in metres between the ghost at point and the nearest deadly thing at a time
    /// from now; below 0 the ghost would be caught. target is approached with less margin,
    /// exclude is left out (a hunter the ghost will have spooked by then).
    float danger(Vec3 point, double atSeconds, const HunterView* target,
                 const HunterView* exclude = nullptr) const;
    /// Whether danger(...) would be below 0, without working out what is surely far away.
    bool caught(Vec3 point, double atSeconds, const HunterView* target,
                const HunterView* exclude = nullptr) const;
    static void predictHunter(const HunterView& hunter, double seconds, Vec3& position, Vec3& forward);

    Engine* m_engine;
    std::mt19937_64 m_random;
    int m_cooldownFrames = 0; ///< frames left before the next tap
    Vec3 m_lastGoal;
    double m_lastTapTime = -1.0; ///< frame time of the last tap on the level [Units: s]
    bool m_haveGoal = false;
    std::vector<HunterView> m_hunters; ///< live hunters with a radar, in scene order
    std::vector<Vec3> m_tripods;
    std::vector<Vec3> m_coins;
};

} // namespace ghost::game
