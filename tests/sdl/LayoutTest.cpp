#include <gtest/gtest.h>

#include <array>

#include "engine/input/Input.h"
#include "engine/sdl/TextRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

TEST(UiRectLayout, PlacesRectsForLandscapeAndPortraitScreens) {
    ghost::testing::HeadlessEngine h;
    auto& panel = h.engine().createObject("Panel");
    auto& panelRect = panel.addComponent<UiRect>(UiLayout::fill());
    auto& child = h.engine().createObject("Child", &panel);
    // Anchor and pivot are both the bottom right corner, so the offset of -20 is the gap to the
    // screen edges: x = 1280 - 20 - 200 = 1060 and y = 720 - 20 - 100 = 600.
    auto& rect = child.addComponent<UiRect>(UiLayout::at({1.0f, 1.0f}, {200, 100}, {-20, -20}, {1.0f, 1.0f}));
    // Used instead of the main layout when the screen is taller than wide. Anchor and pivot at
    // half the width centre it: x = 360 - 200 = 160.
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
    // Has no rect of its own, so the lookup for the inner object's parent area has to pass over it
    // to the box.
    auto& plain = h.engine().createObject("NoRect", &box);
    auto& inner = h.engine().createObject("Inner", &plain);
    auto& r = inner.addComponent<UiRect>(UiLayout::fill());
    // On a filling layout the size is added to the parent's: 400 - 20 by 200 - 20, centred in the
    // box at (100, 50), which gives 380 x 180 at (110, 60).
    r.landscape.size = {-20, -20};
    EXPECT_EQ(r.screenRect({1280, 720}), (ScreenRect{110, 60, 380, 180}));
}

class UiPress : public ::testing::Test {
protected:
    ghost::testing::HeadlessEngine h;
    // Anchor and pivot are at the top left, so the rect is given directly in reference pixels. The
    // handler keeps the name as a pointer, so pass string literals or text that outlives the test.
    Button* make(const char* name, ScreenRect at, GameObject* parent = nullptr) {
        auto& o = h.engine().createObject(name, parent);
        o.addComponent<UiRect>(UiLayout::at({0, 0}, {at.w, at.h}, {at.x, at.y}, {0, 0}));
        auto& b = o.addComponent<Button>();
        b.addClickHandler([this, name] { clicked.push_back(name); });
        return &b;
    }
    std::vector<std::string> clicked;
};

TEST_F(UiPress, TopMostActiveButtonTakesTheTapAndTheLevelDoesNotSeeIt) {
    UiSystem::install(h.engine());
    make("Below", {100, 100, 200, 100});
    // Created later and overlapping the first button, so both contain (160, 130) and this one lies
    // on top.
    Button* above = make("Above", {150, 120, 100, 50});
    Input& input = Input::of(h.engine());

    input.injectTap({160, 130});
    h.step();
    EXPECT_FALSE(input.pointerDown());
    EXPECT_TRUE(input.pointerConsumed());
    // The second frame completes the tap. The checks above come between the two because they
    // concern the frame of the press.
    h.step();

    above->gameObject().setActive(false);
    input.injectTap({160, 130});
    h.step(2);

    above->gameObject().setActive(true);
    // A button that is not interactable does not hold the tap back; it goes on to the one below,
    // just as with an inactive button. Hence Below is recorded twice.
    above->setInteractable(false);
    input.injectTap({160, 130});
    h.step(2);
    EXPECT_EQ(clicked, (std::vector<std::string>{"Above", "Below", "Below"}));

    input.injectTap({600, 600});
    h.step();
    EXPECT_TRUE(input.pointerDown()) << "a tap beside every button reaches the level";
}

TEST_F(UiPress, BlockingPanelSwallowsTapsWithoutClickingWhatIsBelow) {
    UiSystem::install(h.engine());
    make("Under", {0, 0, 400, 400});
    auto& panel = h.engine().createObject("Panel");
    auto& rect = panel.addComponent<UiRect>(UiLayout::fill());
    // The panel fills the screen and has no button, yet takes each press that none of its own
    // children wants.
    rect.blocksPointer = true;
    make("OnPanel", {10, 10, 50, 50}, &panel);
    Input& input = Input::of(h.engine());
    input.injectTap({200, 200});
    h.step();
    EXPECT_FALSE(input.pointerDown());
    h.step();
    input.injectTap({20, 20});
    h.step(2);
    EXPECT_EQ(clicked, std::vector<std::string>{"OnPanel"});
    // Installing again returns the system already there, with its count intact. One click in all
    // means that the swallowed tap was not counted.
    EXPECT_EQ(UiSystem::install(h.engine()).clicks(), 1u);
}

TEST(TextWrap, BreaksLatinAtSpacesAndChineseBetweenCharacters) {
    // Every code point is 10 px wide, whatever its byte length.
    auto measure = [](const std::string& s) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a three-byte
        // Chinese character counts once, as 10 px.
        float w = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) w += 10.0f;
        return w;
    };
    struct Row {
        const char* text;
        float width;
        std::vector<std::string> lines;
    };
    // At 100 px "Select your" would need 110, so it breaks after the first word; at 40 px four
    // Chinese characters fit exactly. An explicit newline breaks whatever the width, and empty
    // text still yields one empty line.
    const std::array rows{
        Row{"Select your character", 100, {"Select", "your", "character"}},
        Row{"Select your character", 1000, {"Select your character"}},
        Row{"选择你的角色", 40, {"选择你的", "角色"}},
        // A full stop or comma never begins a line.
        Row{"第一天。第二天", 40, {"第一天。", "第二天"}},
        Row{"Line one\nline two", 1000, {"Line one", "line two"}},
        Row{"第 12 天", 1000, {"第 12 天"}},
        Row{"", 100, {""}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(sdl::wrapText(row.text, row.width, measure), row.lines) << row.text;
}

} // namespace
} // namespace ghost
