#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/sdl/ArtCache.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/Painter.h"
#include "engine/sdl/SceneRenderer.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

class NightSky : public sdltest::Offscreen<::testing::Test> {};

TEST_F(NightSky, StarsTwinkleAroundTextButNeverInsideALabelsRect) {
    ghost::testing::HeadlessEngine h;
    Engine& e = h.engine();
    auto& sky = e.createObject("Sky");
    sky.addComponent<UiRect>(UiLayout::fill()).fill = Color::hex(0x1B1F3B);
    auto& title = e.createObject("Title", &sky);
    auto& titleRect =
        title.addComponent<UiRect>(UiLayout::at({0.5f, 0.0f}, {900, 260}, {0, 30}, {0.5f, 0.0f}));
    titleRect.fontSize = 60.0f;
    title.addComponent<TextLabel>("Night");

    FrontEndOptions options;
    options.width = 1280;
    options.height = 720;
    auto fe = FrontEnd::openOffscreen(e, options);
    ASSERT_NE(fe, nullptr);
    const ScreenRect label = titleRect.screenRect(fe->screenSize());
    auto picture = [&] {
        h.step(20);
        fe->draw();
        return fe->pixels();
    };
    picture(); // past the fade after the scene came up
    const std::vector<uint32_t> before = picture(), after = picture();
    const int w = static_cast<int>(fe->screenSize().x);
    size_t changedInside = 0, changedOutside = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const Vec2 p{static_cast<float>(static_cast<int>(i) % w) + 0.5f,
                     static_cast<float>(static_cast<int>(i) / w) + 0.5f};
        ++(label.contains(p) ? changedInside : changedOutside);
    }
    EXPECT_GT(changedOutside, 0u) << "the stars twinkle";
    EXPECT_EQ(changedInside, 0u) << "a star twinkles inside the label's rect";
}

class SceneRendererLayer : public sdltest::Offscreen<::testing::Test> {};

/// What happens at a frame of the run: the player presses or lets go at the centre of a
/// rect, or the game goes to another scene.
struct Touch {
    enum Kind { Down, Up, Scene };
    int frame;
    Kind kind;
    const char* name;
};

/// The pixels of every frame of a menu run in which the player touches rects, drawn
/// through the layer of what stays put and only where the frame changed, or whole.
std::vector<std::vector<uint32_t>> menuRun(bool layered, const std::vector<Touch>& touches, int frames) {
    ghost::testing::resetProcessState();
    ghost::testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    FrontEndOptions options;
    options.width = 800;
    options.height = 450;
    auto fe = FrontEnd::openOffscreen(h.engine(), options);
    if (!fe) return {};
    fe->scene().setLayered(layered);
    fe->painter().setRetained(layered);
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow("Menu");
    std::vector<std::vector<uint32_t>> pictures;
    for (int f = 0; f < frames; ++f) {
        for (const Touch& t : touches) {
            if (t.frame != f) continue;
            if (t.kind == Touch::Scene) {
                h.engine().loadSceneNow(t.name);
                continue;
            }
            const GameObject* o = h.engine().findObject(t.name);
            if (o == nullptr || o->getComponent<UiRect>() == nullptr) continue;
            const Vec2 at = o->getComponent<UiRect>()->screenRect(fe->screenSize()).center();
            if (t.kind == Touch::Down)
                fe->pointerDown(at);
            else
                fe->pointerUp(at);
        }
        h.step();
        fe->draw();
        pictures.push_back(fe->pixels());
    }
    return pictures;
}

TEST_F(SceneRendererLayer, EveryFrameIsTheSameAsOneDrawnWhole) {
    // The menu comes up; the sound switch is held, springs back and changes its icon; the
    // settings panel rises over the sky, the language changes under it, it closes; the shop
    // opens. The layer is made, kept and made anew, and no frame may show it.
    const std::vector<Touch> touches = {
        {30, Touch::Down, "Sound"},           {36, Touch::Up, "Sound"},
        {60, Touch::Down, "Settings Button"}, {64, Touch::Up, "Settings Button"},
        {100, Touch::Down, "Language"},       {104, Touch::Up, "Language"},
        {130, Touch::Down, "Settings Close"}, {134, Touch::Up, "Settings Close"},
        {160, Touch::Scene, "Shop"},          {200, Touch::Scene, "Menu"},
    };
    const int frames = 240;
    const auto layered = menuRun(true, touches, frames);
    const auto whole = menuRun(false, touches, frames);
    ASSERT_EQ(layered.size(), static_cast<size_t>(frames));
    ASSERT_EQ(whole.size(), layered.size());
    for (size_t f = 0; f < layered.size(); ++f) {
        size_t differ = 0;
        for (size_t i = 0; i < layered[f].size(); ++i)
            differ += layered[f][i] != whole[f][i] ? 1 : 0;
        ASSERT_EQ(differ, 0u) << "pixels differ in frame " << f;
    }
}

class AskedArt : public sdltest::Offscreen<::testing::Test> {};

TEST_F(AskedArt, AFrameWhoseArtWasAskedForFirstIsTheFrameDrawnWithItsArtAtOnce) {
    // A new size's art is asked for without drawing, made on the workers, then drawn: the
    // picture must be the one drawn with every drawing rasterised where it is asked for.
    for (const char* scene : {"Menu", "Game"}) {
        SCOPED_TRACE(scene);
        ghost::testing::resetProcessState();
        ghost::testing::HeadlessEngine h;
        game::registerScenes(h.engine());
        FrontEndOptions options;
        options.width = 480;
        options.height = 320;
        auto fe = FrontEnd::openOffscreen(h.engine(), options);
        ASSERT_NE(fe, nullptr);
        fe->scene().setLayered(false);
        h.engine().loadSceneNow(game::firstScene());
        h.step();
        h.engine().loadSceneNow(scene);
        h.step(10);
        ArtCache& art = fe->art();
        art.setMadeOnWorkers(true);
        const Vec2 small{320, 200}, full = fe->screenSize();
        fe->scene().render(h.engine(), small);
        const auto before = fe->pixels();
        fe->scene().askArt(h.engine(), full);
        EXPECT_EQ(fe->pixels(), before) << "asking draws nothing";
        EXPECT_GT(art.pending(), 0u);
        ASSERT_TRUE(art.finishJobs(std::chrono::steady_clock::now() + std::chrono::minutes(1)));
        const uint64_t standIns = art.standIns();
        fe->scene().render(h.engine(), full);
        EXPECT_EQ(art.standIns(), standIns) << "no drawing shown scaled";
        const auto asked = fe->pixels();

        art.clear();
        art.setMadeOnWorkers(false);
        fe->scene().render(h.engine(), small);
        fe->scene().render(h.engine(), full);
        const auto atOnce = fe->pixels();
        ASSERT_EQ(asked.size(), atOnce.size());
        size_t differ = 0;
        for (size_t i = 0; i < asked.size(); ++i)
            differ += asked[i] != atOnce[i] ? 1 : 0;
        EXPECT_EQ(differ, 0u);
    }
}

} // namespace
} // namespace ghost::sdl
