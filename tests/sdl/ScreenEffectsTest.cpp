/*
 * Feeds ScreenEffects hand-made frames and times, with no window or engine, and checks the motion
 * it derives. A frame begins with its time and scene name and is then told what is on screen;
 * endFigures closes the noting of panels and figures. Effects come from what differs between
 * frames, such as a changed pose, a missing coin or a new scene name. Things are known by their
 * address, so plain local ints serve as panels and figures.
 */
#include <gtest/gtest.h>

#include "engine/render/FigureSet.h"
#include "engine/sdl/ScreenEffects.h"
#include "game/figures/GameFigures.h"

namespace ghost::sdl {
namespace {

constexpr double STEP = 1.0 / 60.0;

/// Frames of a scene with the given things on screen; returns the time after them.
double frames(ScreenEffects& m, double t, int n, const std::string& scene,
              const std::vector<const void*>& shown) {
    // The time moves on after each frame, so the returned value is the next frame's time and calls
    // can be chained without repeating one.
    for (int i = 0; i < n; ++i, t += STEP) {
        m.beginFrame(t, scene);
        for (const void* k : shown)
            m.noteShown(k);
        m.endFigures();
    }
    return t;
}

TEST(ScreenEffectsTest, APanelCountsItsTimeOnScreenAndStartsOverWhenItComesBack) {
    ScreenEffects m;
    int panel = 0;
    double t = frames(m, 0.0, 30, "Game", {&panel});
    // Thirty frames span 29 steps, since the first one starts the count at 0.
    EXPECT_NEAR(m.shownFor(&panel), 29 * STEP, 1e-9);
    t = frames(m, t, 5, "Game", {});
    EXPECT_EQ(m.shownFor(&panel), 0.0);
    frames(m, t, 3, "Game", {&panel});
    EXPECT_NEAR(m.shownFor(&panel), 2 * STEP, 1e-9);
}

TEST(ScreenEffectsTest, ASceneChangeFadesInAndForgetsWhatWasSeen) {
    ScreenEffects m;
    int panel = 0;
    double t = frames(m, 0.0, 60, "Menu", {&panel});
    EXPECT_EQ(m.fade(), 0.0f);
    t = frames(m, t, 1, "Game", {});
    EXPECT_GT(m.fade(), 0.9f);
    EXPECT_EQ(m.shownFor(&panel), 0.0);
    frames(m, t, 30, "Game", {});
    EXPECT_EQ(m.fade(), 0.0f);
}

TEST(ScreenEffectsTest, TheGamesMomentsThrowParticlesAndTheCatchShakes) {
    FigureSets figures;
    figures.add(std::make_shared<game::GameFigures>());
    ScreenEffects m;
    m.setFigures(&figures);
    int hunter = 0, ghost = 0, coin = 0;
    double t = 0.0;
    auto frame = [&](const char* hunterPose, const char* ghostPose, bool coinThere) {
        m.beginFrame(t, "Game");
        m.notePose(&hunter, "hunter", hunterPose, {100, 100}, 40);
        m.notePose(&ghost, "ghost.hat", ghostPose, {300, 100}, 40);
        if (coinThere) m.notePose(&coin, "coin", "idle", {200, 200}, 24);
        m.endFigures();
        t += STEP;
    };
    m.setCounter({1200, 40}, 40);
    for (int i = 0; i < 10; ++i)
        frame("run", "run", true);
    EXPECT_EQ(m.particles(), 0u);
    // Only 9 / 60 = 0.15 s separate the first and last frame, so an age above 5 shows that a pose
    // met for the first time counts as old, not as a change.
    EXPECT_GT(m.poseAge(&hunter), 5.0);

    frame("spooked", "run", true);
    const size_t spooked = m.particles();
    EXPECT_GT(spooked, 5u);
    EXPECT_EQ(m.poseAge(&hunter), 0.0);

    frame("spooked", "run", false); // the coin was taken: sparkles and one flyer
    EXPECT_GT(m.particles(), spooked);
    EXPECT_EQ(m.shake().x, 0.0f);

    frame("spooked", "dead", false);
    const Vec2 shake = m.shake();
    EXPECT_GT(std::abs(shake.x) + std::abs(shake.y), 0.0f);
    // The ghost stays dead for these two seconds, so the shake has to die away although the pose
    // that came with it remains.
    for (int i = 0; i < 120; ++i)
        frame("spooked", "dead", false);
    EXPECT_EQ(m.particles(), 0u);
    EXPECT_EQ(m.shake().x, 0.0f);
    EXPECT_GT(m.counterPop(), 0.99f);
}

TEST(ScreenEffectsTest, AButtonSinksWhileHeldAndSpringsBackPastItsRest) {
    ScreenEffects m;
    int button = 0;
    double t = 0.0;
    m.beginFrame(t, "Menu");
    EXPECT_EQ(m.pressed(&button, true), 1.0f);
    float lowest = 1.0f;
    for (int i = 0; i < 30; ++i) {
        t += STEP;
        m.beginFrame(t, "Menu");
        // The dip below rest lies somewhere within the release, before the value settles at 0, so
        // the smallest value is kept.
        lowest = std::min(lowest, m.pressed(&button, false));
    }
    EXPECT_LT(lowest, 0.0f); // the overshoot
    EXPECT_EQ(m.pressed(&button, false), 0.0f);
}

TEST(ScreenEffectsTest, TheCounterRollsUpToANewTotal) {
    ScreenEffects m;
    int counter = 0;
    double t = 0.0;
    m.beginFrame(t, "Game");
    EXPECT_EQ(m.rolled(&counter, 100), 100); // first sight: no roll from nothing
    std::vector<long long> shown;
    // The first pass repeats time 0, because t is raised only at its end. The new total is thus
    // first seen with no time gone by, and the first value is still under 150.
    for (int i = 0; i < 60; ++i, t += STEP) {
        m.beginFrame(t, "Game");
        shown.push_back(m.rolled(&counter, 150));
    }
    EXPECT_LT(shown.front(), 150);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(shown.back(), 150);
}

} // namespace
} // namespace ghost::sdl
