/*
 * Counts the pictures drawn when a scene is left alone, first on PicturePacing by itself with
 * made-up times, then through a FrontEnd window on the off-screen driver. The pacing is given the
 * time and whether the scene is calm, and answers for each frame whether to draw; wake restarts
 * the stretch at full rate. The window test sees this from outside, as the growth of the front
 * end's picture count.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/PicturePacing.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/OffscreenWindow.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

constexpr double FRAME = 1.0 / 60.0;

/// Pictures the pacing draws over seconds of 60 Hz frames from from.
int drawnOver(PicturePacing& pacing, double from, double seconds, bool calm) {
    int drawn = 0;
    // The half rounds to the nearest whole frame, so a product just under 240 still gives 240
    // frames and not 239.
    for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i)
        drawn += pacing.draw(from + i * FRAME, calm) ? 1 : 0;
    return drawn;
}

TEST(PicturePacing, ACalmSceneLeftAloneSlowsDownAndWakesAtOnce) {
    PicturePacing pacing;
    pacing.wake(0.0);
    EXPECT_EQ(drawnOver(pacing, 0.0, PicturePacing::IDLE_AFTER, true), 240)
        << "the first seconds: every frame";
    const int idle = drawnOver(pacing, PicturePacing::IDLE_AFTER, 6.0, true);
    EXPECT_GE(idle, static_cast<int>(6.0 * PicturePacing::IDLE_PICTURES_HZ) - 1);
    EXPECT_LE(idle, static_cast<int>(6.0 * PicturePacing::IDLE_PICTURES_HZ) + 1);
    // IDLE_AFTER is 4 s, as its 240 frames show, and 6 s more make 10 s, so the clock carries on
    // without a jump.
    EXPECT_EQ(drawnOver(pacing, 10.0, 1.0, false), 60) << "a scene that plays: every frame";
    // A key at 20 s: that frame and every one after it for IDLE_AFTER.
    pacing.wake(20.0);
    EXPECT_EQ(drawnOver(pacing, 20.0, PicturePacing::IDLE_AFTER, true), 240);
    EXPECT_TRUE(pacing.idle(20.0 + PicturePacing::IDLE_AFTER, true));
    EXPECT_FALSE(pacing.idle(20.0 + PicturePacing::IDLE_AFTER, false));
}

class WindowPacing : public sdltest::OffscreenWindowTest {
protected:
    void SetUp() override {
        OffscreenWindowTest::SetUp();
        h = std::make_unique<ghost::testing::HeadlessEngine>();
        for (const char* name : {"Calm", "Busy"})
            h->engine().registerScene(name, [this](Engine& engine) { scene.build(engine, "Title"); });
        FrontEndOptions options;
        options.width = 320;
        options.height = 180;
        options.vsync = false;
        options.restoreWindow = false;
        // Both scenes are built alike, so this list is what sets Calm apart from Busy.
        options.calmScenes = {"Calm"};
        fe = FrontEnd::openWindow(h->engine(), options);
        ASSERT_NE(fe, nullptr);
        h->engine().loadSceneNow("Calm");
    }
    // The built scene's click handler points into the scene member, so the engine is reset here
    // while that member still exists. Left to the destructor, scene would go before h, being
    // declared after it.
    void TearDown() override {
        fe.reset();
        h.reset();
        OffscreenWindowTest::TearDown();
    }
    /// Pictures drawn over that many paced frames.
    uint64_t frames(int count) {
        const uint64_t before = fe->pictures();
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(fe->stepPaced());
        return fe->pictures() - before;
    }
    static void key(Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        // SDL_PushEvent gives 1 when the event is queued, 0 when it is filtered out and a negative
        // number on failure.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<ghost::testing::HeadlessEngine> h;
    sdltest::SmallScene scene;
    std::unique_ptr<FrontEnd> fe;
};

TEST_F(WindowPacing, TheMenuLeftAloneDrawsAFewPicturesAndAnyInputBringsBackEveryFrame) {
    EXPECT_EQ(frames(240), 240u) << "the first seconds are whole";
    frames(120); // the fade in after the scene's start counts as moving: idle from its end on
    const auto idle = static_cast<double>(frames(120));
    // 120 frames are two seconds at 60 Hz, hence the factor of 2. One picture of slack allows for
    // where the count starts within an idle interval.
    EXPECT_GE(idle, 2.0 * PicturePacing::IDLE_PICTURES_HZ - 1.0);
    EXPECT_LE(idle, 2.0 * PicturePacing::IDLE_PICTURES_HZ + 1.0);

    key(SDL_KEYDOWN, SDLK_LEFT);
    key(SDL_KEYUP, SDLK_LEFT);
    EXPECT_EQ(frames(60), 60u) << "a key wakes every frame at once";
    // Five seconds, longer than the four of IDLE_AFTER, so the next count starts with the scene
    // idle again.
    frames(300);
    EXPECT_LE(static_cast<double>(frames(60)), PicturePacing::IDLE_PICTURES_HZ + 1.0);

    // A panel that comes up by itself, with no input, rises at full pace.
    scene.title->gameObject().setActive(false);
    EXPECT_EQ(frames(60), 60u);
    frames(300);

    h->engine().loadScene("Busy");
    EXPECT_EQ(frames(600), 600u) << "a scene that plays is drawn every frame";
}

} // namespace
} // namespace ghost::sdl
