#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/sdl/ArtCache.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "game/Scenes.h"
#include "game/figures/GameFigures.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

class ArtTest : public sdltest::Offscreen<::testing::Test> {
protected:
    static FrontEndOptions sized(int w, int h) {
        FrontEndOptions o;
        o.width = w;
        o.height = h;
        return o;
    }
    /// An off-screen front end whose art is made on workers, as a window's, its frame begun.
    static std::unique_ptr<FrontEnd> withWorkers(ghost::testing::HeadlessEngine& h) {
        // The front end is built on the engine in h, so h must outlive the result. That is why the
        // tests declare h first.
        auto fe = FrontEnd::openOffscreen(h.engine(), sized(320, 240));
        if (fe) {
            fe->art().setMadeOnWorkers(true);
            fe->art().beginFrame();
        }
        return fe;
    }
    // Counts equal lines, so a value above 1 means the same complaint was repeated.
    static std::map<std::string, int> artLines(ghost::testing::HeadlessEngine& h) {
        std::map<std::string, int> out;
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        for (const auto& e : h.log().entries())
            if (e.text.rfind("art:", 0) == 0) ++out[e.text];
        return out;
    }
};

TEST_F(ArtTest, MissingAndBrokenArtIsOneLineEachAndTheShapesOfOld) {
    ghost::testing::HeadlessEngine h;
    sdltest::SmallScene scene;
    scene.build(h.engine(), "Art");
    const auto folder = h.dataDir() / "art";
    std::filesystem::create_directories(folder);
    // Three kinds of bad art: text that does not parse, an empty file, and drawings such as the
    // hunter with no file at all.
    std::ofstream(folder / "ghost-hat.svg") << "<svg this is not";
    std::ofstream(folder / "coin.svg") << "";
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(480, 320));
    ASSERT_NE(fe, nullptr);
    fe->art().setFolder(folder);
    // Three frames, so a complaint repeated per frame would be counted 3 times and fail the check
    // for 1.
    for (int i = 0; i < 3; ++i) {
        h.step();
        fe->draw();
    }
    EXPECT_FALSE(fe->art().has("ghost-hat"));
    EXPECT_FALSE(fe->art().has("hunter"));
    // A failed drawing must not leave an entry behind in the count.
    EXPECT_EQ(fe->art().textures(), 0u);
    const auto lines = artLines(h);
    ASSERT_FALSE(lines.empty());
    bool broken = false;
    for (const auto& [text, count] : lines) {
        EXPECT_EQ(count, 1) << text;
        broken = broken ||
                 (text.find("ghost-hat.svg") != std::string::npos && text.find("parse") != std::string::npos);
    }
    EXPECT_TRUE(broken);
    // The figures are still there, drawn with shapes.
    EXPECT_GT(sdltest::distinctColors(fe->pixels()), 12u);
}

TEST_F(ArtTest, TexturesAreMadeOncePerDrawingStyleAndSize) {
    ghost::testing::HeadlessEngine h;
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(320, 240));
    ASSERT_NE(fe, nullptr);
    ArtCache& art = fe->art();
    ASSERT_TRUE(art.has("coin"));
    SDL_Texture* coin = art.texture("coin", 40, 40);
    ASSERT_NE(coin, nullptr);
    // The same pointer is the proof that nothing was rendered again.
    EXPECT_EQ(art.texture("coin", 40, 40), coin);
    // A size a pixel away shares the texture; double the size or another style does not.
    EXPECT_EQ(art.texture("coin", 39, 39), coin);
    EXPECT_NE(art.texture("coin", 80, 80), coin);
    EXPECT_NE(art.texture("coin", 40, 40, ".x{fill:red !important}"), coin);
    SDL_Texture* mirrored = art.texture("coin", 40, 40, {}, true);
    EXPECT_NE(mirrored, nullptr);
    EXPECT_NE(mirrored, coin);
    // The four are the plain 40, shared with 39, the plain 80, the styled 40 and the mirrored 40.
    // Style and mirroring are part of what tells textures apart.
    EXPECT_EQ(art.textures(), 4u);
    EXPECT_EQ(art.texture("no-such-drawing", 40, 40), nullptr);
    // bucket rounds a size up to one that neighbours share, so art is scaled down on screen and
    // not stretched: 39 and 40 meet in one bucket, 40 and 80 do not.
    for (int px : {1, 7, 40, 333, 4000})
        EXPECT_GE(ArtCache::bucket(px), px);
}

