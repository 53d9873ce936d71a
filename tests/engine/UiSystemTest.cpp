/*
 * Checks which button gets a tap and whether the level still sees it. Taps are injected into the
 * Input, stepping the engine lets the UiSystem handle them, and click handlers record the button
 * names in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiSystem.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

class UiPress : public ::testing::Test {
protected:
    ghost::testing::HeadlessEngine h;
    Button* make(const char* name, ScreenRect at, GameObject* parent = nullptr) {
        auto& o = h.engine().createObject(name, parent);
        // Anchor and pivot are both zero, so the given rectangle is measured from the screen's top
        // left corner.
        o.addComponent<UiRect>(UiLayout::at({0, 0}, {at.w, at.h}, {at.x, at.y}, {0, 0}));
        auto& b = o.addComponent<Button>();
        // Keeps the bare name pointer, so callers must pass a string that outlives the button,
        // such as a literal.
        b.addClickHandler([this, name] { clicked.push_back(name); });
        return &b;
    }
    std::vector<std::string> clicked;
};

TEST_F(UiPress, TopMostActiveButtonTakesTheTapAndTheLevelDoesNotSeeIt) {
    UiSystem::install(h.engine());
    make("Below", {100, 100, 200, 100});
    Button* above = make("Above", {150, 120, 100, 50});
    Input& input = Input::of(h.engine());

    // The point lies inside both buttons; Above was made later and wins.
    input.injectTap({160, 130});
    h.step();
    EXPECT_FALSE(input.pointerDown());
    EXPECT_TRUE(input.pointerConsumed());
    h.step();

    above->gameObject().setActive(false);
    input.injectTap({160, 130});
    h.step(2);

    above->gameObject().setActive(true);
    // An active button that isn't interactable lets the tap through to Below.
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
    rect.blocksPointer = true;
    make("OnPanel", {10, 10, 50, 50}, &panel);
    Input& input = Input::of(h.engine());
    // Inside Under and the panel but outside OnPanel, so nothing is clicked.
    input.injectTap({200, 200});
    h.step();
    EXPECT_FALSE(input.pointerDown());
    h.step();
    input.injectTap({20, 20});
    h.step(2);
    EXPECT_EQ(clicked, std::vector<std::string>{"OnPanel"});
    // Installing again returns the system already there, with its click count intact.
    EXPECT_EQ(UiSystem::install(h.engine()).clicks(), 1u);
}

} // namespace
} // namespace ghost
