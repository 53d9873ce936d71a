#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sdl/FrontEnd.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRect.h"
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

} // namespace
} // namespace ghost::sdl
