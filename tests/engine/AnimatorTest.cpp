#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/anim/Animator.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

TEST(AnimatorTest, TriggersAreConsumedOncePerFiringWhileTheirCountStays) {
    testing::HeadlessEngine h;
    auto& anim = h.engine().createObject("ghost").addComponent<Animator>();
    EXPECT_FALSE(anim.getBool("isRunning")) << "unset bools read false";
    anim.setBool("isRunning", true);
    EXPECT_TRUE(anim.getBool("isRunning"));

    EXPECT_FALSE(anim.consumeTrigger("kill"));
    anim.setTrigger("kill");
    anim.setTrigger("kill"); // fired twice before anyone looked: one pose, two counts
    EXPECT_TRUE(anim.isTriggerSet("kill"));
    EXPECT_TRUE(anim.consumeTrigger("kill"));
    EXPECT_FALSE(anim.consumeTrigger("kill"));
    EXPECT_EQ(anim.triggerCount("kill"), 2u);
    anim.setTrigger("kill");
    anim.resetTrigger("kill");
    EXPECT_FALSE(anim.isTriggerSet("kill"));
    EXPECT_EQ(anim.triggerCount("kill"), 3u);
}

} // namespace
} // namespace ghost
