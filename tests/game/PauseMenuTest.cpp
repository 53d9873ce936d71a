/*
 * Plays level 0 headless and checks what a pause stops and what ends it. A pause can come from the
 * button, the pause key or lost focus; the tests compare positions, clocks and pending removals
 * before and after it. The pause state is held by the engine and not by the scene, so retrying or
 * going back to the menu has to clear it. Input is only injected by the helpers and calls, and
 * takes effect in the steps that follow.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "engine/ui/UiSystem.h"
#include "game/GameManager.h"
#include "game/Hud.h"
#include "game/PauseMenu.h"

namespace ghost::game {
namespace {

class PauseTest : public testsupport::GameTest {
protected:
    // Looked up afresh on each call, because a retry reloads the scene and a kept reference would
    // point to the old menu. It needs an open level: front() on an empty result is undefined.
    PauseMenu& pauseMenu() { return *engine().findComponents<PauseMenu>().front(); }
    // Insists that the object is active in the hierarchy, so a test cannot press a button the
    // player does not see.
    void click(const std::string& name) {
        auto* object = engine().findObject(name);
        ASSERT_TRUE(object && object->activeInHierarchy()) << name;
        auto at = UiSystem::buttonCenter(*object->getComponent<Button>(), Input::of(engine()).screenSize());
        ASSERT_TRUE(at);
        Input::of(engine()).injectTap(*at);
        step(2);
    }
    // Counts the fail events of level 0 alone, which is why the tests that use it open that level.
    size_t failures() { return std::ranges::count(bridge->eventNames(), std::string("level0_fail")); }
};

TEST_F(PauseTest, PausedLevelHoldsHuntersAndGhostAndTakesNoTapUntilResumed) {
    openLevel(0);
    auto* hunter = engine().findAllWithTag("Hunter").front();
    auto* agent = player->getComponent<NavMeshAgent>();
    // Send the ghost straight at the hunter: left running it would meet it.
    Input::of(engine()).injectTap(Camera::main()->worldToScreen(hunter->transform().position()));
    step(2);
    ASSERT_TRUE(agent->hasPath());
    // Copied by value, so that the comparison after the paused tap is with the old goal and not
    // with whatever the agent holds by then.
    const Vec3 goal = agent->destination();

    click("Pause");
    ASSERT_TRUE(pauseMenu().isPaused());
    EXPECT_TRUE(engine().findObject("PauseUI")->activeSelf());
    const Vec3 hunterAt = hunter->transform().position();
    const Vec3 ghostAt = player->transform().position();
    const double gameTime = engine().time().time;
    Input::of(engine()).injectTap(Camera::main()->worldToScreen(ghostAt + Vec3{3.0f, 0.0f, 0.0f}));
    // Game time must stay exactly where it was, while the real clock ends more than nine seconds
    // ahead of it. That shows the steps really ran and the level was held, not the whole engine.
    step(600);
    EXPECT_EQ(hunter->transform().position(), hunterAt);
    EXPECT_EQ(player->transform().position(), ghostAt);
    EXPECT_DOUBLE_EQ(engine().time().time, gameTime);
    EXPECT_GT(engine().time().realTime, gameTime + 9.0);
    EXPECT_EQ(agent->destination(), goal) << "a tap on the pause panel is not a goal";
    EXPECT_EQ(failures(), 0u);

    click("Resume");
    EXPECT_FALSE(pauseMenu().isPaused());
    EXPECT_FALSE(engine().paused());
    step(30);
    EXPECT_NE(hunter->transform().position(), hunterAt) << "after resuming the level goes on";
    EXPECT_NE(player->transform().position(), ghostAt);
}

TEST_F(PauseTest, TheTwoSecondRemovalWaitsOutThePause) {
    auto& manager = openLevel(0);
    // A reference that turns false once the object is destroyed, so it can be tested after the
    // removal where a raw pointer would dangle.
    ObjectRef hunter = engine().findAllWithTag("Hunter").front()->ref();
    ASSERT_TRUE(player->getComponent<NavMeshAgent>()->warp(behind(*hunter)));
    step();
    ASSERT_TRUE(hunter->getComponent<Animator>()->getBool("Death"));
    step();
    EXPECT_EQ(engine().findObject("Hunters Count")->getComponent<TextLabel>()->text(), "0");

    Input::of(engine()).injectPauseKey();
    step();
    ASSERT_TRUE(pauseMenu().isPaused());
    // Far longer than the two seconds the removal takes, so a timer running on real time would
    // fire here. After the resume 200 steps are enough for the rest of the wait.
    step(300);
    EXPECT_TRUE(hunter) << "no removal while paused";
    EXPECT_FALSE(manager.finished);

    // The same key pauses and resumes, unlike lost focus, which only ever pauses.
    Input::of(engine()).injectPauseKey();
    step();
    EXPECT_FALSE(pauseMenu().isPaused());
    ASSERT_TRUE(headless().stepUntil([&] { return manager.finished; }, 200));
    EXPECT_FALSE(hunter);
    EXPECT_TRUE(manager.GameWinUI->activeSelf());
}

TEST_F(PauseTest, FocusLossPausesAnEndedLevelCannotPauseAndRetryLeavesThePause) {
    openLevel(0);
    Input::of(engine()).injectFocusLost();
    step();
    EXPECT_TRUE(pauseMenu().isPaused());
    Input::of(engine()).injectFocusLost();
    step();
    EXPECT_TRUE(pauseMenu().isPaused()) << "losing focus again never resumes";

    click("Pause Retry");
    EXPECT_FALSE(engine().paused());
    EXPECT_EQ(engine().activeSceneName(), "Game");
    EXPECT_EQ(failures(), 0u);

    // The instance is read again because the retry has replaced the scene. With the level over,
    // button, direct call and lost focus must all fail to pause; pause() reports that by returning
    // false.
    GameManager::instance->GameEnd();
    step();
    EXPECT_FALSE(pauseMenu().pauseButton->activeSelf());
    EXPECT_FALSE(pauseMenu().pause());
    Input::of(engine()).injectFocusLost();
    step();
    EXPECT_FALSE(engine().paused());
}

TEST_F(PauseTest, MenuFromThePauseLeavesTheLevelUnpaused) {
    openLevel(0);
    click("Pause");
    click("Pause Menu");
    EXPECT_EQ(engine().activeSceneName(), "Menu");
    EXPECT_FALSE(engine().paused());
}

} // namespace
} // namespace ghost::game