TEST_F(ArtTest, InAWindowArtIsShownScaledWhileAWorkerMakesItAndUnusedArtLapses) {
    ghost::testing::HeadlessEngine h;
    auto fe = withWorkers(h);
    ASSERT_NE(fe, nullptr);
    ArtCache& art = fe->art();
    SDL_Texture* small = art.texture("coin", 40, 40);
    ASSERT_NE(small, nullptr);
    // The counter keeps running, so later checks compare with this starting value.
    const uint64_t standIns = art.standIns();
    EXPECT_EQ(art.texture("coin", 80, 80), small) << "the made size stands in, scaled";
    EXPECT_EQ(art.texture("coin", 80, 80), small) << "asked again while it is made: one worker";
    // Both requests above were answered with the small coin, hence plus 2, though they share one
    // job.
    EXPECT_EQ(art.standIns(), standIns + 2);
    EXPECT_EQ(art.pending(), 1u);
    EXPECT_NE(art.texture("moon", 80, 80), nullptr) << "a drawing with no texture yet is made at once";
    // The small coin and the moon; the large coin is not counted until its result has been taken
    // in.
    EXPECT_EQ(art.textures(), 2u);
    // A frame takes in what the worker finished; it has no deadline a test could miss.
    for (int i = 0; i < 2000 && art.pending() > 0; ++i) {
        // Both steps are needed: the delay gives the worker time, and beginFrame takes in what it
        // finished.
        SDL_Delay(1);
        art.beginFrame();
    }
    ASSERT_EQ(art.pending(), 0u);
    SDL_Texture* large = art.texture("coin", 80, 80);
    ASSERT_NE(large, nullptr);
    EXPECT_NE(large, small) << "made by the worker at its own size";
    int w = 0, hgt = 0;
    SDL_QueryTexture(large, nullptr, nullptr, &w, &hgt);
    // Textures are made at the bucket's size, so the width is compared with bucket(80) and not
    // with 80.
    EXPECT_EQ(w, ArtCache::bucket(80));
    EXPECT_EQ(art.standIns(), standIns + 2) << "asked once made, it is no stand-in";

    // Only the large coin is asked for from now on: the others lapse, it stays.
    for (int i = 0; i < 1000; ++i) {
        art.beginFrame();
        art.texture("coin", 80, 80);
    }
    // Of three textures, small coin, large coin and moon, one is left. Being asked for in each
    // frame is what keeps it.
    EXPECT_EQ(art.textures(), 1u);
    EXPECT_EQ(art.texture("coin", 80, 80), large);
}

