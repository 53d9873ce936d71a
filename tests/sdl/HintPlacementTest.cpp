/*
 * Checks on the real level and shop that the first hint box leaves the play area visible. After
 * the scene has settled, the hint's screen rectangle is compared with rectangles estimated for the
 * ground and for each ghost figure. Those are worked out from world positions and sizes through
 * the current view, so both sides of the comparison are in screen pixels. Other drawables and
 * anything wholly off screen are passed over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/render/Figure.h"
#include "engine/render/Shape.h"
#include "engine/render/WorldView.h"
#include "engine/sdl/FrontEnd.h"
#include "engine/ui/UiRect.h"
#include "game/Hints.h"
#include "game/Scenes.h"
#include "testing/HeadlessEngine.h"
#include "tests/sdl/SceneFixture.h"

namespace ghost::sdl {
namespace {

// The comparisons are strict, so rectangles that only touch do not overlap: one spanning x from 0
// to 10 is clear of one starting at 10.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

using Shape2 = std::pair<int, int>;

class HintPlacement : public sdltest::Offscreen<::testing::TestWithParam<std::pair<std::string, Shape2>>> {};

// The first hint of a level or of the shop lies clear of the ground (with its hedge) and of
// every character in view, so it hides nothing the player is learning about.
TEST_P(HintPlacement, TheFirstHintCoversNoGroundAndNoCharacter) {
    const auto& [scene, shape] = GetParam();
    ghost::testing::HeadlessEngine h;
    game::registerScenes(h.engine());
    FrontEndOptions fo;
    fo.width = shape.first;
    fo.height = shape.second;
    auto fe = FrontEnd::openOffscreen(h.engine(), fo);
    ASSERT_NE(fe, nullptr);
    h.engine().loadSceneNow(game::firstScene());
    h.step();
    h.engine().loadSceneNow(scene);
    h.step(30);
    fe->draw();
    auto hints = h.engine().findComponents<game::Hints>();
    // Exactly one hint component is expected, since the test takes the front one as the hint on
    // show.
    ASSERT_EQ(hints.size(), 1u);
    GameObject* box = hints.front()->box.get();
    // A hidden box would still have a rectangle, and the test could then pass with no hint on
    // screen.
    ASSERT_TRUE(box != nullptr && box->activeInHierarchy()) << "no hint showing";
    const Vec2 screen = fe->screenSize();
    const ScreenRect hint = box->getComponent<UiRect>()->screenRect(screen);
    // The hint has to be wholly on screen as well, or moving it out of view would satisfy the
    // overlap checks.
    EXPECT_GE(hint.x, 0.0f);
    EXPECT_GE(hint.y, 0.0f);
    EXPECT_LE(hint.x + hint.w, screen.x);
    EXPECT_LE(hint.y + hint.h, screen.y);

    // Uses the same screen size as the hint's rectangle, which keeps both in one coordinate
    // system.
    const WorldView view = WorldView::current(screen);
    int checked = 0;
    for (const auto& d : collectWorldDrawables(h.engine())) {
        ScreenRect covered;
        // The backdrop is what tells the ground from other shapes; shapes without one fall through
        // to the last branch.
        if (d.shape != nullptr && !d.shape->backdrop.empty()) {
            // The ground and the hedge around it (under half a metre).
            const Vec3 centre = d.shape->gameObject().transform().position();
            const Vec2 c = view.toScreen(centre);
            const float ppm = view.pixelsPerMetre(centre);
            // Half the size plus the half-metre margin, in pixels: a 20 m side at 20 px a metre
            // gives (10 + 0.5) * 20 = 210 px either side of the centre.
            const float hw = (d.shape->size.x * 0.5f + 0.5f) * ppm,
                        hh = (d.shape->size.y * 0.5f + 0.5f) * ppm;
            covered = {c.x - hw, c.y - hh, 2.0f * hw, 2.0f * hh};
        } else if (d.figure != nullptr && d.figure->figureId.rfind("ghost", 0) == 0) {
            // The body spans the figure's size across; a hat or a halo rises above it.
            const Vec3 at = d.figure->gameObject().transform().position();
            const Vec2 c = view.toScreen(at);
            // A figure turned to face the other way may have a negative x scale; without abs its
            // width would be negative and the overlap test meaningless.
            const float size = d.figure->size * std::abs(d.figure->gameObject().transform().lossyScale().x) *
                               view.pixelsPerMetre(at);
            // For a size of 100 px centred at (300, 300) this covers x from 240 to 360 and y from
            // 195 to 385, with more room above than below.
            covered = {c.x - size * 0.6f, c.y - size * 1.05f, 1.2f * size, size * 1.9f};
        } else {
            continue;
        }
        if (!overlap(covered, {0, 0, screen.x, screen.y})) continue;
        ++checked;
        EXPECT_FALSE(overlap(hint, covered))
            << (d.shape != nullptr ? d.shape->gameObject().name() : d.figure->gameObject().name());
    }
    // Fails if no drawable was compared, for instance after the figure ids or the ground's
    // backdrop change.
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(LevelAndShopWideAndTall, HintPlacement,
                         ::testing::Values(std::pair{std::string("Game"), Shape2{1280, 720}},
                                           std::pair{std::string("Game"), Shape2{720, 1280}},
                                           std::pair{std::string("Shop"), Shape2{1280, 720}},
                                           std::pair{std::string("Shop"), Shape2{720, 1280}}));

} // namespace
} // namespace ghost::sdl
