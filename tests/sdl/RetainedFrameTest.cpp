#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/sdl/SdlAdSurface.h"
#include "game/AutoPlayer.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

uint64_t digestOf(const std::vector<uint32_t>& pixels) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t p : pixels)
        h = (h ^ p) * 0x100000001b3ull;
    return h;
}

/// What a seeded run of the game showed: a digest of every drawn frame, and how much of
/// the picture each frame drew anew.
struct Played {
    std::vector<uint64_t> frames;
    std::vector<double> drawn;
    int shaken = 0;
    int adFrames = 0;
};

/// The bot plays levels (a won one shows the interstitial, which it closes), then the ghost
/// is sent straight at a hunter until caught, which shakes the level; every third frame is
/// drawn, retained: through the kept frame, else whole.
Played play(bool retained, int width, int height) {
    ghost::testing::resetProcessState();
    Played run;
    ghost::testing::HeadlessEngine h;
    h.engine().preferences().setInt("Level", 3);
    game::registerScenes(h.engine());
    FrontEndOptions options;
    options.width = width;
    options.height = height;
    auto fe = FrontEnd::openOffscreen(h.engine(), options);
    if (!fe) return run;
    fe->painter().setRetained(retained);
    h.engine().loadSceneNow(game::firstScene());
    uint64_t frame = 0;
    auto step = [&] {
        h.step();
        if (++frame % 3 != 0) return;
        fe->draw();
        run.frames.push_back(digestOf(fe->pixels()));
        run.drawn.push_back(fe->painter().drawnShare());
        const Vec2 shake = fe->scene().effects().shake();
        run.shaken += shake.x != 0.0f || shake.y != 0.0f ? 1 : 0;
        auto& ads = fe->adSurface();
        if (!ads.fullScreenAdShowing()) return;
        ++run.adFrames;
        if (ads.closeActive()) {
            const Vec2 close = ads.closeButtonRect(fe->screenSize())->center();
            fe->pointerDown(close);
            fe->pointerUp(close);
        }
    };
    game::AutoPlayer bot(h.engine(), 11);
    bot.play(1, step);
    for (int i = 0; i < 900 && run.shaken < 3; ++i) {
        const auto hunters = h.engine().findAllWithTag("Hunter");
        if (i % 20 == 0 && !hunters.empty() && Camera::main() != nullptr)
            Input::of(h.engine())
                .injectTap(Camera::main()->worldToScreen(hunters.front()->transform().position()));
        step();
    }
    return run;
}

class RetainedFrames : public sdltest::Offscreen<::testing::Test> {};

TEST_F(RetainedFrames, EveryFrameDrawnWhereItChangedIsTheFrameDrawnWhole) {
    // Hunters walk and turn their lights, coins spin, the ghost runs, the level shakes, the
    // scenes change and an ad comes over the level: each picture drawn only where the frame
    // before differed must be the picture drawn whole.
    const Played kept = play(true, 480, 320);
    const Played whole = play(false, 480, 320);
    ASSERT_FALSE(kept.frames.empty());
    ASSERT_EQ(kept.frames.size(), whole.frames.size()) << "the two runs played differently";
    for (size_t f = 0; f < kept.frames.size(); ++f)
        ASSERT_EQ(kept.frames[f], whole.frames[f]) << "pixels differ in drawn frame " << f;
    size_t partly = 0;
    for (double d : kept.drawn)
        partly += d < 0.5 ? 1 : 0;
    EXPECT_GT(partly, kept.drawn.size() / 2) << "most frames draw only a part of the picture";
    EXPECT_GT(kept.shaken, 0) << "the run shakes the level";
    EXPECT_GT(kept.adFrames, 0) << "the run shows an ad";
}

/// A small off-screen front end whose painter a test draws frames with by hand.
struct HandDrawn {
    ghost::testing::HeadlessEngine h;
    std::unique_ptr<FrontEnd> fe;
    HandDrawn() {
        FrontEndOptions options;
        options.width = 64;
        options.height = 48;
        fe = FrontEnd::openOffscreen(h.engine(), options);
    }
    Painter& painter() { return fe->painter(); }
    /// A 16 x 16 texture the painter can draw into, filled with one colour.
    SDL_Texture* paintedTexture(SDL_Texture* t, Color c) {
        if (t == nullptr)
            t = SDL_CreateTexture(painter().renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  16, 16);
        painter().setTarget(t);
        painter().clear(c);
        painter().setTarget(nullptr);
        return t;
    }
    uint32_t pixelAt(int x, int y) { return fe->pixels()[static_cast<size_t>(y * 64 + x)]; }
};

TEST_F(RetainedFrames, APictureDrawnAnewOrFreedInItsFrameShowsWhatTheFrameDrewOfIt) {
    HandDrawn d;
    ASSERT_NE(d.fe, nullptr);
    Painter& p = d.painter();
    SDL_Texture* t = d.paintedTexture(nullptr, Color::hex(0xFF0000));
    const auto frame = [&](const std::function<void()>& more) {
        p.beginFrame();
        p.clear(Color::black());
        p.blit(t, {8, 8, 16, 16});
        if (more) more();
        p.endFrame();
    };
    frame({});
    frame({});
    EXPECT_EQ(d.pixelAt(10, 10), 0xFFFF0000u);
    // The same call on the same texture, its picture made anew in place between frames.
    d.paintedTexture(t, Color::hex(0x0000FF));
    frame({});
    EXPECT_EQ(d.pixelAt(10, 10), 0xFF0000FFu) << "the texture's new picture is shown";
    // Drawn anew within the frame that already copied it: the copy made before shows the old.
    frame([&] {
        p.blit(t, {8, 28, 16, 16});
        d.paintedTexture(t, Color::hex(0x00FF00));
        p.blit(t, {32, 8, 16, 16});
    });
    EXPECT_EQ(d.pixelAt(10, 30), 0xFF0000FFu);
    EXPECT_EQ(d.pixelAt(34, 10), 0xFF00FF00u);
    // Freed by its cache in the middle of the frame that shows it.
    frame([&] {
        p.release(t);
        t = nullptr;
        p.fillRect({40, 30, 8, 8}, Color::white());
    });
    EXPECT_EQ(d.pixelAt(10, 10), 0xFF00FF00u) << "what the frame copied before the texture went";
    EXPECT_EQ(d.pixelAt(42, 32), 0xFFFFFFFFu);
    EXPECT_EQ(d.pixelAt(34, 10), 0xFF000000u);
}

} // namespace
} // namespace ghost::sdl
