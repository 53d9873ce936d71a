/*
 * Plays impacts through the static Haptics calls and checks who receives them: the recorder by
 * default, a plugged-in backend after setBackend, and an empty recorder again after a process
 * reset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/haptics/Haptics.h"
#include "testing/HeadlessEngine.h"

namespace ghost {
namespace {

TEST(HapticsTest, ImpactsAreRecordedByDefaultAndGoToAPluggedInBackend) {
    testing::resetProcessState();
    Haptics::heavyImpact();
    Haptics::rigidImpact();
    Haptics::heavyImpact();
    ASSERT_NE(Haptics::recording(), nullptr);
    EXPECT_EQ(Haptics::recording()->count(HapticImpact::Heavy), 2u);
    EXPECT_EQ(Haptics::recording()->count(HapticImpact::Rigid), 1u);

    struct Rumble : HapticsBackend {
        void play(HapticImpact impact) override { last = impact; }
        // Starts as Light, so that reading Rigid later proves play() was called.
        HapticImpact last = HapticImpact::Light;
    };
    auto rumble = std::make_shared<Rumble>();
    Haptics::setBackend(rumble);
    Haptics::rigidImpact();
    EXPECT_EQ(rumble->last, HapticImpact::Rigid);
    // recording() is null while another backend is in place, so a caller has to check it.
    EXPECT_EQ(Haptics::recording(), nullptr);

    testing::resetProcessState();
    ASSERT_NE(Haptics::recording(), nullptr);
    EXPECT_TRUE(Haptics::recording()->played().empty());
}

} // namespace
} // namespace ghost
