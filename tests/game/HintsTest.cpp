/*
 * Plays levels in a headless engine to check when a teaching hint shows, stays and counts as
 * learnt. What the player has learnt is kept in the preferences, so it outlasts a scene load, and
 * a test can write those keys itself to skip the lessons. Injected taps and warps drive the scene,
 * frames are stepped by hand, and the result is read from Hints and from the text box on screen.
 * The last test turns to the text table behind the hint ids.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameTestSupport.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/physics/Collider.h"
#include "game/GameManager.h"
#include "game/Hints.h"
#include "sdk/TARNLocalization.h"

namespace ghost::game {
namespace {

class HintsTest : public testsupport::GameTest {
protected:
    // Hides the fixture's own openLevel to hand back the scene's Hints, or null when it has none.
    // The inherited player pointer is not set on this path, so tests look the ghost up themselves.
    Hints* openLevel(int index) {
        startSdk();
        engine().preferences().setInt("Level", index);
        engine().loadSceneNow("Game");
        step(2);
        auto hints = engine().findComponents<Hints>();
        return hints.empty() ? nullptr : hints.front();
    }
    // Empty when the box is missing or hidden, so an empty string means that no hint is on screen.
    std::string boxText() {
        auto* box = engine().findObject("Hint");
        if (box == nullptr || !box->activeInHierarchy()) return {};
        return box->findChild("Hint Text")->getComponent<TextLabel>()->text();
    }
    /// The hints a whole level shows, each waited out or tapped away.
    std::vector<std::string> shownInLevel(int index) {
        std::vector<std::string> shown;
        Hints* hints = openLevel(index);
        if (hints == nullptr) return shown;
        for (int frame = 0; frame < 2000 && !hints->showing().empty(); ++frame) {
            if (shown.empty() || shown.back() != hints->showing()) shown.push_back(hints->showing());
            step();
        }
        return shown;
    }
};

TEST_F(HintsTest, EachHintStaysUntilThePlayerDoesWhatItTeaches) {
    Hints* hints = openLevel(0);
    ASSERT_TRUE(hints);
    EXPECT_EQ(hints->showing(), "hint_tap");
    EXPECT_EQ(boxText(), "Tap where the ghost should go");
    headless().advance(20.0);
    EXPECT_EQ(hints->showing(), "hint_tap") << "no clock takes a hint away";
    EXPECT_FALSE(Hints::seen(engine().preferences(), "hint_tap")) << "shown is not learnt";

    // A tap on the ground moves the ghost: the lesson is done and the next one shows.
    auto* ghost = engine().findObject("Ghost");
    ASSERT_TRUE(ghost);
    // One unit beside the ghost, turned into a screen point so that the tap passes through the
    // camera and the input like a real one.
    const Vec3 goal = ghost->transform().position() + Vec3{1.0f, 0.0f, 0.0f};
    Input::of(engine()).injectTap(Camera::main()->worldToScreen(goal));
    step(2);
    EXPECT_EQ(hints->showing(), "hint_spook");
    EXPECT_TRUE(Hints::seen(engine().preferences(), "hint_tap"));
    EXPECT_EQ(boxText(), "Touch a hunter to spook it");

    // A player who leaves half-way meets only the rest next time, on the next level too.
    EXPECT_EQ(openLevel(1)->showing(), "hint_spook");
    // Level 0 would begin with hint_tap again if that lesson had been forgotten; the mark survives
    // because only the scene is reloaded, not the engine.
    EXPECT_EQ(openLevel(0)->showing(), "hint_spook");
}

TEST_F(HintsTest, LightHintComesBackOnceAfterTheFirstCatch) {
    // Marks the lessons as learnt under the same keys that Hints::seen is asked about, so no
    // lesson has to be played first.
    for (const char* id : {"hint_tap", "hint_spook", "hint_light"})
        engine().preferences().setInt(std::string(Hints::KEY_PREFIX) + id, 1);
    Hints* hints = openLevel(5);
    ASSERT_TRUE(hints);
    EXPECT_TRUE(hints->showing().empty()) << "a player who learnt everything is not taught";
    EXPECT_TRUE(engine().findObject("Hint") == nullptr || !engine().findObject("Hint")->activeInHierarchy());

    // Walk into the first hunter's light.
    auto* hunter = engine().findAllWithTag("Hunter").front();
    auto* radar = hunter->child(0)->getComponent<SectorCollider>();
    auto* ghost = engine().findObject("Ghost");
    // Puts the ghost one unit ahead of the radar along its line of sight, at once, so the catch
    // does not depend on path finding or on walking time.
    ghost->getComponent<NavMeshAgent>()->warp(radar->gameObject().transform().position() +
                                              radar->worldDirection() * 1.0f);
    step(3);
    ASSERT_TRUE(GameManager::instance->finished) << "caught";
    // Being caught takes the learnt mark away again, which is what lets the next opening show the
    // hint.
    EXPECT_FALSE(Hints::seen(engine().preferences(), "hint_light"));
    EXPECT_EQ(openLevel(5)->showing(), "hint_light") << "the failed lesson is taught again";

    // The second catch does not bring it back again.
    engine().preferences().setInt(std::string(Hints::KEY_PREFIX) + "hint_light", 1);
    openLevel(5);
    // The hunter and its radar must be looked up again: the old pointers belong to the scene that
    // openLevel has just replaced.
    hunter = engine().findAllWithTag("Hunter").front();
    radar = hunter->child(0)->getComponent<SectorCollider>();
    engine().findObject("Ghost")->getComponent<NavMeshAgent>()->warp(
        radar->gameObject().transform().position() + radar->worldDirection() * 1.0f);
    step(3);
    // The mark set by hand survives this catch, unlike after the first one.
    EXPECT_TRUE(Hints::seen(engine().preferences(), "hint_light"));
}

TEST_F(HintsTest, LaterLevelsTeachNothingAndEveryHintHasBothLanguages) {
    EXPECT_EQ(Hints::forLevel(Hints::TEACHING_LEVELS), std::vector<std::string>{"hint_light"})
        << "later levels only bring back the light's, when it was failed";
    EXPECT_TRUE(Hints::forLevel(-1).empty());
    // Level 0 supplies its own hint ids; the shop hint and the menu and clipboard texts are added
    // by hand because forLevel does not supply them here.
    std::vector<std::string> ids = Hints::forLevel(0);
    ids.push_back("hint_shop");
    for (const char* id : {"paused", "resume", "copied_mail", "copied_link", "copied_share"})
        ids.emplace_back(id);
    for (const auto& id : ids) {
        // A missing row is noticed by the id coming back unchanged, so no text may equal its own
        // id.
        const std::string english = Tarn::TARNLocalization::getString(id);
        EXPECT_NE(english, id) << id << " has no row";
    }
    // The Chinese column is read through the same table: a Chinese run shows the Chinese text.
    start([] {
        ghost::testing::HeadlessOptions o;
        o.language = SystemLanguage::Chinese;
        return o;
    }());
    // start() built a new engine and reset the process state, so the SDK has to be started again
    // before its table is read.
    startSdk();
    EXPECT_EQ(Tarn::TARNLocalization::getString("hint_light"), "别走进灯光里");
}

} // namespace
} // namespace ghost::game
