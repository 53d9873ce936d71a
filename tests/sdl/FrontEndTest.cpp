/*
 * Drives a front end opened off screen by hand: an engine is stepped, draw() paints into memory,
 * and assertions read the pixels, the log or click counters. Presses enter through pointerDown and
 * pointerUp, and go to a full-screen ad if one is up, else to a UI button, else to the level,
 * where a probe component counts them. The engine has to be stepped between press and release for
 * a button to see both, while ads respond to the press directly. Ad timing comes only from the
 * times passed to the ad surface, so some cases need no engine at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/Log.h"
#include "engine/ads/AdSurface.h"
#include "engine/input/Input.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/sdl/SdlAdSurface.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

using sdltest::distinctColors;
using sdltest::SmallScene;

/// Records whether the level saw a press this frame.
class PressProbe : public Component {
public:
    int presses = 0;
    void update() override {
        // A press that a button or an ad has taken reads as false here, so the count covers only
        // presses left over for the level.
        if (Input::of(engine()).pointerDown()) ++presses;
    }
};

// Fields other than the size keep their defaults, the font among them, so text can be drawn.
FrontEndOptions sized(int w, int h) {
    FrontEndOptions o;
    o.width = w;
    o.height = h;
    return o;
}

// The off-screen base is a template over the gtest base class, so plain and parameterised fixtures
// share one setup.
class FrontEndTest : public sdltest::Offscreen<::testing::Test> {};

struct Shape2 {
    int w;
    int h;
    const char* title;
};

// The parent is already a gtest Test, so only WithParamInterface is added; deriving from
// TestWithParam as well would bring in a second Test base.
class FrontEndShapes : public FrontEndTest, public ::testing::WithParamInterface<Shape2> {};

TEST_P(FrontEndShapes, SmallSceneRendersWithTextAndNoErrors) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), GetParam().title);
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(GetParam().w, GetParam().h));
    ASSERT_NE(fe, nullptr);
    EXPECT_TRUE(fe->hasFont());
    h.step(3);
    fe->draw();
    // Flat shapes alone give few colours; smoothed text edges and shading push the count up, so a
    // threshold of 40 catches a picture that is mostly blank.
    EXPECT_GT(distinctColors(fe->pixels()), 40u);
    // Text and severity are checked apart: a line may mention an error at a lower severity, or
    // have Error severity without using the word.
    EXPECT_TRUE(h.log().linesContaining("error").empty());
    for (const auto& e : h.log().entries())
        EXPECT_NE(e.severity, Severity::Error) << e.text;
}

// Each shape runs once with a Latin title and once with a Chinese one, so glyph lookup is
// exercised in both scripts at both orientations.
INSTANTIATE_TEST_SUITE_P(LandscapeAndPortrait, FrontEndShapes,
                         ::testing::Values(Shape2{1280, 720, "Day 1"}, Shape2{720, 1280, "第 1 天"},
                                           Shape2{1280, 720, "选择角色，然后开始游戏。"},
                                           Shape2{720, 1280, "Mission: 12"}));

TEST_F(FrontEndTest, TranslucentRadarIsBlendedOnceAcrossItsWedge) {
    ghost::testing::HeadlessEngine h;
    auto& radar = h.engine().createObject("Radar");
    // A radius of 5 m at 20 px a metre is 100 px, so the wedge runs from the image centre (200,
    // 200) up to y = 100.
    Shape::sector(radar, 5.0f, 60.0f, Color::white().withAlpha(128));
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(400, 400));
    h.step();
    fe->draw();
    // Without a camera 20 m span the short side: 20 px a metre, the radar faces up.
    auto red = [&](int x, int y) {
        // Pixels are stored row by row, 400 to a row, with red in bits 16 to 23.
        return static_cast<int>((fe->pixels()[static_cast<size_t>(y * 400 + x)] >> 16) & 0xFF);
    };
    // Red channel of the clear colour, 27 in decimal, which the translucent white is blended over.
    const int background = 0x1B;
    // A light cone: the blend factor falls from 1.5 x 128 at the lantern to 0.6 x 128 at the
    // rim, smoothly, as it would not where two triangles overlap.
    for (float share : {0.3f, 0.5f, 0.7f, 0.95f}) {
        // Linear fall from 192 to 76. Halfway out it is 134 / 255 = 0.525, so the expected red is
        // 27 + 228 * 0.525 = 146, sampled at (200, 150).
        float alpha = (192.0f + (76.0f - 192.0f) * share) / 255.0f;
        int expected = static_cast<int>(background + (255 - background) * alpha);
        // The tolerance of 14 absorbs rounding and the stepping of the gradient, but not a second
        // blend: at half radius that would give about 203 instead of 146.
        EXPECT_NEAR(red(200, static_cast<int>(200 - 100 * share)), expected, 14)
            << "at " << share << " of the radius";
    }
}

TEST_F(FrontEndTest, TranslucentRoundedPanelIsBlendedOncePerPixelWithNoSeam) {
    ghost::testing::HeadlessEngine h;
    auto& ground = h.engine().createObject("Ground");
    // With no camera, 300 px span 20 m, so 60 m is 900 px and the ground fills the whole 400 x 300
    // image with one known colour behind the panel.
    Shape::box(ground, {60.0f, 60.0f}, Color::hex(0x204060), 0);
    auto& panel = h.engine().createObject("Panel");
    // At 300 px short side every pixel value scales by 300/720: fractional edges throughout.
    auto& rect = panel.addComponent<UiRect>(UiLayout::at({0.5f, 0.5f}, {517, 331}, {3.3f, 1.7f}));
    rect.fill = Color::white().withAlpha(128);
    rect.cornerRadius = 41.0f;
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(400, 300));
    h.step(30);
    fe->draw();
    const ScreenRect box = rect.screenRect(fe->screenSize());
    // The radius is given in reference pixels and has to be scaled like the rect: 41 * 300 / 720
    // is about 17.1 px.
    const float radius = rect.cornerRadius * UiRect::scaleFor(fe->screenSize());
    const auto pixels = fe->pixels();
    auto red = [&](int x, int y) {
        return static_cast<int>((pixels[static_cast<size_t>(y * 400 + x)] >> 16) & 0xFF);
    };
    // One blend of half-transparent white over red 32 gives 32 + 223 * 128 / 255 = 143. A pixel
    // covered twice would come out near 199, far beyond the tolerance of 2.
    const int inside = 0x20 + (255 - 0x20) * 128 / 255;
    int checked = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Pixel centres at least 1.5 px inside the rounded outline.
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Clamping finds the nearest point of the rect shrunk by the radius. The distance to
            // it is 0 in the middle, straight across along the sides and round at the corners, so
            // one comparison covers the whole outline.
            const float cx = std::clamp(px, box.x + radius, box.x + box.w - radius);
            const float cy = std::clamp(py, box.y + radius, box.y + box.h - radius);
            // Pixels near the outline are partly covered and have no single expected value, so
            // they are left out.
            if (std::hypot(px - cx, py - cy) > radius - 1.5f) continue;
            ASSERT_NEAR(red(x, y), inside, 2) << "at " << x << ", " << y;
            ++checked;
        }
    // Keeps the loop from passing without comparing anything. The panel is about 215 x 138 px, so
    // more than 28,000 pixels should qualify.
    EXPECT_GT(checked, 20000);
}

TEST_F(FrontEndTest, ClickOnDrawnButtonRunsItsHandlerAndNotTheLevel) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "Menu");
    auto& probe = h.engine().createObject("Probe").addComponent<PressProbe>();
    // Both shapes share one engine and scene, and a fresh front end is opened for each, so the
    // counters carry over from the first pass to the second.
    for (auto [w, hgt] : {std::pair{1280, 720}, std::pair{720, 1280}}) {
        auto fe = FrontEnd::openOffscreen(h.engine(), sized(w, hgt));
        ASSERT_NE(fe, nullptr);
        h.step();
        fe->draw();
        auto centre = UiSystem::buttonCenter(*scene.button, fe->screenSize());
        ASSERT_TRUE(centre.has_value());
        // Clicks add up over both shapes, so the check is on the difference and not on the total.
        int before = scene.clicks;
        fe->pointerDown(*centre);
        // The press needs a frame of its own; only after it does the release complete the click.
        h.step();
        fe->pointerUp(*centre);
        h.step();
        EXPECT_EQ(scene.clicks, before + 1) << w << "x" << hgt;
        EXPECT_EQ(probe.presses, 0);
    }
    // A press beside the button reaches the level instead.
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(1280, 720));
    fe->pointerDown({100.0f, 300.0f});
    h.step();
    EXPECT_EQ(probe.presses, 1);
}

TEST_F(FrontEndTest, InterstitialTakesPressesAndClosesOnlyOnceItsButtonIsActive) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "Game");
    auto& probe = h.engine().createObject("Probe").addComponent<PressProbe>();
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(1280, 720));
    ASSERT_NE(fe, nullptr);
    int opened = 0, closed = 0;
    ads::FullScreenAd ad;
    ad.network = "AdMob";
    ad.unitId = "sandbox-interstitial-1";
    ad.onOpened = [&] { ++opened; };
    ad.onClosed = [&] { ++closed; };
    // Shown through the global surface but ticked and closed through the front end's, so the test
    // also proves that the two are the same object.
    ads::currentSurface().showFullScreen(ad);
    EXPECT_TRUE(ads::fullScreenAdShowing());

    // The ad counts by the time handed to tick(), here the engine's clock, so the engine steps
    // first and the surface then sees the new time.
    auto tick = [&] {
        h.step();
        fe->adSurface().tick(h.engine().time().time);
        fe->draw();
    };
    tick();
    EXPECT_EQ(opened, 1);
    Vec2 screen = fe->screenSize();
    // The close button has a rect before it becomes active, which lets the early press below be
    // aimed exactly at it.
    Vec2 close = fe->adSurface().closeButtonRect(screen)->center();
    Vec2 buttonCentre = *UiSystem::buttonCenter(*scene.button, screen);

    // This spot lies over the scene's button, so a press leaking through the ad would raise the
    // click count.
    fe->pointerDown(buttonCentre);
    tick();
    fe->pointerUp(buttonCentre);
    fe->pointerDown(close);
    tick();
    fe->pointerUp(close);
    EXPECT_EQ(scene.clicks, 0);
    EXPECT_EQ(probe.presses, 0);
    EXPECT_EQ(closed, 0) << "the close button is not active yet";

    h.advance(2.1);
    fe->adSurface().tick(h.engine().time().time);
    ASSERT_TRUE(fe->adSurface().closeActive());
    // No engine step follows this press: the ad closes inside the front end's own pointer calls.
    fe->pointerDown(close);
    fe->pointerUp(close);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ads::fullScreenAdShowing());
    EXPECT_EQ(opened, 1);
}

TEST_F(FrontEndTest, RewardedVideoGrantsItsRewardOnceBeforeClosing) {
    ghost::testing::HeadlessEngine h;
    auto fe = FrontEnd::openOffscreen(h.engine(), sized(1280, 720));
    std::vector<std::string> events;
    ads::FullScreenAd ad;
    ad.network = "Unity";
    ad.unitId = "rewardedVideo";
    ad.kind = ads::FullScreenKind::Rewarded;
    ad.durationSeconds = 3.0;
    ad.onOpened = [&] { events.push_back("opened"); };
    ad.onRewardGranted = [&] { events.push_back("reward"); };
    ad.onClosed = [&] { events.push_back("closed"); };
    auto& surface = fe->adSurface();
    surface.showFullScreen(ad);
    Vec2 screen = fe->screenSize();
    // The first tick fixes the start of the countdown and reports the ad as opened; later ticks
    // are measured from it, so 1.0 leaves 2.0 of the 3 seconds.
    surface.tick(0.0);
    surface.tick(1.0);
    EXPECT_NEAR(surface.secondsLeft(), 2.0, 1e-9);
    surface.press(surface.closeButtonRect(screen)->center(), screen);
    EXPECT_TRUE(surface.fullScreenAdShowing()) << "no closing before the countdown ends";
    surface.tick(3.0);
    // A further tick past the end shows that the reward is not granted again.
    surface.tick(4.0);
    surface.press(surface.closeButtonRect(screen)->center(), screen);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "reward", "closed"}));
}

// The refused ad still gets its closed callback, so a caller waiting for it can go on, but never
// the opened one. The tick proves it was not merely queued, and the first ad stays up.
TEST_F(FrontEndTest, SecondFullScreenAdWhileOneIsUpIsClosedAtOnce) {
    SdlAdSurface surface;
    int firstClosed = 0, secondOpened = 0, secondClosed = 0;
    ads::FullScreenAd first;
    first.onClosed = [&] { ++firstClosed; };
    ads::FullScreenAd second;
    second.onOpened = [&] { ++secondOpened; };
    second.onClosed = [&] { ++secondClosed; };
    surface.showFullScreen(first);
    surface.showFullScreen(second);
    surface.tick(0.0);
    EXPECT_EQ(secondClosed, 1);
    EXPECT_EQ(secondOpened, 0);
    EXPECT_EQ(firstClosed, 0);
    EXPECT_TRUE(surface.fullScreenAdShowing());
}

TEST_F(FrontEndTest, BannerStripTakesPressesOnlyWhereItIs) {
    SdlAdSurface surface;
    Vec2 screen{1280, 720};
    surface.showBanner("TopOn", "b1", ads::BannerEdge::Top);
    // press() returns true when the surface keeps the press. The strip covers y = 10 at the top
    // but not y = 700.
    EXPECT_TRUE(surface.press({640, 10}, screen));
    EXPECT_FALSE(surface.press({640, 700}, screen));
    surface.hideBanner("TopOn", "b1");
    EXPECT_FALSE(surface.press({640, 10}, screen));
    // Showing the same banner again after hiding it may use another edge; the press area moves
    // with it.
    surface.showBanner("TopOn", "b1", ads::BannerEdge::Bottom);
    EXPECT_TRUE(surface.press({640, 700}, screen));
    surface.removeBanner("TopOn", "b1");
    EXPECT_EQ(surface.bannersShown(), 0u);
}

TEST_F(FrontEndTest, MissingFontIsOneErrorLineThenBoxes) {
    ghost::testing::HeadlessEngine h;
    SmallScene scene;
    scene.build(h.engine(), "第 1 天");
    FrontEndOptions options;
    options.font = "/nonexistent/font.ttf";
    auto fe = FrontEnd::openOffscreen(h.engine(), options);
    ASSERT_NE(fe, nullptr);
    EXPECT_FALSE(fe->hasFont());
    h.step();
    // Drawing twice shows that the failure is logged once and not on each frame.
    fe->draw();
    fe->draw();
    EXPECT_EQ(h.log().count("cannot open the font"), 1u);
    EXPECT_GT(distinctColors(fe->pixels()), 20u);
}

} // namespace
} // namespace ghost::sdl