TEST_F(ArtTest, ArtOnlyAskedForIsMadeBeforeTheFrameWhateverTheWorkersNumber) {
    ghost::testing::HeadlessEngine h;
    auto fe = withWorkers(h);
    ASSERT_NE(fe, nullptr);
    ArtCache& art = fe->art();
    const std::vector<std::string> names = {"coin", "moon", "ghost", "hunter", "tripod", "tree"};
    std::map<std::string, SDL_Texture*> small;
    for (const auto& n : names)
        ASSERT_NE(small[n] = art.texture(n, 20, 20), nullptr) << n;
    const uint64_t standIns = art.standIns();
    art.setAskOnly(true);
    for (const auto& n : names)
        EXPECT_EQ(art.texture(n, 90, 90), small[n]) << n;
    art.setAskOnly(false);
    EXPECT_EQ(art.standIns(), standIns) << "only asked for: nothing is shown scaled";
    // pending() covers the jobs in hand and not the queue, so six requests give a number above 0
    // and below 6.
    EXPECT_GT(art.pending(), 0u);
    EXPECT_LT(art.pending(), names.size()) << "more than the workers: the rest wait their turn";
    EXPECT_FALSE(art.finishJobs(std::chrono::steady_clock::now() - std::chrono::seconds(1)))
        << "a deadline gone by takes in what is done and waits for nothing";
    // Has to get through the drawings still waiting for a worker as well, not just the jobs
    // already begun.
    ASSERT_TRUE(art.finishJobs(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
    EXPECT_EQ(art.pending(), 0u);
    art.beginFrame();
    for (const auto& n : names) {
        SDL_Texture* made = art.texture(n, 90, 90);
        int w = 0, hgt = 0;
        SDL_QueryTexture(made, nullptr, nullptr, &w, &hgt);
        EXPECT_EQ(w, ArtCache::bucket(90)) << n;
    }
    // An unchanged count shows that the six requests at 90 were met with art of their own size.
    EXPECT_EQ(art.standIns(), standIns);
}

TEST_F(ArtTest, ArtLetGoWhileAWorkerMakesItLeavesNothingBehind) {
    ghost::testing::HeadlessEngine h;
    auto fe = withWorkers(h);
    ASSERT_NE(fe, nullptr);
    ArtCache& art = fe->art();
    // A small size has to exist first. Without it the large request would be rendered within the
    // call and there would be no job to drop.
    ASSERT_NE(art.texture("night", 64, 20), nullptr);
    // The large size makes it likely that the worker is still busy when clear() comes.
    art.texture("night", 1920, 600);
    EXPECT_EQ(art.pending(), 1u);
    art.clear();
    EXPECT_EQ(art.pending(), 0u);
    EXPECT_EQ(art.textures(), 0u);
    // Finished work is taken in at the start of a frame, so a result that outlived clear() would
    // turn up here.
    art.beginFrame();
    EXPECT_EQ(art.textures(), 0u) << "the dropped drawing does not come back";
}

TEST_F(ArtTest, ALevelDrawsFromCachedArtFrameAfterFrame) {
    ghost::testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(640, 360));
    ASSERT_NE(fe, nullptr);
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow("Game");
    h.step(10);
    fe->draw();
    // Counted after the first draw, as the baseline for the frames that follow.
    const size_t made = fe->art().textures();
    EXPECT_GT(made, 5u);
    // Art made anew in each frame would add at least 30 textures here, far beyond the 2 allowed
    // below.
    for (int i = 0; i < 30; ++i) {
        h.step();
        fe->draw();
    }
    // Coins turn and hunters walk, and still no drawing is rendered again.
    EXPECT_LE(fe->art().textures(), made + 2);
    EXPECT_TRUE(artLines(h).empty());
}

TEST_F(ArtTest, SameFramesGiveTheSamePictureHoweverOftenTheyAreDrawn) {
    std::vector<uint32_t> pictures[2];
    for (int run = 0; run < 2; ++run) {
        // Process-wide state would otherwise carry over from the first run and the two could
        // differ for that reason alone.
        ghost::testing::resetProcessState();
        ghost::testing::HeadlessEngine h;
        game::registerScenes(h.engine());
        auto fe = FrontEnd::openOffscreen(h.engine(), sized(480, 270));
        ASSERT_NE(fe, nullptr);
        h.engine().loadSceneNow(game::firstScene());
        h.step();
        h.engine().loadSceneNow("Game");
        for (int i = 0; i < 40; ++i) {
            h.step();
            // The first run draws 41 times and the second once, after the same 40 steps, so
            // drawing must not change what the game or a later picture looks like.
            if (run == 0) fe->draw();
        }
        fe->draw();
        pictures[run] = fe->pixels();
    }
    EXPECT_EQ(pictures[0], pictures[1]);
}

TEST_F(ArtTest, EveryFigureInEveryPoseAndFacingIsDrawnFromItsArt) {
    ghost::testing::HeadlessEngine h;
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(200, 200));
    ASSERT_NE(fe, nullptr);
    // The figures are drawn straight onto the canvas, with no scene loaded, which lets the loops
    // reach combinations a level may not show.
    game::GameFigures looks;
    for (const char* id : {"ghost", "ghost.hat", "ghost.crown", "ghost.bow", "ghost.horns", "ghost.glasses",
                           "ghost.halo", "ghost.cape", "hunter", "coin", "coin_icon", "tripod"})
        for (const char* pose : {"idle", "run", "dead", "spooked", "seen"})
            for (float facing : {0.0f, 3.1f})
                for (bool upright : {false, true}) {
                    // Built anew for each of the 12 x 5 x 2 x 2 = 240 combinations, so no field
                    // carries over from the one before.
                    FigureDraw d;
                    d.id = id;
                    d.pose = pose;
                    d.centre = {100.0f, 100.0f};
                    d.diameter = 36.0f;
                    d.facing = facing;
                    d.upright = upright;
                    // Turn follows facing, so the second facing also tries figures that use the
                    // turn.
                    d.turn = facing;
                    d.bodyColor = Color::hex(0x7FE3D4);
                    d.poseAge = 0.2;
                    EXPECT_TRUE(looks.draw(fe->scene().canvas(), d))
                        << id << " " << pose << " " << facing << upright;
                }
    fe->painter().flush();
    EXPECT_TRUE(artLines(h).empty());
}

} // namespace
} // namespace ghost::sdl
