/*
 * Checks how UiRect layouts turn into screen rectangles for several screen sizes. A rectangle is
 * worked out from the screen size passed in and the nearest ancestor that has a UiRect, so no real
 * window is needed.
 */
#include <gtest/gtest.h>

#include <array>

#include "engine/ui/UiRect.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

TEST(UiRectLayout, PlacesRectsForLandscapeAndPortraitScreens) {
    ghost::testing::HeadlessEngine h;
    auto& panel = h.engine().createObject("Panel");
    auto& panelRect = panel.addComponent<UiRect>(UiLayout::fill());
    auto& child = h.engine().createObject("Child", &panel);
    // On 1280x720 the anchor is the corner (1280, 720), the offset moves it to (1260, 700), and
    // the pivot puts the rectangle's far corner there, so it starts at (1060, 600).
    auto& rect = child.addComponent<UiRect>(UiLayout::at({1.0f, 1.0f}, {200, 100}, {-20, -20}, {1.0f, 1.0f}));
    // At 720 wide, the middle is 360, less half of 400 gives x = 160.
    rect.portrait = UiLayout::at({0.5f, 1.0f}, {400, 100}, {0, -40}, {0.5f, 1.0f});

    struct Row {
        Vec2 screen;
        ScreenRect expected;
    };
    const std::array rows{
        // Landscape 720 high: reference scale 1.
        Row{{1280, 720}, {1280 - 20 - 200, 720 - 20 - 100, 200, 100}},
        // Twice the reference size: pixel values double.
        Row{{2560, 1440}, {2560 - 40 - 400, 1440 - 40 - 200, 400, 200}},
        // Portrait uses its own layout: centred at the bottom.
        Row{{720, 1280}, {160, 1280 - 40 - 100, 400, 100}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(rect.screenRect(row.screen), row.expected) << row.screen.x << "x" << row.screen.y;
        EXPECT_EQ(panelRect.screenRect(row.screen), (ScreenRect{0, 0, row.screen.x, row.screen.y}));
    }
}

TEST(UiRectLayout, ChildRectsFollowTheirNearestRectAncestor) {
    ghost::testing::HeadlessEngine h;
    auto& box = h.engine().createObject("Box");
    box.addComponent<UiRect>(UiLayout::at({0.0f, 0.0f}, {400, 200}, {100, 50}, {0.0f, 0.0f}));
    auto& plain = h.engine().createObject("NoRect", &box);
    auto& inner = h.engine().createObject("Inner", &plain);
    auto& r = inner.addComponent<UiRect>(UiLayout::fill());
    // On a filling layout the size is added to the parent's: 400x200 becomes 380x180, centred with
    // 10 to spare on each side, so it starts at (110, 60). The object without a rect is passed
    // over.
    r.landscape.size = {-20, -20};
    EXPECT_EQ(r.screenRect({1280, 720}), (ScreenRect{110, 60, 380, 180}));
}

} // namespace
} // namespace ghost
