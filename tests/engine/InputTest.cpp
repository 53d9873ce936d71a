/*
 * Injects pointer, key and pad events into Input and checks what the following frames see of them.
 * Injected events wait in a queue until HeadlessEngine::step runs a frame; frame listeners then
 * see the frame's input before components update and can consume it. For pointer and back key a
 * PointerProbe component notes the state in its update, while the navigation test reads Input
 * directly after a step.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

// Resets the process state in its constructor, so that as the fixture's first member it does so
// before the engine is built.
struct FreshProcess {
    FreshProcess() { testing::resetProcessState(); }
};

/// What a component saw of the pointer in each frame's update.
class PointerProbe : public Component {
public:
    struct Seen {
        bool down, held, up, back, backHeld;
        Vec2 position;
    };
    void update() override {
        Input& in = Input::current();
        seen.push_back({in.pointerDown(), in.pointerHeld(), in.pointerUp(), in.backPressed(), in.backHeld(),
                        in.pointerPosition()});
    }
    std::vector<Seen> seen;
};

class InputTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so fresh and h must stay above input,
    // which is taken from the engine.
    InputTest() : input(Input::of(h.engine())) {
        probe = &h.engine().createObject("probe").addComponent<PointerProbe>();
        h.step(); // the probe starts
        // Drops what was noted during the starting step, so that seen[0] is the first frame after
        // a test's own events.
        probe->seen.clear();
    }

    FreshProcess fresh;
    testing::HeadlessEngine h;
    Input& input;
    PointerProbe* probe = nullptr;
};

TEST_F(InputTest, PressHoldAndReleaseAreSeenByTheFramesAfterThem) {
    input.injectPointerDown({100.0f, 200.0f});
    h.step();
    input.injectPointerMove({150.0f, 210.0f});
    h.step();
    input.injectPointerUp({160.0f, 220.0f});
    h.step();
    h.step();

    ASSERT_EQ(probe->seen.size(), 4u);
    // Down, held and up for each frame. Down and up last one frame each, and held is already false
    // in the frame that reports the release.
    const std::array<std::array<bool, 3>, 4> expected{
        {{true, true, false}, {false, true, false}, {false, false, true}, {false, false, false}}};
    for (size_t f = 0; f < 4; ++f) {
        EXPECT_EQ(probe->seen[f].down, expected[f][0]) << "frame " << f;
        EXPECT_EQ(probe->seen[f].held, expected[f][1]) << "frame " << f;
        EXPECT_EQ(probe->seen[f].up, expected[f][2]) << "frame " << f;
    }
    EXPECT_EQ(probe->seen[0].position, (Vec2{100.0f, 200.0f}));
    EXPECT_EQ(probe->seen[1].position, (Vec2{150.0f, 210.0f}));
    EXPECT_EQ(probe->seen[2].position, (Vec2{160.0f, 220.0f}));
}

TEST_F(InputTest, TapInjectedBetweenTwoFramesIsSpreadOverTwoFrames) {
    input.injectTap({10.0f, 20.0f});
    input.injectPointerDown({30.0f, 40.0f}); // a second, quick tap
    input.injectPointerUp({30.0f, 40.0f});
    h.step(5);
    std::vector<bool> downs, ups;
    for (const auto& s : probe->seen) {
        downs.push_back(s.down);
        ups.push_back(s.up);
    }
    // Four events wait before the first frame and one is taken per frame: down, up, down, up, then
    // an idle fifth frame. Taken together, a press and its release would cancel out and the tap
    // would be lost.
    EXPECT_EQ(downs, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(ups, (std::vector<bool>{false, true, false, true, false}));
    EXPECT_EQ(probe->seen[2].position, (Vec2{30.0f, 40.0f}));
    EXPECT_EQ(input.pendingEvents(), 0u);
}

TEST_F(InputTest, ConsumedPressIsHiddenFromTheWorldForThatFrameOnly) {
    int listenerCalls = 0;
    int id = input.addFrameListener([&](Input& in) {
        ++listenerCalls;
        // Plays a widget that covers the left 100 units and takes presses on it.
        if (in.pointerDown() && in.pointerPosition().x < 100.0f) in.consumePointer();
    });
    input.injectTap({50.0f, 50.0f}); // over the widget
    h.step(2);
    input.injectTap({500.0f, 50.0f});
    h.step(2);
    input.removeFrameListener(id);
    h.step();

    ASSERT_EQ(probe->seen.size(), 5u);
    EXPECT_FALSE(probe->seen[0].down) << "taken by the widget";
    // Consuming hides the press itself; the pointer still reads as held.
    EXPECT_TRUE(probe->seen[0].held);
    EXPECT_TRUE(probe->seen[2].down);
    // Two taps over two frames each make four calls; the fifth frame ran after the listener was
    // removed.
    EXPECT_EQ(listenerCalls, 4);
}

TEST_F(InputTest, BackKeyPressedOnceAndHeldUntilReleased) {
    input.injectBack(true);
    h.step(3);
    input.injectBack(false);
    input.injectBack(true);
    input.injectBack(false);
    h.step(3);
    std::vector<bool> pressed, held;
    for (const auto& s : probe->seen) {
        pressed.push_back(s.back);
        held.push_back(s.backHeld);
    }
    // The first press is reported once while held stays true for three frames. The release, press
    // and release queued after them are spread over frames 3, 4 and 5, so the short second press
    // is still seen in frame 4.
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false, false, true, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, false, true, false}));
}

TEST_F(InputTest, KeyAndPadStepsEachReachOneFrameAndAPanelCanTakeThem) {
    // Two steps and two main actions before one frame: none is lost, one a frame, in the
    // order they came.
    input.injectNavigate(NavDirection::Down);
    input.injectNavigate(NavDirection::Right);
    input.injectConfirm();
    input.injectConfirm();
    input.injectCancel();
    input.injectMoveAxis({3.0f, -0.5f});
    std::vector<NavDirection> steps;
    std::vector<bool> confirms, cancels;
    for (int i = 0; i < 3; ++i) {
        h.step();
        steps.push_back(input.navigatePressed());
        confirms.push_back(input.confirmPressed());
        cancels.push_back(input.cancelPressed());
    }
    // A frame takes queued events until one comes whose kind it already has. Frame 1 takes Down
    // and stops at Right; frame 2 takes Right and a confirm and stops at the second confirm; frame
    // 3 takes that confirm and the cancel. So the first confirm waits behind Right although frame
    // 1 had none.
    EXPECT_EQ(steps,
              (std::vector<NavDirection>{NavDirection::Down, NavDirection::Right, NavDirection::None}));
    EXPECT_EQ(confirms, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(cancels, (std::vector<bool>{false, false, true}));
    // The steering holds until the next axis, clamped to the stick's range.
    EXPECT_EQ(input.moveAxis(), (Vec2{1.0f, -0.5f}));

    // A panel that takes the frame's keys hides them, steering too, for that frame only.
    input.injectConfirm();
    const int id = input.addFrameListener([](Input& in) { in.consumeNavigation(); });
    h.step();
    EXPECT_FALSE(input.confirmPressed());
    EXPECT_EQ(input.moveAxis(), (Vec2{0.0f, 0.0f}));
    input.removeFrameListener(id);
    h.step();
    // Comes back without a new injectMoveAxis: consuming hid the axis and did not reset it.
    EXPECT_EQ(input.moveAxis(), (Vec2{1.0f, -0.5f}));
}

TEST_F(InputTest, ScreenSizeDefaultsToLandscapeAndRefusesNonsense) {
    EXPECT_EQ(input.screenSize(), (Vec2{1280.0f, 720.0f}));
    input.setScreenSize({720.0f, 1280.0f});
    // A zero width is refused with one log line, and the last good size stays in force.
    input.setScreenSize({0.0f, 500.0f});
    EXPECT_EQ(input.screenSize(), (Vec2{720.0f, 1280.0f}));
    EXPECT_EQ(h.log().count("screen size"), 1u);
}

} // namespace
} // namespace ghost
